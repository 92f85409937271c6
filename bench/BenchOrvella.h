#pragma once

// The Orvella side of the start-up and memory benchmarks: a profile as a returning user has it
// (support files placed, first start done, no start-up dialog), and the two programs to compare.

#include "BenchRun.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "addons/AddonConfig.h"
#include "addons/NewAddons.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace bench {

inline QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (::geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

inline CAppProfile orvellaProfile()
{
    CAppProfile profile;
    profile.SetProfileName(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return profile;
}

// The session the next start resumes: "address;" and "mark;" for each tab, the active position.
// Each run ends with a kill, and a copy that ends without closing leaves its tabs to the next
// resume (below "MainFrame\Copies"), which would open them beside this session: they are let go,
// so that the run opens just this session, as after a close.
inline void writeSession(const CAppProfile& profile, const QString& addresses, const QString& marks, int active)
{
    RegDeleteTree(HKEY_CURRENT_USER, profile.GetAppKeyPath() + QStringLiteral("\\MainFrame\\Copies"));
    profile.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"), addresses);
    profile.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedState"), marks);
    profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedActive"), active);
}

inline Program orvella(const QStringList& arguments)
{
    return {QStringLiteral("Orvella"), orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"),
            arguments, programEnvironment()};
}

// Orvella, and a second Orvella build given by ORV_BENCH_BASELINE (the path of its executable),
// so that a change is measured against the build before it in the same alternated runs.
inline QList<Program> orvellaBuilds(const QStringList& arguments)
{
    QList<Program> builds{orvella(arguments)};
    const QString baseline = qEnvironmentVariable("ORV_BENCH_BASELINE");
    if (!baseline.isEmpty())
        builds.append({QStringLiteral("Orvella baseline"), baseline, arguments, programEnvironment()});
    return builds;
}

inline Program bareBrowser(const QStringList& arguments)
{
    return {QStringLiteral("bare Qt WebEngine"),
            orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bench/bench_bare_browser"), arguments,
            programEnvironment()};
}

// Places the support files, runs the first start once (it closes itself when shown) and turns
// the start-up dialog off, so that the measured starts are a returning user's. Empty when the
// profile is ready; otherwise what is missing or what failed, to tell the user.
inline QString prepareOrvellaProfile(const QString& address)
{
    const QString build = orvtest::TestEnvironment::binaryDir();
    if (build.isEmpty())
        return QStringLiteral("ORV_TEST_BINARY_DIR is not set: it names the build folder that holds bin/Ondrell and "
                              "bench/bench_bare_browser (scripts/bench.sh sets it to the build folder).");
    const QString source = orvtest::TestEnvironment::sourceDir();
    if (source.isEmpty())
        return QStringLiteral("ORV_SOURCE_DIR is not set: it names the source folder whose resources/support a new "
                              "profile gets (scripts/bench.sh sets it to the project's folder).");
    Program first = orvella({address});
    for (const QString& needed : {first.path, bareBrowser({}).path}) {
        if (!QFileInfo(needed).isExecutable())
            return QStringLiteral("%1 is not there: build it first (scripts/bench.sh builds it), or set "
                                  "ORV_TEST_BINARY_DIR to the build folder that holds it.").arg(needed);
    }
    const QString support = source + QStringLiteral("/resources/support");
    if (!QFileInfo(support).isDir())
        return QStringLiteral("%1 is not there: ORV_SOURCE_DIR must name the project's folder.").arg(support);
    if (!orvtest::PlaceSupportFiles())
        return QStringLiteral("The support files could not be placed in %1.")
            .arg(orvtest::TestEnvironment::instance()->appDataFolder());
    first.environment.insert(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"), QStringLiteral("1"));
    QProcess process;
    process.setProgram(first.path);
    process.setArguments(first.arguments);
    process.setProcessEnvironment(first.environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(60000))
        return QStringLiteral("The first start of Orvella (%1) did not end within a minute.").arg(first.path);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("The first start of Orvella (%1) failed with exit code %2:\n%3")
            .arg(first.path)
            .arg(process.exitCode())
            .arg(QString::fromLocal8Bit(process.readAllStandardError().right(2000)));
    LoadAddonConfig();
    bShowStartup = false;
    SaveAddonConfig();
    return QString();
}

} // namespace bench
