#pragma once

// The window that hosts one toolbar add-on (a band object) inside a command bar and plays the
// browser's frame for it. The add-on's site leads to "the browser": each call goes to the tab
// active at that moment, through the browser host the main frame installs
// (SetAddonBrowserHost). A hidden host without an add-on window is the site of the browser
// helper objects. The user widens or narrows a host with the mouse; the width is kept in the
// add-on's record.

#include "AddonInterface.h"
#include "Addons.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

namespace orv::toolkit {
class CommandBar;
class Control;
} // namespace orv::toolkit

class CAddonSite;

// The active tab's browser, as the main frame gives it to add-ons. Every call answers false
// when no tab (or no browser) is active, and then does nothing.
class CAddonBrowserHost
{
public:
    virtual bool Navigate(const QString& url) = 0;
    virtual bool GoBack() = 0;
    virtual bool GoForward() = 0;
    virtual bool Refresh() = 0;
    virtual bool Stop() = 0;
    virtual bool GetLocationURL(QString* url) = 0;
    virtual bool GetLocationName(QString* title) = 0;

protected:
    ~CAddonBrowserHost() = default;
};

// The main frame installs itself at creation and removes itself (null) when it goes away.
void SetAddonBrowserHost(CAddonBrowserHost* host);
CAddonBrowserHost* GetAddonBrowserHost();

// Shared by all hosts.
extern QColor g_clrHostBackground;
extern QColor g_hHostBackgroundBrush; // the first background colour used; invalid until then
extern bool g_bHostDragging;
extern QPoint g_ptHostDragStart; // (-1, -1) when no drag
extern QRect g_rcHostAtPress;
extern QRect g_rcBarAtPress;

class CAddToolWnd : public QWidget
{
    Q_OBJECT
public:
    // A toolbar host: a command bar's widget, the add-on's title and 300; the helper-object
    // host: the frame, an empty name and 1.
    CAddToolWnd(QWidget* parent, const QString& name, int width);
    ~CAddToolWnd() override;

    // The host's site object, with a reference for the caller.
    IAddonUnknown* GetSite();
    // Takes a reference to the instance (the previous one is released) and keeps the add-on's
    // window, the bar's control that wraps the host and the add-on's index in g_AddonItems.
    void Attach(IAddonObjectWithSite* instance, QWidget* addonWindow, orv::toolkit::Control* control, int index);
    // The sum of the widths of all child widgets of a widget, children of children included.
    static int SumChildWidths(QWidget* window);

    IAddonObjectWithSite* m_pAddonInstance = nullptr;
    QPointer<QWidget> m_hAddonWnd;
    QPointer<orv::toolkit::Control> m_pControl;
    int m_nAddonIndex = -1;
    bool m_bSystemColour = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onAddonWindowDestroyed();
    orv::toolkit::CommandBar* controlBar() const;

    CAddonSite* m_pSite = nullptr;
    bool m_bClosing = false;
};

// Hosts a created toolbar add-on in its bar: makes the host (system colour when the title is
// exactly "Google"), sites the add-on, docks the bar only at the top or bottom, takes the
// add-on's window into the host, sizes it by its band information, wraps the host as a
// temporary control (id 42826) of the bar and attaches it; the record's m_pToolbarHost is the
// host afterwards. progress(id) is called with 57078, 57079 and 57080 before the siting, the
// window and the band information. Null when the add-on's window cannot be had (the host is
// gone then; the caller removes the bar and offers to disable the add-on).
CAddToolWnd* HostAddonToolbar(orv::toolkit::CommandBar* bar, int index, int width,
                              const std::function<void(unsigned textId)>& progress = {});

// Takes an add-on's host out of its bar (its control removed, the host deleted) and releases
// the record's instance: what a bar of a deleted or disabled add-on does.
void RemoveAddonToolbarHost(CAddonItem* item);
