#pragma once

// A window that a page opened while pop-ups are set to open in windows of their own: a plain
// browser window outside the tabs, owned by the window it was opened from. Windows its page
// opens in turn are dropped.

#include <QWidget>

namespace orv::webcontrol { class WebBrowser; }

class CPopupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CPopupWindow(QWidget* owner);

    orv::webcontrol::WebBrowser* browser() const { return m_browser; }

private:
    orv::webcontrol::WebBrowser* m_browser = nullptr;
};
