/*
 * Control keeps a command's caption, icon, style, width, hide flags and group separator in step
 * with one QAction and with the widget a bar makes for that action. The QAction is a popup bar's
 * menu action, a QWidgetAction for boxes and custom controls, or a plain action for buttons. A
 * control joins a bar through attach and leaves it through detach. The text, icon and button look
 * depend on the bar and its command bars, so attach applies them again. Clicks reach
 * CommandBars::notify through execute, and hovering reaches the frame as message 10326. Copies are
 * made through a registry keyed by class name, so a subclass copies as its own class.
 */
#include "Control.h"

#include "CommandBar.h"
#include "CommandBars.h"
#include "ComboBoxControl.h"
#include "EditControl.h"
#include "ImageManager.h"
#include "LiteralText.h"

#include <QEvent>
#include <QHash>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace orv::toolkit {

namespace {
// The registry of makers by meta-object class name is a function-local static, so it exists from
// its first use and starts with the three built-in classes.
QHash<QString, ControlMaker>& controlClasses()
{
    static QHash<QString, ControlMaker> classes{
        {QString::fromLatin1(Control::staticMetaObject.className()),
         [](ControlType type, int id) { return new Control(type, id); }},
        {QString::fromLatin1(ComboBoxControl::staticMetaObject.className()),
         [](ControlType, int id) { return new ComboBoxControl(id); }},
        {QString::fromLatin1(EditControl::staticMetaObject.className()),
         [](ControlType, int id) { return new EditControl(id); }},
    };
    return classes;
}
} // namespace

// QHash::insert replaces any maker already stored under the name, so registering a built-in name
// again overrides it.
void Control::registerClass(const QString& className, ControlMaker maker)
{
    controlClasses().insert(className, std::move(maker));
}

// An unknown class name gives null and makes nothing.
Control* Control::createByClass(const QString& className, ControlType type, int id)
{
    const auto found = controlClasses().constFind(className);
    return found == controlClasses().constEnd() ? nullptr : (*found)(type, id);
}

QString Control::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

// A maker may ignore the type it is given (the box makers do), so a copy whose class is unknown,
// or whose type differs, is made again as a standard control of this type and style.
Control* Control::copy() const
{
    Control* made = createByClass(className(), m_type, m_id);
    if (!made || made->type() != m_type) {
        delete made;
        made = CommandBars::createStandardControl(m_type, m_id, m_style);
    }
    // copyFrom needs a made control here; both paths above give one only when the maker and
    // createStandardControl return non-null.
    made->copyFrom(*this);
    return made;
}

void Control::copyFrom(const Control& other)
{
    // setCaption clears the literal flag, so the flag is restored after it and the text is
    // refreshed a second time with the restored flag.
    setCaption(other.m_caption);
    m_literalCaption = other.m_literalCaption;
    refreshText();
    setTooltip(other.m_tooltip);
    setDescription(other.m_description);
    m_parameter = other.m_parameter;
    setStyle(other.m_style);
    setFlags(other.m_flags);
    setWidth(other.m_width);
    setIconId(other.m_iconId);
    setIcon(other.m_ownIcon);
    setBeginGroup(other.m_beginGroup);
    // Popup entries are replaced by copies only when both controls have a popup; temporary entries
    // are not copied.
    if (m_popup && other.m_popup) {
        m_popup->removeAll();
        for (const Control* entry : other.m_popup->controls()) {
            if (!entry->isTemporary())
                m_popup->insertControl(entry->copy());
        }
    }
}

// Each entry's call recurses into its own popup, so the whole submenu tree takes the flag.
void Control::setUserAdded(bool added)
{
    m_userAdded = added;
    if (m_popup) {
        for (Control* entry : m_popup->controls())
            entry->setUserAdded(added);
    }
}

void Control::setUserHidden(bool hidden)
{
    // The control is marked as changed by the user both when it is hidden and when it is shown
    // again.
    m_userChanged = true;
    setHideFlag(HideCustomize, hidden);
}

