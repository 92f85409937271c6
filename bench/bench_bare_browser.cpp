// The yardstick of the start-up and memory benchmarks: a bare Qt WebEngine program that shows
// the given addresses in tabs of one window, and nothing else. With --one-by-one it reads
// addresses from its standard input instead, one a line, and opens each in a new tab that it
// shows, as a user opens tabs one after another.
//
//   bench_bare_browser address...
//   bench_bare_browser --one-by-one

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>

#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    const auto open = [tabs](const QString& address) {
        auto* view = new QWebEngineView(tabs);
        view->load(QUrl(address));
        return tabs->addTab(view, address);
    };
    QStringList addresses = app.arguments().mid(1);
    if (addresses.value(0) == QLatin1String("--one-by-one")) {
        auto* input = new QFile(&app);
        input->open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered);
        auto* ready = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(ready, &QSocketNotifier::activated, &app, [input, ready, tabs, open] {
            const QByteArray line = input->readLine().trimmed();
            if (line.isEmpty() && input->atEnd()) {
                ready->setEnabled(false);
                return;
            }
            if (!line.isEmpty())
                tabs->setCurrentIndex(open(QString::fromUtf8(line)));
        });
        addresses.clear();
    }
    for (const QString& address : std::as_const(addresses))
        open(address);
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
