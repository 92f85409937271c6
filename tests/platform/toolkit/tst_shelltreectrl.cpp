/*
 * Tests ShellTreeCtrl, a tree over a QFileSystemModel. The tree starts with home selected under a
 * root index at the filesystem root, and selectPath fails on missing paths without moving the
 * selection. Listings leave out dot files. Activating a file sends one request to the launcher,
 * while activating a folder only expands it. namesIn waits for the model's background directory
 * loading before it reads rows.
 */
#include "TestEnvironment.h"
#include "platform/os/Launcher.h"
#include "platform/toolkit/ShellTreeCtrl.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using orv::toolkit::ShellTreeCtrl;

namespace {

// The folder's rows once the model has read it.
QStringList namesIn(ShellTreeCtrl& tree, const QString& folder)
{
    QFileSystemModel* model = tree.fileModel();
    const QModelIndex parent = model->index(folder);
    // canFetchMore stays true until the folder has been fetched; fetchMore starts the background
    // load, and directoryLoaded later reports each loaded path.
    if (model->canFetchMore(parent)) {
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        model->fetchMore(parent);
        // The spy may record other folders first, so this waits until this folder's path appears
        // or a wait times out, then reads whatever rows have loaded.
        while (!loaded.contains(QVariantList{folder}) && loaded.wait(orvtest::kSlowWorkMs)) {
        }
    }
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names << model->fileName(model->index(row, 0, parent));
    // Sorting makes the comparison independent of the model's row order.
    names.sort();
    return names;
}

} // namespace

class TestShellTreeCtrl : public QObject
{
    Q_OBJECT

private slots:
    void startsAtHomeAndSelectsPaths()
    {
        ShellTreeCtrl tree;
        QCOMPARE(tree.selectedPath(), QDir::homePath());
        QCOMPARE(tree.fileModel()->filePath(tree.rootIndex()), QDir::rootPath());
        QTemporaryDir dir;
        QVERIFY(tree.selectPath(dir.path()));
        QCOMPARE(tree.selectedPath(), dir.path());
        // A path under a missing folder fails, and the selection stays on dir.
        QVERIFY(!tree.selectPath(dir.filePath(QStringLiteral("missing/deeper"))));
        QCOMPARE(tree.selectedPath(), dir.path());
    }

    // Files and folders are listed, hidden ones are not; a file opens with the desktop, a folder
    // only expands.
    void listsAndOpens()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // Each file is created empty just by opening it for writing; the leading dot makes the
        // second one hidden.
        for (const char* name : {"notes.txt", ".secret"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ShellTreeCtrl tree;
        QCOMPARE(namesIn(tree, dir.path()), (QStringList{QStringLiteral("notes.txt"), QStringLiteral("sub")}));

        orv::os::LaunchRecorder launcher;
        QFileSystemModel* model = tree.fileModel();
        // Emitting activated directly stands in for the user activating the row, with no need to
        // show the tree.
        emit tree.activated(model->index(dir.filePath(QStringLiteral("notes.txt"))));
        QCOMPARE(launcher.requests().size(), 1);
        QCOMPARE(launcher.requests().first().url, QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))));
        const QModelIndex sub = model->index(dir.filePath(QStringLiteral("sub")));
        emit tree.activated(sub);
        // The count is still 1: activating the folder sent no launch request.
        QCOMPARE(launcher.requests().size(), 1);
        QVERIFY(tree.isExpanded(sub));
    }
};

ORV_TEST_MAIN(TestShellTreeCtrl)
#include "tst_shelltreectrl.moc"
