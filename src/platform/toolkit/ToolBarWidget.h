#pragma once

#include <QToolBar>

namespace orv::toolkit {

// A tool bar that draws its panel from a short piece drawn by the style and carried along the
// bar. Some styles (Fusion) draw the panel's edge lines in translucent colours, and Qt's raster
// engine hands every such line across the whole bar to its painting threads: at the first paint
// of the window's six bars that costs more than the rest of the bars together. The panel is the
// same all along the bar, so the piece's middle line, repeated, gives the same pixels.
class ToolBarWidget : public QToolBar
{
public:
    explicit ToolBarWidget(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // False when the panel cannot be carried along (a piece that is not opaque); the caller
    // then lets the style draw the whole bar.
    bool drawCarriedPanel(QPainter& painter, const QStyleOptionToolBar& option) const;
};

} // namespace orv::toolkit
