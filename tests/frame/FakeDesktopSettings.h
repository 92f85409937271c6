#pragma once

// A stand-in for the desktop's xdg-settings in a folder of its own, put in place of the real
// program for the test's time: it logs each call's arguments and answers "check" and "set" with
// the shell lines it is given, where %1 stands for its folder.

#include "frame/DefaultBrowser.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FakeDesktopSettings
{
public:
    FakeDesktopSettings(const QString& checkLines, const QString& setLines)
    {
        const QString script = m_dir.filePath("xdg-settings");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("#!/bin/sh\n"
                                      "echo \"$*\" >> '%1/log'\n"
                                      "case \"$1\" in\n"
                                      "  check) %2 ;;\n"
                                      "  set) %3 ;;\n"
                                      "esac\n"
                                      "exit 2\n")
                           .arg(m_dir.path(), checkLines.arg(m_dir.path()), setLines.arg(m_dir.path()))
                           .toUtf8());
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        SetDesktopSettingsProgramForTests(script);
        ForgetDefaultBrowserAnswer();
    }
    ~FakeDesktopSettings()
    {
        SetDesktopSettingsProgramForTests(QString());
        ForgetDefaultBrowserAnswer();
    }
    FakeDesktopSettings(const FakeDesktopSettings&) = delete;
    FakeDesktopSettings& operator=(const FakeDesktopSettings&) = delete;

    void put(const QString& name, const QByteArray& text)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    QStringList calls() const
    {
        QFile file(m_dir.filePath("log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
};
