#pragma once

// The release description of the update service, the program's own version and the rule that
// says whether a release is newer.
//
// The description is an XML-like text read with ExtractXmlTag: a root "updates" holding
// "release" elements with "name", "date", "version", "desc", "extradesc", "critical" and the
// numbered file elements "url0".."url199", "size0".. and "sha256_0"..; every value is trimmed.

#include <QString>
#include <QStringList>

#include <array>

#include "system/XmlTag.h"

// The release the wizard chose; one record for the process.
struct UPDATE_RELEASE
{
    QString name;
    QString date;
    QString desc;
    QString extradesc;
    QString version;
    QString critical;
    QString status;
};
extern UPDATE_RELEASE UpdateRelease;

inline constexpr int kMaxUpdateFiles = 200;

// The chosen release's files, as the main frame keeps them for the wizard.
struct UpdateFileList
{
    QString m_strReleaseName;
    QStringList m_arrUpdateUrls;
    // Sizes in bytes; entry i belongs to address i, 0 when the size was missing or not a number.
    std::array<quint64, kMaxUpdateFiles> m_dwUpdateSizes{};
    // SHA-256 of each file as 64 lower-case hex digits, empty when the release gave none.
    std::array<QString, kMaxUpdateFiles> m_strUpdateHashes;
};

// Reads at most 20000 bytes of the file as text (CR LF read as LF). True when nothing was read
// from a file that opened; a file that cannot be opened leaves text empty and gives false.
bool ReadReleaseListFile(const QString& path, QString& text);

// Reduces text to the inner text of "updates"; latestDate gets the greatest "date" of all
// releases (compared ignoring the case of A-Z), lastVersion the "version" of the last release.
void FindLatestRelease(QString& text, QString& latestDate, QString& lastVersion);

// The inner text (trimmed) of the first release whose "date" equals date exactly, or empty.
// Each release looked at leaves its date in UpdateRelease.date.
QString FindReleaseByDate(const QString& text, const QString& date);

// Fill UpdateRelease and the file list from one release's inner text.
void ParseReleaseFields(const QString& release, UpdateFileList& files);
void ParseReleaseFiles(UpdateFileList& files, const QString& release);

// The version rule: an update exists when the program's version compares below the release's
// version, ordinally over UTF-16 code units.
bool IsNewerVersion(const QString& programVersion, const QString& releaseVersion);

// The program's version: the first line of "version.info" in the executable's folder, cut to
// 10 characters (a shorter line keeps its line feed); "0000.00.00" when the file cannot be
// opened. Read once per run.
QString GetProgramVersion();
// The same rule for a given file, uncached.
QString ReadProgramVersionFile(const QString& path);

// The local name of a release file: the address's text after its last "/" without trailing
// "_" characters. Empty when that is not one safe file name (no folder parts, no "." or "..",
// no control characters, at most 255 bytes).
QString ReleaseFileName(const QString& url);
