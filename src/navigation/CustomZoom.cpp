/*
 * Lets the user enter a zoom percentage. OnInitDialog puts percentage into the edit and starts the
 * spin box from it, and each later spin change rewrites the edit. On OK, UpdateData checks the
 * edit's text; only a valid number is copied back to percentage and closes the dialog.
 */
#include "CustomZoom.h"

#include "ui_55186.h"

#include <QLineEdit>
#include <QSpinBox>

CPT_CustomZoom::CPT_CustomZoom(QWidget* parent)
    : CDialog(55186, &SetupDialogTemplate<Ui::Dialog55186>, parent)
{
    m_spin = qobject_cast<QSpinBox*>(GetDlgItem(55194));
}

BOOL CPT_CustomZoom::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(56048, QString::number(percentage));
    if (m_spin) {
        m_spin->setRange(10, 1000);
        {
            // The spin covers only 10 to 1000, so a percentage of 5 shows as 10 there while the
            // edit keeps 5. The blocker stops that clamped value from rewriting the edit.
            const QSignalBlocker quiet(m_spin);
            m_spin->setValue(qBound(10, percentage, 1000));
        }
        // The arrows step the edit, as an up-down control bound to it does.
        connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) { SetDlgItemText(56048, QString::number(value)); });
    }
    return TRUE;
}

bool CPT_CustomZoom::UpdateData()
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(56048));
    const QString text = edit ? edit->text().trimmed() : QString();
    bool ok = false;
    const int value = text.toInt(&ok);
    QString problem;
    // Text such as "12x", or an empty edit, fails toInt. The text was trimmed first, so " 150 "
    // passes as 150.
    if (!ok)
        problem = QStringLiteral("Enter an integer.");
    else if (value < 5 || value > 1000)
        problem = QStringLiteral("Enter an integer between %1 and %2.").arg(5).arg(1000);
    if (!problem.isEmpty()) {
        AfxMessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
        if (edit) {
            edit->setFocus();
            edit->selectAll();
        }
        return false;
    }
    percentage = value;
    return true;
}

void CPT_CustomZoom::OnOK()
{
    if (UpdateData())
        CDialog::OnOK();
}
