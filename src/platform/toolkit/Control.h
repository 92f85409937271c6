#pragma once

#include "LiteralText.h"

#include <QIcon>
#include <QObject>

#include <functional>
#include <QPointer>
#include <QString>

class QAction;
class QEvent;
class QWidget;

namespace orv::toolkit {

class CommandBar;
class CommandBars;

enum class ControlType {
    Button,
    Popup,            // a sub-menu in a menu, a button opening a menu in a toolbar
    ButtonPopup,      // a toolbar button whose whole face opens its popup
    SplitButtonPopup, // a toolbar button with a command part and an arrow opening its popup
    ComboBox,
    Edit,
    Custom            // any widget placed in a bar (the tab workspace)
};

// Codes a control sends to the frame together with its command id.
inline constexpr int NotifyExecute = 100;     // the control was executed (click, Enter, entry picked)
inline constexpr int NotifyDropButton = 7;    // the drop button of a combo box was pressed
inline constexpr int NotifyDrag = 1002;       // a control offers what it shows for dragging

// Control flag: a box that takes the room its bar leaves, its width being the least it gets.
inline constexpr int FlagStretched = 32;

// Hide flags; the control is shown only while none is set.
inline constexpr int HideGeneric = 1;
inline constexpr int HideCustomize = 16;

// Button styles, kept with their numbers; other values leave the bar's own style.
inline constexpr int ButtonAutomatic = 0;
inline constexpr int ButtonCaption = 1;
inline constexpr int ButtonIcon = 2;
inline constexpr int ButtonIconAndCaption = 3;

class Control;

// Makes a control of one class, for saved layouts that hold the class's name.
using ControlMaker = std::function<Control*(ControlType type, int id)>;

// One control of a command bar: a menu entry or toolbar item carrying a numeric command id.
// Several controls can carry the same id (a menu entry and its toolbar button).
class Control : public QObject
{
    Q_OBJECT
public:
    // Serialisable classes, by the name of their meta-object (the toolkit's own are known):
    // a saved layout re-creates the controls the user added by that name.
    static void registerClass(const QString& className, ControlMaker maker);
    // Null when no class of the name is registered.
    static Control* createByClass(const QString& className, ControlType type, int id);
    QString className() const;

    // The copy customisation puts into a bar: a control of the same class carrying this one's
    // state, the entries of its popup copied too (run-time entries are not).
    virtual Control* copy() const;
    // Takes over another control's state (caption, texts, style, flags, width, icon, group,
    // popup entries); derived controls add their own.
    virtual void copyFrom(const Control& other);

    // Put into its bar by the user's customisation (saved with the layout), with what it holds.
    bool isUserAdded() const { return m_userAdded; }
    void setUserAdded(bool added);
    // Shown or hidden by the user's customisation (the customize hide flag, saved with the
    // layout).
    bool isUserChanged() const { return m_userChanged; }
    void setUserHidden(bool hidden);

    Control(ControlType type, int id, QObject* parent = nullptr);
    ~Control() override;

    ControlType type() const { return m_type; }
    bool isPopupType() const;
    int id() const { return m_id; }
    void setId(int id);

    // The caption as a menu holds it: the program's own texts mark a mnemonic with "&".
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // A caption of text from a page, a file or the user: shown as it stands in a menu and on a
    // button, no "&" of it a mnemonic (caption() then holds it with each "&" doubled).
    void setLiteralCaption(const QString& text);
    QString tooltip() const { return m_tooltip; }
    void setTooltip(const QString& tooltip);
    QString description() const { return m_description; }
    void setDescription(const QString& description);
    // Free data the owner attaches (a favorite link keeps its file path here).
    QString parameter() const { return m_parameter; }
    void setParameter(const QString& parameter) { m_parameter = parameter; }

    int style() const { return m_style; }
    void setStyle(int style);
    int flags() const { return m_flags; } // toolkit control flags, kept as a value
    void setFlags(int flags);

    int hideFlags() const { return m_hideFlags; }
    void setHideFlags(int flags);
    void setHideFlag(int flag, bool on);
    // Shown while no hide flag is set and command update has not hidden its action.
    bool isVisible() const;
    void setVisible(bool visible) { setHideFlag(HideGeneric, !visible); }

    // Enabled and checked live on the action, which command update sets directly.
    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isChecked() const;
    void setChecked(bool checked);

    // A separator is shown before a control that begins a group.
    bool beginGroup() const { return m_beginGroup; }
    void setBeginGroup(bool begin);
    // Temporary controls are made at run time (list expansions) and belong to no saved layout.
    bool isTemporary() const { return m_temporary; }
    void setTemporary(bool temporary) { m_temporary = temporary; }

    int width() const { return m_width; }
    void setWidth(int width);

    // The image manager's id of the icon shown; the command id unless set; 0 for none.
    int iconId() const { return m_iconId; }
    void setIconId(int iconId);
    // An icon of its own, shown instead of the image manager's.
    void setIcon(const QIcon& icon);
    QIcon icon() const;

    CommandBar* parentBar() const { return m_bar; }
    CommandBars* commandBars() const;
    int index() const;
    // The bar the popup types open (menu entries below a popup); null for other types.
    CommandBar* popupBar() const { return m_popup; }

    QAction* action() const { return m_action; }
    // The control an action of a bar belongs to, null for other actions.
    static Control* fromAction(const QAction* action);
    // The widget that shows the control in its bar (a tool button, the combo box), if any.
    QWidget* widget() const;

    // What a click or Enter does: notification 100 to the frame, which runs the command id
    // when nobody handles the notification.
    virtual void execute();
    // Sends a notification code with this control to the frame; true when it was handled.
    bool notify(int code);

    // Called for each control of a popup that is about to show, in order; list controls
    // expand into temporary entries here.
    virtual void beforePopupShown() {}

protected:
    // For ComboBox, Edit and Custom controls: the widget they show, made once by the control.
    void setControlWidget(QWidget* widget);
    // The control was put into a bar.
    virtual void attached() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CommandBar;
    friend class CommandBars;
    void attach(CommandBar* bar);
    void detach();
    void refreshText();
    void onIconChanged(int iconId);
    void onHovered();
    void refreshIcon();
    void applyToolButton();
    void keepSplitArrowUsable();
    void applyBoxWidth();
    void applyStretch();
    void updateVisibility();

    ControlType m_type;
    int m_id = 0;
    QString m_caption;
    QString m_tooltip;
    QString m_description;
    QString m_parameter;
    int m_style = ButtonAutomatic;
    int m_flags = 0;
    int m_hideFlags = 0;
    bool m_literalCaption = false;
    bool m_beginGroup = false;
    bool m_temporary = false;
    bool m_userAdded = false;
    bool m_userChanged = false;
    int m_width = 0;
    int m_iconId = 0;
    QIcon m_ownIcon;
    CommandBar* m_bar = nullptr;
    CommandBar* m_popup = nullptr;
    QAction* m_action = nullptr;
    QAction* m_separator = nullptr;
};

} // namespace orv::toolkit
