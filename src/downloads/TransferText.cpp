/*
 * Helpers for transfer texts: string-table insertion, error-number text, and the last file error,
 * which never returns 0.
 */
#include "TransferText.h"

#include "platform/framework/StringTable.h"
#include "platform/inet/InetErrors.h"

#include <cerrno>

QString FormatStringId(UINT id, const QString& insert)
{
    QString text = ResString(id);
    text.replace(QStringLiteral("%1"), insert);
    return text;
}

QString SystemErrorText(DWORD code)
{
    return orv::inet::errorText(code);
}

DWORD LastFileError()
{
    return errno != 0 ? DWORD(errno) : DWORD(EIO);
}
