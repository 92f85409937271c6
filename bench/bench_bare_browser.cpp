// The yardstick of the start-up and memory benchmarks: a bare Qt WebEngine program that shows
// the given addresses in tabs of one window, and nothing else.
//
//   bench_bare_browser address...

#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    for (const QString& address : app.arguments().mid(1)) {
        auto* view = new QWebEngineView(tabs);
        view->load(QUrl(address));
        tabs->addTab(view, address);
    }
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
