#pragma once

// The address history behind the address boxes: sites (address, title, icon) in the order they
// were first added, kept in the per-user "Preferences" folder as a small XML file.

#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>

#include <list>
#include <memory>

struct VISITED_SITE
{
    QString m_strUrl;      // the key, compared exactly
    QString m_strDesc;     // page title; for typed addresses the address again
    QIcon m_hIcon;         // the site icon, or a null icon
    QString m_strIconFile; // icon file name in the folder of the file; empty for none
};

// Records are shared so that a list entry holding one stays valid after the store drops it.
using VisitedSitePtr = std::shared_ptr<VISITED_SITE>;
Q_DECLARE_METATYPE(VisitedSitePtr)

class CLastVisitedSites
{
public:
    static constexpr int kMaxSites = 150;
    static constexpr int kMaxLoadedSites = 149;
    static constexpr int kMaxTitleLength = 1999;

    // A site as the file lists it.
    struct FileSite
    {
        QString url;
        QString desc;
        QString iconFile;
        bool operator==(const FileSite&) const = default;
    };

    CLastVisitedSites();
    // A store on another file than the user's (tests, tools); its icons lie beside it.
    explicit CLastVisitedSites(const QString& filePath);
    CLastVisitedSites(const CLastVisitedSites&) = delete;
    CLastVisitedSites& operator=(const CLastVisitedSites&) = delete;

    // Empties the store, reads the file whole, then merges the system browser's typed addresses.
    void Load();
    // Writes every listed site (atomically, into a private file in a private folder), then
    // reports a count of 0 until sites are added or the store is loaded again. Does nothing
    // while the count is 0, unless Remove emptied the list since it was last written: the
    // empty list is written then. True when the file was written; false when there was nothing
    // to write or the write failed, which keeps the old file as it was and the sites listed.
    bool Save();
    // Writes every listed site as Save does while the program runs, so that a crash loses none;
    // the count stays as it is. An empty list writes nothing unless Remove emptied it. False
    // when the write failed or the file is kept as it was found.
    bool Keep();
    // What the user is to be told, once, of a file Load could not read: where it was set aside
    // (a new file took its place), or why it could not be. Empty afterwards and when all was well.
    QString TakeNotice();
    // The file text Save and Keep write for the sites listed now.
    QString FileText() const { return FormatFile(m_sites); }
    // Empties the store, deletes the file, and offers to delete the system browser's history
    // too: its typed addresses and the visited pages of the URL history store.
    void DeleteAll();
    // DeleteAll's two halves, for a command that empties several stores and asks once: the
    // store emptied and its file deleted; the question, and on Yes the system browser's
    // history deleted.
    void DeleteStored();
    static void OfferToDeleteSystemHistory();

    void Append(const QString& url, const QString& desc, const QIcon& icon, const QString& iconFile);
    void AddOrUpdate(const QString& url, const QString& desc, const QIcon& icon, const QString& iconFile);
    // The site icon of a listed address, once it is known (it arrives after the page): the first
    // site with the address takes the icon and file; nothing happens when none is listed.
    void SetIcon(const QString& url, const QIcon& icon, const QString& iconFile);
    int GetCount() const { return m_nCount; }
    // Null when the index is not below the count.
    VisitedSitePtr GetAt(int index) const;
    int Find(const QString& url) const;
    // Former index of the first site with the address, or -1.
    int Remove(const QString& url);

    // The text between "<tag>" and "</tag>" at or after pos; pos moves behind the closing tag.
    // Empty, pos unchanged, when either tag is missing or they are out of order.
    static QString ExtractXmlTag(const QString& text, const QString& tag, int& pos);

    // The user's file: GetUserConfigPath() + ".xml"; empty when that path is unknown.
    static QString DefaultFilePath();
    QString FilePath() const { return m_filePath; }
    // The folder of the file, ending in "/", where the icon files lie.
    QString IconFolder() const;
    // The name an icon file is listed under: its name inside the icon folder, whether given
    // bare or as a full path in that folder; empty for none or a file outside the folder.
    QString IconFileName(const QString& iconFile) const;

    // The file text for the given sites; titles are cut to the format's limit and every text
    // is escaped so that no title or address can add or end an element.
    static QString FormatFile(const std::list<VisitedSitePtr>& sites);
    // An address without the user name and password of its authority part.
    static QString WithoutCredentials(const QString& url);

private:
    // The sites of a file's text, all of them; damaged when it holds no site list.
    QList<FileSite> ParseFileText(const QString& text, bool* damaged) const;
    void clear();
    void appendRecord(const QString& url, const QString& desc, const QIcon& icon, const QString& iconFile);
    void mergeTypedUrls();
    // A file that could not be read goes aside and the list read so far is written in its place.
    void setFileAside(const QString& path, const QString& why);
    bool writeList();

    QString m_filePath;
    std::list<VisitedSitePtr> m_sites;
    // The file's sites as this store last read or wrote them: what another copy wrote
    // meanwhile stays when this one writes.
    QList<FileSite> m_stored;
    int m_nCount = 0;
    // The file could not be read and could not be set aside either: it is never written over.
    bool m_bKeepFile = false;
    // Remove took the last site since the list was written: the empty list is the user's.
    bool m_bEmptied = false;
    QString m_notice;
};

// The system browser's typed addresses, "url1", "url2", ... of the registry key below, in order;
// the reading stops at the first value that is missing or longer than maxChars characters.
inline constexpr const char* kTypedUrlsKey = "Software\\Microsoft\\Internet Explorer\\TypedUrls";
QStringList ReadTypedUrls(int maxChars);
// The part of a text before its first character above U+00FF.
QString CutAtWideCharacter(const QString& text);
