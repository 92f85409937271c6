/*
 * Sets up a file-system model from the root for a tree view that shows only names, and selects the
 * home folder at start. Activating an item expands or collapses a folder, or opens a file through
 * the platform launcher.
 */
#include "ShellTreeCtrl.h"

#include "platform/os/Launcher.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

namespace orv::toolkit {

ShellTreeCtrl::ShellTreeCtrl(QWidget* parent) : QTreeView(parent), m_model(new QFileSystemModel(this))
{
    // QDir::Hidden is not in the filter, so hidden entries are left out.
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_model->setRootPath(QDir::rootPath());
    setModel(m_model);
    setRootIndex(m_model->index(QDir::rootPath()));
    // The name alone, as a pane has room for.
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setUniformRowHeights(true);
    connect(this, &QTreeView::activated, this, &ShellTreeCtrl::openItem);
    selectPath(QDir::homePath());
}

QString ShellTreeCtrl::selectedPath() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? m_model->filePath(index) : QString();
}

bool ShellTreeCtrl::selectPath(const QString& path)
{
    // Invalid when the model does not hold the path; the selection is then left as it was.
    const QModelIndex index = m_model->index(path);
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

void ShellTreeCtrl::openItem(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (m_model->isDir(index)) {
        setExpanded(index, !isExpanded(index));
        return;
    }
    orv::os::openLocalFile(m_model->filePath(index));
}

} // namespace orv::toolkit
