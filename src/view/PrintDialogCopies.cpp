#include "PrintDialogCopies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QSpinBox>

void KeepCopiesForPrinters(QPrintDialog& dialog)
{
    // The platform dialog's own controls; its file name field is open only while it writes to a
    // file.
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
    auto* collate = dialog.findChild<QCheckBox*>(QStringLiteral("collate"));
    auto* reverse = dialog.findChild<QCheckBox*>(QStringLiteral("reverse"));
    if (!printers || !fileName || !copies || !collate || !reverse)
        return;
    const auto apply = [fileName, copies, collate, reverse] {
        const bool toFile = fileName->isEnabled();
        if (toFile) {
            copies->setValue(1);
            collate->setChecked(false);
            reverse->setChecked(false);
        }
        copies->setEnabled(!toFile);
        collate->setEnabled(!toFile);
        reverse->setEnabled(!toFile);
    };
    apply();
    // After the dialog's own handling of the change, which sets the controls from the printer.
    QObject::connect(printers, &QComboBox::currentIndexChanged, &dialog, apply);
}
