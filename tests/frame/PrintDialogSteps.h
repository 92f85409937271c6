#pragma once

// The print dialog as the user goes through it: File > Print picked from the menu, the dialog
// that shows with the printer it proposes, its options opened with "Options >>", Copies typed,
// Collate and Reverse clicked on their boxes, Print pressed.

#include "frame/MainFrame.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace printsteps {

// A command of the File menu, picked there as the user does once the menu has shown.
inline bool pickFromFileMenu(CMainFrame* frame, int id)
{
    orv::toolkit::CommandBar* fileMenu = frame->m_pMenuBar->controlAt(0)->popupBar();
    emit fileMenu->menu()->aboutToShow();
    for (orv::toolkit::Control* control : fileMenu->controls()) {
        if (control->id() == id && control->isVisible() && control->action()->isEnabled()) {
            control->action()->trigger();
            return true;
        }
    }
    return false;
}

// The print dialog shown, or null when none or more than one shows.
inline QPrintDialog* printDialog()
{
    QList<QPrintDialog*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QPrintDialog*>(window); dialog && dialog->isVisible())
            shown << dialog;
    return shown.size() == 1 ? shown.first() : nullptr;
}

// The box of the printers the dialog offers, the proposed one shown.
inline QComboBox* printerBox(QPrintDialog* dialog)
{
    return dialog->findChild<QComboBox*>(QStringLiteral("printers"));
}

// The dialog's options, as the user opens them with "Options >>".
struct Options
{
    QSpinBox* copies = nullptr;
    QCheckBox* collate = nullptr;
    QCheckBox* reverse = nullptr;

    bool found() const { return copies && collate && reverse; }
};

inline Options openOptions(QPrintDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text().contains(QStringLiteral("Options")) && button->text().contains(u'>'))
            QTest::mouseClick(button, Qt::LeftButton);
    return {dialog->findChild<QSpinBox*>(QStringLiteral("copies")), dialog->findChild<QCheckBox*>(QStringLiteral("collate")),
            dialog->findChild<QCheckBox*>(QStringLiteral("reverse"))};
}

// The number typed into Copies over what it holds: the dialog starts with the last print's choices.
inline void typeCopies(QSpinBox* copies, int count)
{
    copies->setFocus();
    copies->selectAll();
    QTest::keyClicks(copies, QString::number(count));
}

// A check box clicked on its box, where it is not already as wanted.
inline void setChecked(QCheckBox* box, bool checked)
{
    if (box->isChecked() != checked)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

// Print pressed; false when the dialog has no such button.
inline bool pressPrint(QPrintDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QPushButton* print = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    if (!print)
        return false;
    QTest::mouseClick(print, Qt::LeftButton);
    return true;
}

// The dialogs a failed test left open closed, and what they left to delete gone.
inline void closeShownDialogs()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(window) && window->isVisible())
            window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace printsteps
