#pragma once

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest>

#include <memory>
#include <signal.h>

namespace ostest {

inline QString helperPath() { return QStringLiteral(ORV_OS_TEST_HELPER); }

// A helper process that has printed its first line; killed (never asked) when the test ends.
class Helper
{
public:
    Helper() = default;
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper() { kill(); }

    // Starts the program and answers its first line, or "" when it ended or said nothing.
    QByteArray start(const QString& program, const QStringList& arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(orvtest::kSlowWorkMs))
            return {};
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(orvtest::kSlowWorkMs))
                return {};
        }
        return m_process.readLine().trimmed();
    }
    QByteArray startHelper(const QStringList& arguments) { return start(helperPath(), arguments); }

    QByteArray nextLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(orvtest::kSlowWorkMs))
                return {};
        }
        return m_process.readLine().trimmed();
    }

    void tell() { m_process.write("go\n"); }
    bool waitForEnd() { return m_process.waitForFinished(orvtest::kSlowWorkMs); }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(orvtest::kSlowWorkMs);
        }
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// A copy of a program under another name in a folder of the test, so that its processes are
// told apart from every other process by their executable's name.
inline QString copyProgram(const QString& source, const QString& folder, const QString& name)
{
    const QString target = folder + QLatin1Char('/') + name;
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return {};
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup
                                      | QFile::ExeOther | QFile::ReadOther | QFile::ReadGroup);
    return target;
}

// A name nobody else on the machine uses at the same time.
inline QString uniqueName(const char* prefix)
{
    return QStringLiteral("%1-%2-%3").arg(QLatin1String(prefix)).arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace ostest
