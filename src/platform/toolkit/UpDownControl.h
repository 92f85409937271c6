#pragma once

// An up-down control: the two arrows that step the number in the edit beside it. It shows only
// its arrows, never a cut piece of its own number field, and is as wide as they are.

#include <QSpinBox>

namespace orv::toolkit {

class UpDownControl : public QSpinBox
{
    Q_OBJECT
public:
    explicit UpDownControl(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace orv::toolkit