Control::Control(ControlType type, int id, QObject* parent)
    : QObject(parent)
    , m_type(type)
    , m_id(id)
    , m_iconId(id)
{
    switch (type) {
    case ControlType::Popup:
    case ControlType::ButtonPopup:
    case ControlType::SplitButtonPopup:
        // For the three popup types the action is the popup bar's menu action, so it opens the
        // menu that the bar fills.
        m_popup = new CommandBar(BarKind::Popup, QString(), 0, this);
        m_popup->setParentControl(this);
        m_action = m_popup->menu()->menuAction();
        break;
    case ControlType::ComboBox:
    case ControlType::Edit:
    case ControlType::Custom:
        m_action = new QWidgetAction(this);
        break;
    case ControlType::Button:
        m_action = new QAction(this);
        break;
    }
    // The property "toolkitControl" lets fromAction find the control behind any action that a bar
    // or menu reports.
    m_action->setData(id);
    m_action->setProperty("commandId", id);
    m_action->setProperty("toolkitControl", QVariant::fromValue<QObject*>(this));
    // NoRole stops Qt from moving an entry into the application menu because of its text.
    m_action->setMenuRole(QAction::NoRole);
    // Only plain and split buttons run their command on trigger; the other popup types only open
    // their menu.
    if (type == ControlType::Button || type == ControlType::SplitButtonPopup) {
        connect(m_action, &QAction::triggered, this, [this] {
            // A split button stays pressable for its arrow while its command is off.
            if (!m_action->isEnabled())
                return;
            // The command's update handler owns the check state, not the click.
            if (m_action->isCheckable())
                m_action->setChecked(!m_action->isChecked());
            // Runs after the check state is put back, so the handler sees the state from before
            // the click.
            execute();
        });
    }
}

Control::~Control()
{
    // The bar's list must not keep this pointer once the control is gone.
    if (m_bar)
        m_bar->m_controls.removeAll(this);
    delete m_separator;
}

bool Control::isPopupType() const
{
    return m_popup != nullptr;
}

void Control::setId(int id)
{
    // Example: with id 5 and icon 5, setId(7) moves the icon to 7; with icon 9, the icon stays 9.
    const bool iconFollowsId = m_iconId == m_id;
    m_id = id;
    m_action->setData(id);
    m_action->setProperty("commandId", id);
    if (iconFollowsId)
        setIconId(id);
}

void Control::setCaption(const QString& caption)
{
    m_caption = caption;
    m_literalCaption = false;
    refreshText();
    if (m_popup)
        m_popup->menu()->setTitle(caption);
}

void Control::setLiteralCaption(const QString& text)
{
    m_literalCaption = true;
    // The stored caption is what literalCaption makes of the text; refreshText then sets it as the
    // icon text as it stands.
    m_caption = literalCaption(text);
    refreshText();
    if (m_popup)
        m_popup->menu()->setTitle(m_caption);
}

void Control::setTooltip(const QString& tooltip)
{
    m_tooltip = tooltip;
    // A favorite's address, an add-on's button text: shown as they stand.
    m_action->setToolTip(literalTip(tooltip));
    // A widget shown for the control gets the tip too; for a menu entry there is none.
    if (QWidget* shown = widget())
        shown->setToolTip(literalTip(tooltip));
}

void Control::setDescription(const QString& description)
{
    m_description = description;
    m_action->setStatusTip(description);
}

void Control::setStyle(int style)
{
    m_style = style;
    applyToolButton();
}

void Control::setHideFlags(int flags)
{
    // The control shows only while no hide flag is set. Example: flags 0 with HideCustomize set is
    // hidden; clearing that flag gives 0 and it shows again.
    m_hideFlags = flags;
    updateVisibility();
}

void Control::setHideFlag(int flag, bool on)
{
    setHideFlags(on ? (m_hideFlags | flag) : (m_hideFlags & ~flag));
}

bool Control::isVisible() const
{
    // Requires both no hide flag and a visible action.
    return m_hideFlags == 0 && m_action->isVisible();
}

Control* Control::fromAction(const QAction* action)
{
    // Gives null for a null action and for an action that no Control made.
    return action ? qobject_cast<Control*>(action->property("toolkitControl").value<QObject*>()) : nullptr;
}

void Control::updateVisibility()
{
    m_action->setVisible(m_hideFlags == 0);
    // The separator follows the control, so a hidden control leaves no stray group line.
    if (m_separator)
        m_separator->setVisible(m_hideFlags == 0);
}

bool Control::isEnabled() const
{
    return m_action->isEnabled();
}

void Control::setEnabled(bool enabled)
{
    m_action->setEnabled(enabled);
}

bool Control::isChecked() const
{
    return m_action->isChecked();
}

void Control::setChecked(bool checked)
{
    // Checking makes the action checkable; unchecking leaves its checkability as it was.
    if (checked)
        m_action->setCheckable(true);
    m_action->setChecked(checked);
}

void Control::setBeginGroup(bool begin)
{
    if (begin == m_beginGroup)
        return;
    m_beginGroup = begin;
    if (!begin) {
        delete m_separator;
        m_separator = nullptr;
        return;
    }
    m_separator = new QAction(this);
    m_separator->setSeparator(true);
    m_separator->setVisible(m_hideFlags == 0);
    // The separator goes into the bar's widget here only when the control is already in a bar with
    // a widget.
    if (m_bar && m_bar->widget())
        m_bar->widget()->insertAction(m_action, m_separator);
}

