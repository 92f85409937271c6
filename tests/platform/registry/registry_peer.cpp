// A second process for the registry tests: it reads or writes one value and exits without any
// clean-up, as a process that ends right after its saves would.
//
//   registry_peer get <key> <name>           prints the REG_SZ value, exit 1 when missing
//   registry_peer set <key> <name> <text>    writes a REG_SZ value
//   registry_peer fill <key> <prefix> <n>    writes n REG_DWORD values <prefix>0 .. <prefix>n-1

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return 2;
    const QString& command = args.at(0);
    HKEY key = nullptr;
    int status = 2;
    if (command == QLatin1String("get")) {
        QString text;
        status = RegOpenKeyEx(HKEY_CURRENT_USER, args.at(1), 0, KEY_READ, &key) == ERROR_SUCCESS
                && orv::registry::values::readString(key, args.at(2), &text)
            ? 0
            : 1;
        std::fputs(text.toUtf8().constData(), stdout);
        std::fflush(stdout);
    } else if (RegCreateKeyEx(HKEY_CURRENT_USER, args.at(1), 0, QString(), REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr)
               == ERROR_SUCCESS) {
        if (command == QLatin1String("set") && args.size() == 4) {
            status = orv::registry::values::writeString(key, args.at(2), args.at(3)) == ERROR_SUCCESS ? 0 : 1;
        } else if (command == QLatin1String("fill") && args.size() == 4) {
            status = 0;
            for (int i = 0; i < args.at(3).toInt(); ++i) {
                if (orv::registry::values::writeDword(key, args.at(2) + QString::number(i), DWORD(i)) != ERROR_SUCCESS)
                    status = 1;
            }
        }
    }
    ::_exit(status); // no destructors: what was written must already be on disk
}
