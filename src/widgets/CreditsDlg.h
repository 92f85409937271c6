#pragma once

// The About box: a picture of the product with its version and legal notice. "&Credits" swaps
// the picture and starts the scrolling credits roll on a drawing thread; pressing the button
// again stops the roll and brings the first picture back.

#include "GDIThread.h"
#include "platform/framework/Dialog.h"

#include <QImage>
#include <QPointer>

class CLabel;

// An image resource of the program (type "PNG"): resources/images/<id>.png.
class CGdiPlusBitmap
{
public:
    const QImage& Bitmap() const { return m_pBitmap; }
    bool IsNull() const { return m_pBitmap.isNull(); }

protected:
    QImage m_pBitmap;
};

class CGdiPlusBitmapResource : public CGdiPlusBitmap
{
public:
    // TRUE when the image was found and decoded; otherwise nothing is held.
    BOOL Load(UINT id, const QString& type = QStringLiteral("PNG"));
};

class CCreditsDlg : public CDialog
{
    Q_OBJECT
public:
    explicit CCreditsDlg(QWidget* parent = nullptr);
    ~CCreditsDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void done(int result) override;

    void OnCredits();
    bool IsRollOn() const { return m_bRollOn; }
    CCreditsThread* CreditsThread() const { return m_pCreditsThread; }
    // The frames painted since the roll started, and the latest of them.
    int FramesShown() const { return m_nFramesShown; }
    const QImage& LatestFrame() const { return m_frame; }
    QRect RollRect() const { return m_rect.toQRect(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void StartCredits();
    void StopCredits();
    void LoadPicture(UINT id);

    CRect m_rect{10, 10, 290, 370};
    CCreditsThread* m_pCreditsThread = nullptr;
    BYTE m_bRollOn = 0;
    CGdiPlusBitmapResource m_picture;
    CLabel* m_label1064 = nullptr;
    CLabel* m_label1070 = nullptr;
    int m_nRollId = 0;
    int m_nFramesShown = 0;
    QImage m_frame;
};