void Control::setWidth(int width)
{
    m_width = width;
    // Boxes size their own widget; other controls take the width as a fixed tool button width.
    if (m_type == ControlType::ComboBox || m_type == ControlType::Edit) {
        applyBoxWidth();
        return;
    }
    applyToolButton();
}

void Control::setFlags(int flags)
{
    m_flags = flags;
    // The flags take effect only for boxes (their width) and custom widgets (stretch); other types
    // just keep them.
    if (m_type == ControlType::ComboBox || m_type == ControlType::Edit)
        applyBoxWidth();
    else if (m_type == ControlType::Custom)
        applyStretch();
}

void Control::applyStretch()
{
    // A stretched widget takes the room its bar leaves.
    if (QWidget* shown = widget(); shown && (m_flags & FlagStretched))
        shown->setSizePolicy(QSizePolicy::Expanding, shown->sizePolicy().verticalPolicy());
}

void Control::applyBoxWidth()
{
    QWidget* shown = widget();
    // A width of 0 or less leaves the widget's size alone.
    if (!shown || m_width <= 0)
        return;
    // Example: width 120 and stretched gives a minimum of 120 that grows with the bar; not
    // stretched gives exactly 120.
    if (m_flags & FlagStretched) {
        shown->setMinimumWidth(m_width);
        shown->setMaximumWidth(QWIDGETSIZE_MAX);
        shown->setSizePolicy(QSizePolicy::Expanding, shown->sizePolicy().verticalPolicy());
    } else {
        shown->setFixedWidth(m_width);
    }
}

void Control::setIconId(int iconId)
{
    m_iconId = iconId;
    refreshIcon();
}

void Control::setIcon(const QIcon& icon)
{
    m_ownIcon = icon;
    refreshIcon();
}

QIcon Control::icon() const
{
    return m_action->icon();
}

CommandBars* Control::commandBars() const
{
    return m_bar ? m_bar->commandBars() : nullptr;
}

int Control::index() const
{
    return m_bar ? m_bar->indexOf(this) : -1;
}

QWidget* Control::widget() const
{
    // A QWidgetAction has its own widget. Otherwise, only a toolbar has a widget for the action,
    // so a control in a menu or outside any bar answers null.
    if (auto* widgetAction = qobject_cast<QWidgetAction*>(m_action))
        return widgetAction->defaultWidget();
    if (m_bar && m_bar->toolBar())
        return m_bar->toolBar()->widgetForAction(m_action);
    return nullptr;
}

void Control::execute()
{
    CommandBars* bars = commandBars();
    // A menu shown by trackPopup answers the choice to its caller, which runs it.
    if (bars && !bars->isTracked(m_bar))
        bars->notify(this, NotifyExecute);
}

bool Control::notify(int code)
{
    CommandBars* bars = commandBars();
    // A control outside any bar's command bars answers false: nothing handled it.
    return bars && bars->notify(this, code);
}

void Control::setControlWidget(QWidget* widget)
{
    auto* widgetAction = qobject_cast<QWidgetAction*>(m_action);
    // Only widget-carrying controls can take a widget; for the others the call does nothing.
    if (!widgetAction)
        return;
    // A bar makes its item when the action arrives: a control already in a bar is put in
    // again so that the bar shows the new widget.
    QWidget* barWidget = m_bar ? m_bar->widget() : nullptr;
    if (barWidget)
        barWidget->removeAction(m_action);
    widgetAction->setDefaultWidget(widget);
    if (barWidget) {
        Control* next = m_bar->controlAt(index() + 1);
        // The action goes back in front of the next control's separator, so that separator stays
        // with its control; the last control is appended.
        barWidget->insertAction(next ? (next->m_separator ? next->m_separator : next->m_action) : nullptr, m_action);
    }
    if (m_type == ControlType::Custom)
        applyStretch();
}

void Control::attach(CommandBar* bar)
{
    m_bar = bar;
    if (CommandBars* bars = bar->commandBars()) {
        // UniqueConnection keeps a repeated attach from connecting twice.
        connect(bars->imageManager(), &ImageManager::iconChanged, this, &Control::onIconChanged,
                Qt::UniqueConnection);
        connect(m_action, &QAction::hovered, this, &Control::onHovered, Qt::UniqueConnection);
    }
    // The popup bar gets the same command bars, so its entries find notify, icons and captions
    // too.
    if (m_popup)
        m_popup->setCommandBars(bar->commandBars());
    refreshText();
    refreshIcon();
    applyToolButton();
    updateVisibility();
    attached();
}

