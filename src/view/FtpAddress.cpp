/*
 * Checks whether an address uses the ftp scheme and routes one the user chose. A folder address
 * gets an explanation. A file address goes to the Download Manager's queue while the settings turn
 * it on, and otherwise the user is told the address cannot be fetched. Both message boxes show the
 * address with its password removed.
 */
#include "FtpAddress.h"

#include "BrowserViewHost.h"

#include "settings/FrameSettings.h"
#include "platform/framework/MessageBox.h"

#include <QUrl>

bool IsFtpAddress(const QString& address)
{
    return QUrl(address.trimmed()).scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0;
}

void TakeFtpAddress(QWidget* owner, const QString& address)
{
    const QUrl url(address.trimmed());
    const QString shown = url.toString(QUrl::RemovePassword);
    if (url.fileName().isEmpty()) {
        // No file to queue: the engine shows no FTP folders either.
        ::MessageBox(owner,
                     QStringLiteral("This address names an FTP folder, which cannot be shown here:\n%1\n\nThe "
                                    "Download Manager fetches the files in it: give the address of a file.")
                         .arg(shown),
                     QStringLiteral("Orvella"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (g_Settings.DownloadsUseDM) {
        // The trimmed address is queued with an empty second argument. When BrowserViewHost()
        // returns null, nothing is queued and no message is shown.
        if (CBrowserViewHost* host = BrowserViewHost())
            host->QueueDownload(address.trimmed(), QString());
        return;
    }
    TellAddressCannotBeFetched(owner, address);
}

void TellAddressCannotBeFetched(QWidget* owner, const QString& address)
{
    ::MessageBox(owner,
                 QStringLiteral("This address cannot be fetched here:\n%1\n\nThe Download Manager saves "
                                "addresses of this kind: turn on \"Use internal Download Manager\" in Options, "
                                "Download Manager.")
                     .arg(QUrl(address.trimmed()).toString(QUrl::RemovePassword)),
                 QStringLiteral("Orvella"), MB_OK | MB_ICONINFORMATION);
}
