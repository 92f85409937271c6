// Rewrites section "Data" of the file given as first argument again and again and prints the
// version number n after each completed write. Every version holds "n" and padding keys whose
// values all start with n. With a second argument the process may not write files larger than
// that many bytes, and each version grows, so the system kills it in the middle of a write.

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include <sys/resource.h>

#include "platform/profile/PrivateProfile.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || arguments.size() > 3)
        return 2;
    const QString fileName = arguments.at(1);
    const bool growing = arguments.size() == 3;
    if (growing) {
        const rlimit limit{arguments.at(2).toULong(), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
    }
    const QString padding(200, u'x');
    for (int n = 1;; ++n) {
        const int keys = growing ? 10 + n : 500;
        QString entries = QStringLiteral("n=%1").arg(n) + QChar(0);
        for (int i = 0; i < keys; ++i)
            entries += QStringLiteral("p%1=%2 %3").arg(i).arg(n).arg(padding) + QChar(0);
        entries += QChar(0);
        if (!WritePrivateProfileSection(QStringLiteral("Data"), entries, fileName))
            return 1;
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}
