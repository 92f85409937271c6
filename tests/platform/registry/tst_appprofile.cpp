#include <QtTest>

#include "TestEnvironment.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryValues.h"

class TestAppProfile : public QObject
{
    Q_OBJECT
private slots:
    void valuesLiveBelowTheApplicationKey();
};

void TestAppProfile::valuesLiveBelowTheApplicationKey()
{
    CAppProfile profile(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    QVERIFY(profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 2));
    QCOMPARE(profile.GetProfileInt(QStringLiteral("mainframe"), QStringLiteral("STARTUP"), 7), 2u);

    HKEY key = nullptr;
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Fennick\\Orvella\\3.2\\Orvella\\MainFrame"),
                          0, KEY_READ, &key),
             ERROR_SUCCESS);
    DWORD value = 0;
    QVERIFY(RegistryValues::readDword(key, QStringLiteral("Startup"), &value));
    QCOMPARE(value, 2u);
    QCOMPARE(RegCloseKey(key), ERROR_SUCCESS);
}

ORV_TEST_MAIN(TestAppProfile)
#include "tst_appprofile.moc"
