// The update service's answers: the release description and the alert description.
#include "FuzzInput.h"

#include "updates/UpdateCheckThread.h"
#include "updates/UpdateRelease.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzinput::text(data, size);
    AlertInfo alert;
    ParseAlertDescription(text, alert);

    QString releases = text;
    QString latestDate;
    QString lastVersion;
    FindLatestRelease(releases, latestDate, lastVersion);
    const QString release = FindReleaseByDate(text, latestDate);
    UpdateFileList files;
    ParseReleaseFields(release, files);
    ParseReleaseFiles(files, release);
    IsNewerVersion(QStringLiteral("3.2.0.0"), lastVersion);
    return 0;
}
