#pragma once

#include "Control.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

class QEvent;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace orv::toolkit {

class CommandBars;

enum class BarKind { MenuBar, ToolBar, Popup };

// Where a bar is docked; Popup for the bars that popup controls open.
enum class BarPosition { Top, Bottom, Left, Right, Popup };

// One command bar: the menu bar, a toolbar or a popup menu, with its controls in order.
class CommandBar : public QObject
{
    Q_OBJECT
public:
    CommandBar(BarKind kind, const QString& title, int barId = 0, QObject* parent = nullptr);
    ~CommandBar() override;

    BarKind kind() const { return m_kind; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    int barId() const { return m_barId; }
    void setBarId(int barId) { m_barId = barId; }
    BarPosition position() const;
    int flags() const { return m_flags; } // toolkit bar flags, kept as a value
    void setFlags(int flags) { m_flags = flags; }
    QSize buttonSize() const { return m_buttonSize; }
    void setButtonSize(const QSize& size);

    bool isVisible() const;
    void setVisible(bool visible);

    int controlCount() const { return int(m_controls.size()); }
    Control* controlAt(int index) const;
    int indexOf(const Control* control) const { return int(m_controls.indexOf(control)); }
    const QList<Control*>& controls() const { return m_controls; }
    // The first control with the id; with recursive, also in the popups below.
    Control* findControl(int id, bool recursive = false) const;

    // Makes a control through the command bars' control factory and inserts it before
    // `before` (-1: at the end).
    Control* addControl(ControlType type, int id, const QString& caption = {}, int before = -1,
                        bool temporary = false);
    // Inserts a control made by the caller; the bar owns it from then on.
    Control* insertControl(Control* control, int before = -1);
    // Puts a control of this bar at another index (counted before it is taken out); the
    // control stays what it is, its widget included.
    void moveControl(Control* control, int to);
    // Takes a control out and deletes it.
    void removeControl(Control* control);
    void removeAt(int index);
    void removeAll();

    CommandBars* commandBars() const { return m_commandBars; }
    // For popup bars: the control that opens it.
    Control* parentControl() const { return m_parentControl; }

    QWidget* widget() const;
    QToolBar* toolBar() const;
    QMenu* menu() const;
    QMenuBar* menuBar() const;

    // A toolbar's layout: after Qt has placed its controls (on every relayout and resize) the
    // frame gets message 45001 at the start and 45002 at the end of the bar's own pass, with
    // the bar as lParam, and may place controls itself.
    void layoutBar();

signals:
    void aboutToShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CommandBars;
    friend class Control;
    void setCommandBars(CommandBars* bars);
    void setParentControl(Control* control) { m_parentControl = control; }
    void setWidget(QWidget* widget);
    void placeAction(Control* control, int index);
    void runBeforePopupShown();

    BarKind m_kind;
    QString m_title;
    int m_barId = 0;
    int m_flags = 0;
    QSize m_buttonSize;
    QList<Control*> m_controls;
    CommandBars* m_commandBars = nullptr;
    Control* m_parentControl = nullptr;
    QPointer<QWidget> m_widget;
    bool m_ownsWidget = false;
    bool m_inLayout = false;
};

} // namespace orv::toolkit
