/*
 * Builds a throwaway cache folder with a file at the top, files in first-level subfolders (one of
 * them hidden), a file one level deeper, and links to a file and a folder outside the cache. It
 * then runs DeleteCacheSubfolderFiles on it and checks which files are left.
 */
#include "frame/VideoViewCache.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestVideoViewCache : public QObject
{
    Q_OBJECT

private slots:
    void purgeRemovesOnlyFilesOfSubfolders()
    {
        QTemporaryDir cache;
        QTemporaryDir outside;
        const QString root = cache.path();
        auto touch = [](const QString& path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        };
        QVERIFY(QDir().mkpath(root + "/A/deeper"));
        QVERIFY(QDir().mkpath(root + "/B"));
        touch(root + "/top.dat");
        touch(root + "/A/one.dat");
        touch(root + "/A/.hidden");
        touch(root + "/A/deeper/kept.dat");
        touch(root + "/B/two.dat");
        touch(outside.path() + "/victim.dat");
        // The file link inside A and the folder link C each lead out of the cache, so victim.dat
        // must outlive both.
        QVERIFY(QFile::link(outside.path() + "/victim.dat", root + "/A/link.dat"));
        QVERIFY(QFile::link(outside.path(), root + "/C"));
        DeleteCacheSubfolderFiles(root);
        QVERIFY(QFile::exists(root + "/top.dat"));
        QVERIFY(!QFile::exists(root + "/A/one.dat"));
        QVERIFY(!QFile::exists(root + "/A/.hidden"));
        // Only files directly inside a first-level subfolder go, hidden ones included; deeper
        // files stay.
        QVERIFY(QFile::exists(root + "/A/deeper/kept.dat"));
        QVERIFY(!QFile::exists(root + "/B/two.dat"));
        // Links are neither followed nor is their target touched.
        QVERIFY(QFileInfo(root + "/A/link.dat").isSymLink());
        QVERIFY(QFile::exists(outside.path() + "/victim.dat"));
    }
};

ORV_TEST_MAIN(TestVideoViewCache)
#include "tst_videoviewcache.moc"