void Control::detach()
{
    if (m_bar && m_bar->commandBars())
        disconnect(m_bar->commandBars()->imageManager(), nullptr, this, nullptr);
    if (QWidget* barWidget = m_bar ? m_bar->widget() : nullptr) {
        barWidget->removeAction(m_action);
        if (m_separator)
            barWidget->removeAction(m_separator);
    }
    m_bar = nullptr;
}

void Control::refreshText()
{
    CommandBars* bars = commandBars();
    // Without command bars, the caption is shown as it stands.
    m_action->setText(bars ? bars->shownCaption(this) : m_caption);
    // A button shows the action's icon text, which Qt makes by dropping every "&" of the text
    // (and any "...") and then draws with mnemonics again: a page's "&" would be lost or
    // underline the letter after it. Text of the program's own keeps Qt's short form.
    m_action->setIconText(m_literalCaption ? m_caption : QString());
}

void Control::onHovered()
{
    if (CommandBars* bars = commandBars()) {
        emit bars->controlHovered(this);
        bars->sendToFrame(MessageControlHighlighted, WPARAM(this), 0);
    }
}

bool Control::eventFilter(QObject* watched, QEvent* event)
{
    // When the mouse leaves the shown widget, the frame hears that no control is highlighted now.
    if (event->type() == QEvent::Leave && watched == widget()) {
        if (CommandBars* bars = commandBars())
            bars->sendToFrame(MessageControlHighlighted, 0, 0);
    }
    if (event->type() == QEvent::ToolTip && watched == widget()) {
        // Swallowing the tooltip event hides the tip while screen tips are off.
        if (CommandBars* bars = commandBars(); bars && !bars->showsScreenTips())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void Control::onIconChanged(int iconId)
{
    // Only a change to this control's own icon id concerns it.
    if (iconId == m_iconId)
        refreshIcon();
}

void Control::refreshIcon()
{
    // An icon set on the control always wins over the image manager's icon.
    if (!m_ownIcon.isNull()) {
        m_action->setIcon(m_ownIcon);
        return;
    }
    CommandBars* bars = commandBars();
    // Icon id 0, or no command bars, shows no icon.
    if (!bars || m_iconId == 0) {
        m_action->setIcon(QIcon());
        return;
    }
    // The bar's button height chooses the icon size; without a valid size, any size the manager
    // has is taken.
    const int size = m_bar->buttonSize().isValid() ? m_bar->buttonSize().height() : ImageManager::AnySize;
    m_action->setIcon(bars->imageManager()->icon(m_iconId, size));
}

void Control::applyToolButton()
{
    auto* button = qobject_cast<QToolButton*>(widget());
    // Only toolbar buttons are styled here; a menu entry has no QToolButton.
    if (!button)
        return;
    // Leaving the button ends its highlight.
    button->installEventFilter(this);
    switch (m_style) {
    case ButtonCaption:
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    case ButtonIcon:
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case ButtonIconAndCaption:
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        break;
    // ButtonAutomatic and any unknown style follow the widget style.
    default:
        button->setToolButtonStyle(Qt::ToolButtonFollowStyle);
        break;
    }
    if (m_type == ControlType::ButtonPopup || m_type == ControlType::Popup)
        button->setPopupMode(QToolButton::InstantPopup);
    else if (m_type == ControlType::SplitButtonPopup)
        button->setPopupMode(QToolButton::MenuButtonPopup);
    if (m_width > 0)
        button->setFixedWidth(m_width);
    if (m_type == ControlType::SplitButtonPopup) {
        // The button follows its action after every change of it; the arrow is set right after.
        connect(m_action, &QAction::changed, this, &Control::keepSplitArrowUsable, Qt::UniqueConnection);
        keepSplitArrowUsable();
    }
}

void Control::keepSplitArrowUsable()
{
    auto* button = qobject_cast<QToolButton*>(widget());
    if (!button)
        return;
    // What the arrow lists (a tab's history, the videos of the page) is there also while the
    // command beside it is off: the button stays usable for the arrow, its command part is drawn
    // greyed and a click on it does nothing.
    const bool commandOff = !m_action->isEnabled();
    const bool arrowHasEntries = m_popup && m_popup->controlCount() > 0;
    // Example: with the command off and 3 entries in the popup, the button stays enabled; with the
    // command off and an empty popup, it is disabled.
    button->setEnabled(!commandOff || arrowHasEntries);
    if (commandOff && arrowHasEntries) {
        const QIcon shown = m_action->icon();
        if (!shown.isNull())
            button->setIcon(QIcon(shown.pixmap(button->iconSize(), button->devicePixelRatioF(), QIcon::Disabled)));
    }
}

} // namespace orv::toolkit
