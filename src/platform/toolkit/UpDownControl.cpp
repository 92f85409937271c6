#include "UpDownControl.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace orv::toolkit {

UpDownControl::UpDownControl(QWidget* parent) : QSpinBox(parent)
{
    setButtonSymbols(UpDownArrows);
    // The number is the buddy edit's; the keyboard stays there too.
    lineEdit()->hide();
    setFocusPolicy(Qt::NoFocus);
}

QSize UpDownControl::minimumSizeHint() const
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    // Measured on a wide box: what lies right of the number field are the arrows.
    constexpr int kProbeWidth = 200;
    const int height = QSpinBox::minimumSizeHint().height();
    option.rect = QRect(0, 0, kProbeWidth, height);
    const QRect field = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    return QSize(kProbeWidth - field.width(), height);
}

QSize UpDownControl::sizeHint() const
{
    return QSize(minimumSizeHint().width(), QSpinBox::sizeHint().height());
}

} // namespace orv::toolkit
