#include <QtTest>
#include <QStandardPaths>

#include "TestEnvironment.h"

class TestSupportEnvironment : public QObject
{
    Q_OBJECT
private slots:
    void foldersArePrivateToTheTest()
    {
        auto* env = orvtest::TestEnvironment::instance();
        QVERIFY(env);
        QCOMPARE(QDir::homePath(), env->home());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), env->dataHome());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), env->configHome());
    }
};

ORV_TEST_MAIN(TestSupportEnvironment)
#include "tst_environment.moc"
