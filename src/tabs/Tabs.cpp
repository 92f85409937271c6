#include "Tabs.h"

#include "TabOpening.h"
#include "UrlToolTip.h"
#include "navigation/ComboBoxURL.h"

#include "settings/FrameSettings.h"

#include "platform/framework/WinApp.h"
#include "platform/toolkit/TabWorkspace.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QToolTip>

namespace {

// The tab bar's tooltips: the card while ShowWebpageSnapshotTooltip is on, the bar's own
// tooltips otherwise.
class TabToolTipFilter : public QObject
{
public:
    // The card is a window of its own, not a child of the bar: the bar moves into a command bar
    // after this is installed.
    TabToolTipFilter(CTabs* tabs, QTabBar* bar) : QObject(bar), m_bar(bar), m_card(new CUrlToolTip(tabs)) {}
    ~TabToolTipFilter() override { delete m_card; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_bar)
            return false;
        switch (event->type()) {
        case QEvent::ToolTip: {
            if (!g_Settings.ShowWebpageSnapshotTooltip) {
                m_card->hide();
                return false;
            }
            auto* help = static_cast<QHelpEvent*>(event);
            const int tab = m_bar->tabAt(help->pos());
            QToolTip::hideText();
            m_card->ShowFor(tab, help->pos(), help->globalPos());
            return true;
        }
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            m_card->hide();
            break;
        case QEvent::MouseMove:
            if (m_card->isVisible() && m_bar->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != m_card->shownTab())
                m_card->hide();
            break;
        default:
            break;
        }
        return false;
    }

    CUrlToolTip* card() const { return m_card; }

private:
    QTabBar* m_bar;
    QPointer<CUrlToolTip> m_card;
};

} // namespace

CTabs::CTabs(CMDIFrameWnd* frame) : m_frame(frame), m_workspace(new orv::toolkit::TabWorkspace)
{
    m_workspace->setDoubleClickAsPress(true);
    // A tab the user picks becomes the frame's active child.
    QObject::connect(m_workspace.data(), &orv::toolkit::TabWorkspace::activated, m_workspace.data(), [this](QWidget* child) {
        if (auto* mdiChild = dynamic_cast<CMDIChildWnd*>(child); mdiChild && m_frame)
            m_frame->MDIActivate(mdiChild);
    });
    // The address boxes draw the tab's star and label only while a tab is open. The last tab is
    // still the frame's active one when the workspace lets it go, so they are redrawn after.
    QObject::connect(m_workspace.data(), &orv::toolkit::TabWorkspace::countChanged, m_workspace.data(), [this](int count) {
        if (count == 0)
            QMetaObject::invokeMethod(m_workspace.data(), [] {
                CComboBoxURL::RepaintComboEdit(GetAddressCombo());
                CComboBoxURL::RepaintComboEdit(GetVideoAddressCombo());
            }, Qt::QueuedConnection);
    });
}

CTabs::~CTabs() = default;

QWidget* CTabs::widget()
{
    return m_workspace;
}

void CTabs::addChild(CMDIChildWnd* child)
{
    if (m_workspace)
        m_workspace->addChild(child, false);
}

void CTabs::removeChild(CMDIChildWnd* child)
{
    if (m_workspace)
        m_workspace->removeChild(child);
}

void CTabs::activateChild(CMDIChildWnd* child)
{
    if (m_workspace && m_workspace->activeChild() != child)
        m_workspace->activate(child);
}

int CTabs::GetItemCount() const
{
    return m_workspace ? m_workspace->count() : 0;
}

void CTabs::SetFlags(int flags)
{
    if (m_workspace)
        m_workspace->setFlags(flags);
}

int CTabs::GetFlags() const
{
    return m_workspace ? m_workspace->flags() : 0;
}

CUrlToolTip* InstallTabToolTip(CTabs* tabs)
{
    orv::toolkit::TabWorkspace* workspace = tabs ? tabs->GetWorkspace() : nullptr;
    QTabBar* bar = workspace ? workspace->tabBar() : nullptr;
    if (!bar)
        return nullptr;
    // A second install replaces the first.
    static const char* const kFilterName = "orvTabCardFilter";
    for (QObject* old : bar->children()) {
        if (old->objectName() == QLatin1String(kFilterName)) {
            bar->removeEventFilter(old);
            delete old;
            break;
        }
    }
    auto* filter = new TabToolTipFilter(tabs, bar);
    filter->setObjectName(QLatin1String(kFilterName));
    bar->installEventFilter(filter);
    return filter->card();
}

void InstallTabToolTip()
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    InstallTabToolTip(frame ? dynamic_cast<CTabs*>(frame->GetMDIClient()) : nullptr);
}
