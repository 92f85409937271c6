#pragma once

// What the files of CFileTreeCtrl share: path helpers and the label editor's delegate.

#include "platform/profile/PrivateProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>

class CFileTreeCtrl;

namespace orv::filetree {

constexpr int kMaxShortcutUrl = 2048;

inline bool endsWithUrl(const QString& path, Qt::CaseSensitivity cs)
{
    return path.endsWith(QLatin1String(".url"), cs);
}

inline QString shortcutUrl(const QString& path)
{
    return GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), path)
        .left(kMaxShortcutUrl);
}

inline bool isUnder(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* p = item; p; p = p->parent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

inline QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

inline QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

// Removes a file, a link or a folder with what it holds; a link to a folder loses the link only.
inline bool removeForGood(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

} // namespace orv::filetree

// Label editing: the typed text goes to the tree's rename once the editor closes.
class CFileTreeLabelDelegate : public QStyledItemDelegate
{
public:
    explicit CFileTreeLabelDelegate(CFileTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override;

private:
    CFileTreeCtrl* m_tree;
};
