/*
 * Wraps one command bar (a menu bar, a toolbar or a popup menu) around the Qt widget it creates,
 * and keeps its ordered list of Control objects in step with that widget's actions. Insertion puts
 * a control in the list and places its separator and action before the next control's; moves,
 * removals and destruction update both sides. A toolbar reports each layout, resize or show to the
 * frame through the owning CommandBars. A popup runs every control's beforePopupShown hook before
 * it shows. The CommandBars pointer, set by setCommandBars, decides how controls are created and
 * who is told of insertions.
 */
#include "CommandBar.h"

#include "CommandBars.h"
#include "ToolBarWidget.h"

#include "platform/os/WindowPlaceX11.h"

#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <utility>

namespace orv::toolkit {

CommandBar::CommandBar(BarKind kind, const QString& title, int barId, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_title(title)
    , m_barId(barId)
{
    QWidget* made = nullptr;
    switch (kind) {
    case BarKind::MenuBar:
        made = new QMenuBar;
        break;
    case BarKind::ToolBar: {
        auto* toolBar = new ToolBarWidget(title);
        // Saved layouts find the bar again by this name.
        toolBar->setObjectName(QStringLiteral("CommandBar %1 %2").arg(barId).arg(title));
        // Qt's layout has run by the time the bar's own filter sees these.
        toolBar->installEventFilter(this);
        // Floated, its place is kept in the layout as the window manager put it.
        orv::os::followServerPlace(toolBar);
        made = toolBar;
        break;
    }
    case BarKind::Popup: {
        auto* popup = new QMenu(title);
        // The hooks run before aboutToShow is emitted, so listeners already see any entries the
        // hooks added.
        connect(popup, &QMenu::aboutToShow, this, [this] {
            runBeforePopupShown();
            emit aboutToShow();
        });
        made = popup;
        break;
    }
    }
    m_widget = made;
    // The destructor deletes the widget only while this flag is set.
    m_ownsWidget = true;
}

CommandBar::~CommandBar()
{
    // The list is emptied and each control's bar pointer cleared before deletion, so nothing run
    // during a control's deletion reaches this bar's list.
    const QList<Control*> controls = std::exchange(m_controls, {});
    for (Control* control : controls) {
        control->m_bar = nullptr;
        delete control;
    }
    if (m_ownsWidget)
        delete m_widget.data();
}

void CommandBar::setTitle(const QString& title)
{
    m_title = title;
    if (QToolBar* bar = toolBar())
        bar->setWindowTitle(title);
    else if (QMenu* popup = menu())
        popup->setTitle(title);
}

BarPosition CommandBar::position() const
{
    switch (m_kind) {
    case BarKind::Popup:
        return BarPosition::Popup;
    case BarKind::MenuBar:
        return BarPosition::Top;
    case BarKind::ToolBar:
        break;
    }
    // A toolbar's position comes from its frame's toolbar area. With no frame, or any area other
    // than bottom, left or right, it reports Top.
    auto* frame = m_commandBars ? m_commandBars->frame() : nullptr;
    if (!frame || !toolBar())
        return BarPosition::Top;
    switch (frame->toolBarArea(toolBar())) {
    case Qt::BottomToolBarArea:
        return BarPosition::Bottom;
    case Qt::LeftToolBarArea:
        return BarPosition::Left;
    case Qt::RightToolBarArea:
        return BarPosition::Right;
    default:
        return BarPosition::Top;
    }
}

void CommandBar::setButtonSize(const QSize& size)
{
    m_buttonSize = size;
    if (QToolBar* bar = toolBar())
        bar->setIconSize(size);
    for (Control* control : std::as_const(m_controls))
        control->refreshIcon();
}

bool CommandBar::isVisible() const
{
    if (!m_widget)
        return false;
    if (m_kind == BarKind::Popup)
        return m_widget->isVisible();
    // A docked bar counts as visible when it would show once its frame shows, so a hidden frame
    // does not make every bar report hidden. A bar with no parent checks only its own hidden flag.
    QWidget* frame = m_widget->parentWidget();
    return frame ? m_widget->isVisibleTo(frame) : !m_widget->isHidden();
}

void CommandBar::setVisible(bool visible)
{
    // A popup's visibility follows its menu being opened, not this call.
    if (m_widget && m_kind != BarKind::Popup)
        m_widget->setVisible(visible);
}

Control* CommandBar::controlAt(int index) const
{
    return index >= 0 && index < m_controls.size() ? m_controls.at(index) : nullptr;
}

// This bar's own controls are searched first, then each popup depth-first in order, so a direct
// match wins over a nested one with the same id.
Control* CommandBar::findControl(int id, bool recursive) const
{
    for (Control* control : m_controls) {
        if (control->id() == id)
            return control;
    }
    if (recursive) {
        for (Control* control : m_controls) {
            if (control->popupBar()) {
                if (Control* found = control->popupBar()->findControl(id, true))
                    return found;
            }
        }
    }
    return nullptr;
}

Control* CommandBar::addControl(ControlType type, int id, const QString& caption, int before, bool temporary)
{
    // Without owning bars, a standard control is made with automatic button style.
    Control* control = m_commandBars ? m_commandBars->createControl(this, type, id)
                                     : CommandBars::createStandardControl(type, id, ButtonAutomatic);
    if (!caption.isEmpty())
        control->setCaption(caption);
    control->setTemporary(temporary);
    return insertControl(control, before);
}

Control* CommandBar::insertControl(Control* control, int before)
{
    // A control already on a bar, this one included, is first taken out of that list and detached,
    // so it never sits in two lists.
    if (control->m_bar) {
        control->m_bar->m_controls.removeAll(control);
        control->detach();
    }
    // An out-of-range position appends: with 3 controls, -1 or 7 both give index 3.
    const int index = (before < 0 || before > m_controls.size()) ? int(m_controls.size()) : before;
    control->setParent(this);
    m_controls.insert(index, control);
    placeAction(control, index);
    control->attach(this);
    if (m_commandBars)
        m_commandBars->controlInserted(this, control);
    return control;
}

void CommandBar::placeAction(Control* control, int index)
{
    if (!m_widget)
        return;
    QAction* before = nullptr;
    // The next control is the one now after `index`. Its separator comes before its action, so
    // insertion goes before whichever is first; with no next control, a null `before` appends.
    if (Control* next = controlAt(index + 1))
        before = next->m_separator ? next->m_separator : next->m_action;
    if (control->m_separator)
        m_widget->insertAction(before, control->m_separator);
    m_widget->insertAction(before, control->m_action);
}

void CommandBar::moveControl(Control* control, int to)
{
    const int from = indexOf(control);
    // `to` must be an existing slot. After QList::move, the action is taken out of the widget and
    // placed again from its new index.
    if (from < 0 || to < 0 || to >= controlCount() || to == from)
        return;
    m_controls.move(from, to);
    if (!m_widget)
        return;
    m_widget->removeAction(control->m_action);
    if (control->m_separator)
        m_widget->removeAction(control->m_separator);
    placeAction(control, to);
}

void CommandBar::removeControl(Control* control)
{
    // Null controls and controls of other bars are ignored.
    if (!control || control->m_bar != this)
        return;
    m_controls.removeAll(control);
    control->detach();
    // A popup can be taken out by a command of one of its own entries while its menu is still
    // handling that click: it goes once the click is over.
    if (control->isPopupType()) {
        if (QMenu* shown = control->popupBar() ? control->popupBar()->menu() : nullptr)
            shown->hide();
        // Deletion waits for the event loop, so a click the popup's menu is still handling does
        // not reach a deleted control.
        control->deleteLater();
        return;
    }
    delete control;
}

void CommandBar::removeAt(int index)
{
    removeControl(controlAt(index));
}

void CommandBar::removeAll()
{
    // Each removeControl takes the last control out of the list, so the loop ends once the list is
    // empty.
    while (!m_controls.isEmpty())
        removeControl(m_controls.constLast());
}

QWidget* CommandBar::widget() const
{
    return m_widget.data();
}

QToolBar* CommandBar::toolBar() const
{
    return m_kind == BarKind::ToolBar ? static_cast<QToolBar*>(m_widget.data()) : nullptr;
}

QMenu* CommandBar::menu() const
{
    return m_kind == BarKind::Popup ? static_cast<QMenu*>(m_widget.data()) : nullptr;
}

QMenuBar* CommandBar::menuBar() const
{
    return m_kind == BarKind::MenuBar ? static_cast<QMenuBar*>(m_widget.data()) : nullptr;
}

bool CommandBar::eventFilter(QObject* watched, QEvent* event)
{
    // Only events on this bar's own toolbar widget start a layout pass; other events pass through
    // unchanged.
    if (watched == m_widget && m_kind == BarKind::ToolBar) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Show:
            layoutBar();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CommandBar::layoutBar()
{
    // What the frame places must not start another pass of the same bar.
    if (m_inLayout || !m_commandBars || m_kind != BarKind::ToolBar)
        return;
    // The flag is held across both frame messages, which carry this bar as their lparam, so
    // layouts the frame triggers in between return early.
    m_inLayout = true;
    m_commandBars->sendToFrame(MessageBarLayoutStart, 0, LPARAM(this));
    m_commandBars->sendToFrame(MessageBarLayoutEnd, 0, LPARAM(this));
    m_inLayout = false;
}

void CommandBar::setCommandBars(CommandBars* bars)
{
    // Every control is attached again, so each one picks up the new owner (for example its image
    // manager).
    m_commandBars = bars;
    for (Control* control : std::as_const(m_controls))
        control->attach(this);
}

void CommandBar::setWidget(QWidget* widget)
{
    m_widget = widget;
}

void CommandBar::runBeforePopupShown()
{
    // The hooks may insert temporary controls after themselves; walk a snapshot.
    const QList<Control*> controls = m_controls;
    // Guarded copies let a control that an earlier hook deleted be skipped rather than called.
    for (const QPointer<Control>& control : QList<QPointer<Control>>(controls.begin(), controls.end())) {
        if (control)
            control->beforePopupShown();
    }
    // The owning bars learn of the popup only after all of its controls' hooks have run.
    if (m_commandBars)
        emit m_commandBars->popupAboutToShow(this);
}

} // namespace orv::toolkit
