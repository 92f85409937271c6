#pragma once

// Ending the program's processes by name, and listing top-level windows with the executable of
// their process.
//
// Only this process's own windows can be listed here: the desktop does not show one program
// the windows of another. Process termination sees only the current user's processes.

#include "platform/Win32Types.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// Ends every process of the current user whose executable's file name is the base name plus
// the platform's executable suffix (compared case-sensitively), in process id order, this
// process included: when its own turn comes it ends, and processes listed after it keep
// running.
void TerminateProcessesByName(const QString& baseName);

// The same for the add-on helper program "Orvaddons".
void TerminateAddonHelperProcesses();

// The class name of a top-level window: its "windowClass" property when it has one, "#32770"
// for a dialog, else its type's name.
QString WindowClassName(const QWidget* window);

struct sWindowInfo
{
    QString className;
    QString modulePath; // only on the first listed window of a process
    DWORD processId = 0;
    QPointer<QWidget> window;
};

class CEnumWinModules
{
public:
    enum Filter : DWORD {
        Visible = 1,
        Hidden = 2,
        NoParent = 4,
        WithParent = 8,
        NotExcluded = 16,
    };

    CEnumWinModules() = default;
    virtual ~CEnumWinModules();
    CEnumWinModules(const CEnumWinModules&) = delete;
    CEnumWinModules& operator=(const CEnumWinModules&) = delete;

    // Lists the visible top-level windows without parent that are not of an excluded class,
    // the active window first. TRUE on success.
    BOOL Enumerate();

    int GetCount() const { return static_cast<int>(m_windows.size()); }
    // Accessors by index; an index outside the list throws std::invalid_argument.
    QString GetClassName(int index) const;
    QString GetModulePath(int index) const;
    QWidget* GetWindow(int index) const;
    // Read from the window at the moment of the call; empty when the window is gone.
    QString GetWindowTitle(int index) const;

    QStringList& ExcludedClasses() { return m_excludedClasses; }
    DWORD GetFilterFlags() const { return m_filterFlags; }

private:
    bool passesFilter(const QWidget* window) const;
    const sWindowInfo& at(int index) const;
    void clear();

    QList<sWindowInfo*> m_windows;
    QStringList m_excludedClasses;
    DWORD m_filterFlags = 0;
};
