#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace orv::toolkit {

// The toolkit's tree of the file system for a side pane: folders and files from the root, the
// home folder shown and selected; a double-clicked file opens with the desktop's handler, a
// folder expands. Hidden files stay hidden.
class ShellTreeCtrl : public QTreeView
{
    Q_OBJECT
public:
    explicit ShellTreeCtrl(QWidget* parent = nullptr);

    // The path of the selected item, empty when none.
    QString selectedPath() const;
    // Shows and selects path; false when the tree does not hold it.
    bool selectPath(const QString& path);

    QFileSystemModel* fileModel() const { return m_model; }

private:
    void openItem(const QModelIndex& index);

    QFileSystemModel* m_model;
};

} // namespace orv::toolkit
