/*
 * Builds a top-level window that deletes itself on close and holds a single browser widget filling
 * it. The window follows the browser's title and closes when the browser asks.
 */
#include "PopupWindow.h"

#include "platform/webcontrol/WebBrowser.h"

#include <QVBoxLayout>

CPopupWindow::CPopupWindow(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new orv::webcontrol::WebBrowser(nullptr, this);
    m_browser->setParent(this);
    layout->addWidget(m_browser->widget());
    using orv::webcontrol::WebBrowser;
    connect(m_browser, &WebBrowser::TitleChange, this, [this](const QString& title) {
        // An empty title shows about:blank rather than a blank caption.
        setWindowTitle(title.isEmpty() ? QStringLiteral("about:blank") : title);
    });
    connect(m_browser, &WebBrowser::WindowClosing, this, &QWidget::close);
    resize(800, 600);
}
