#pragma once

#include <QWidget>

class QLabel;

// The status line and the rate line below a download list, in a room two lines high that grows
// only for a text of three lines or more: a status wrapped to a second line takes the rate line's
// place (empty then), so the list and the buttons around the room never move while it shows.
class CStatusLines : public QWidget
{
public:
    CStatusLines(QLabel* status, QLabel* rate, int spacing, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int StatusHeight(int width) const;
    int NeededHeight(int width) const;
    void Place();

    QLabel* m_status;
    QLabel* m_rate;
    int m_spacing;
};
