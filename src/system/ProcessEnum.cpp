/*
 * Ends processes by executable name and lists this process's top-level widgets as records holding
 * a class name, a process id and the executable path. CEnumWinModules owns the records it
 * allocates: Enumerate frees the previous list before it builds a new one, and the index accessors
 * read that list until the next Enumerate or destruction. Windows are filtered by visibility, by
 * parent and by an excluded-class list that the caller fills through ExcludedClasses before
 * Enumerate.
 */
#include "ProcessEnum.h"

#include "platform/os/KnownFolders.h"
#include "platform/os/Processes.h"

#include <QApplication>
#include <QDialog>

#include <stdexcept>

void TerminateProcessesByName(const QString& baseName)
{
    orv::os::terminateProcessesByFileName(baseName + QLatin1String(orv::os::kExecutableSuffix),
                                          orv::os::SelfPolicy::Include);
}

void TerminateAddonHelperProcesses()
{
    TerminateProcessesByName(QStringLiteral("Orvaddons"));
}

QString WindowClassName(const QWidget* window)
{
    if (!window)
        return {};
    const QVariant declared = window->property("windowClass");
    // A property that holds an empty string counts as no property.
    if (declared.isValid() && !declared.toString().isEmpty())
        return declared.toString();
    if (qobject_cast<const QDialog*>(window))
        return QStringLiteral("#32770");
    return QString::fromLatin1(window->metaObject()->className());
}

CEnumWinModules::~CEnumWinModules()
{
    clear();
    m_excludedClasses.clear();
}

void CEnumWinModules::clear()
{
    // Only the records are owned and deleted; the widgets they point to are left alone.
    qDeleteAll(m_windows);
    m_windows.clear();
}

bool CEnumWinModules::passesFilter(const QWidget* window) const
{
    // Visible wins over Hidden, and NoParent over WithParent, when both bits of a pair are set;
    // with neither bit of a pair set, that test lets every window through.
    if (m_filterFlags & Visible) {
        if (!window->isVisible())
            return false;
    } else if ((m_filterFlags & Hidden) && window->isVisible()) {
        return false;
    }
    const bool hasParent = window->parentWidget() != nullptr;
    if (m_filterFlags & NoParent) {
        if (hasParent)
            return false;
    } else if ((m_filterFlags & WithParent) && !hasParent) {
        return false;
    }
    if ((m_filterFlags & NotExcluded) && m_excludedClasses.contains(WindowClassName(window)))
        return false;
    return true;
}

BOOL CEnumWinModules::Enumerate()
{
    // Each call sets the flags afresh, so the filter is always visible, parentless and not
    // excluded.
    m_filterFlags = Visible | NoParent | NotExcluded;
    clear();
    // Without an application object the old list is already freed and the count is 0.
    if (!qApp)
        return FALSE;

    QList<QWidget*> windows = QApplication::topLevelWidgets();
    // The active window stands in for the top of the z-order.
    if (QWidget* active = QApplication::activeWindow(); active && windows.removeOne(active))
        windows.prepend(active);

    const auto processId = static_cast<DWORD>(QCoreApplication::applicationPid());
    for (QWidget* window : windows) {
        if (!window->isWindow() || !passesFilter(window))
            continue;
        auto* info = new sWindowInfo;
        info->className = WindowClassName(window);
        info->processId = processId;
        info->window = window;
        m_windows.append(info);
    }
    // Every listed window belongs to this process; its first window carries the module path.
    if (!m_windows.isEmpty())
        m_windows.first()->modulePath = orv::os::modulePath();
    return TRUE;
}

const sWindowInfo& CEnumWinModules::at(int index) const
{
    if (index < 0 || index >= m_windows.size())
        throw std::invalid_argument("CEnumWinModules: window index out of range");
    return *m_windows.at(index);
}

QString CEnumWinModules::GetClassName(int index) const { return at(index).className; }
QString CEnumWinModules::GetModulePath(int index) const { return at(index).modulePath; }
QWidget* CEnumWinModules::GetWindow(int index) const { return at(index).window.data(); }

QString CEnumWinModules::GetWindowTitle(int index) const
{
    const QWidget* window = at(index).window.data();
    // The title is cut to 260 characters.
    return window ? window->windowTitle().left(260) : QString();
}
