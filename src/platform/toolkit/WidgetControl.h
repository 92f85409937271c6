#pragma once

#include "Control.h"

namespace orv::toolkit {

// A control that shows a widget of the caller's in a bar (the tab workspace's tab bar).
class WidgetControl : public Control
{
    Q_OBJECT
public:
    WidgetControl(int id, QWidget* widget, QObject* parent = nullptr)
        : Control(ControlType::Custom, id, parent)
    {
        setControlWidget(widget);
    }
};

} // namespace orv::toolkit
