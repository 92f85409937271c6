#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));
    QMessageBox::information(nullptr, QStringLiteral("Orvella"),
                             QStringLiteral("Orvella is being built; the main window is not there yet."));
    return 0;
}
