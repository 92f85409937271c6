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
// the start-up dialog off, so that the measured starts are a returning user's.
inline bool prepareOrvellaProfile(const QString& address)
{
    if (!orvtest::PlaceSupportFiles())
        return false;
    Program first = orvella({address});
    first.environment.insert(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"), QStringLiteral("1"));
    QProcess process;
    process.setProgram(first.path);
    process.setArguments(first.arguments);
    process.setProcessEnvironment(first.environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return false;
    LoadAddonConfig();
    bShowStartup = false;
    SaveAddonConfig();
    return true;
}

} // namespace bench
