#pragma once

// The alert dialog: the alert's picture, a switch for alerts, Continue and Cancel. A click on
// the picture acts as Continue.

#include "platform/framework/Dialog.h"

#include <QCursor>
#include <QImage>
#include <QRect>
#include <QString>

// One decoded picture. Pictures come from a server, so only a bounded size is decoded.
class CGdiPlusBitmap
{
public:
    // Largest picture decoded, in pixels.
    static constexpr qint64 kMaxPixels = 4096LL * 4096LL;

    // Replaces the held picture; true when the file decoded within the limit.
    bool Load(const QString& path);
    const QImage& Image() const { return m_image; }
    bool IsNull() const { return m_image.isNull(); }

private:
    QImage m_image;
};

class CDlgAlert : public CDialog
{
public:
    explicit CDlgAlert(const QString& imagePath, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    QString m_strImagePath;
    CGdiPlusBitmap m_bitmap;
    QRect m_rcClick;
    QCursor m_hcurNormal;
    QCursor m_hcurHand;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
