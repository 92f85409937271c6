// Reading every key of large profile files the way start-up does: the encoding list (one
// GetPrivateProfileString per line until the first empty one) and a download list
// (ReadDownloadList, four reads per entry). Then a file that repeats one section name, "[S]"
// and one key, 1,000, 4,000 and 10,000 times (a hostile or damaged file): read, listed, written
// to and the section deleted, as the fuzz target does; the project's bound for such a file is
// 100 ms per 100 KB under the fuzz build.
//
//   bench_profile [encoding lines, default 5000] [download entries, default 2000] [rounds, default 3]
//
// Each figure is the best of the rounds. "first pass" reads a file nothing has read yet,
// "again" reads it once more unchanged, "after a write" reads it right after one key was
// written through the profile functions.

#include "TestEnvironment.h"
#include "downloads/DownloadLists.h"
#include "platform/profile/PrivateProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

const QString kEncoding = QStringLiteral("Encoding");

bool WriteEncodingList(const QString& path, int lines)
{
    QByteArray text("[Encoding]\r\n");
    for (int n = 0; n < lines; ++n) {
        text += n % 7 == 6 ? QByteArray("line") + QByteArray::number(n) + "=-\r\n"
                           : QByteArray("line") + QByteArray::number(n) + "=windows-" + QByteArray::number(1250 + n)
                                 + ",Encoding number " + QByteArray::number(n) + " (Windows)\r\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The loop of the encoding menu: one read per line until the first empty value.
int ReadEncodingList(const QString& path)
{
    int count = 0;
    for (int n = 0;; ++n) {
        if (GetPrivateProfileString(kEncoding, QStringLiteral("line%1").arg(n), QString(), path).isEmpty())
            break;
        ++count;
    }
    return count;
}

// Milliseconds of the best of `rounds` runs of `prepare` then `measured`; `ok` turns false
// when a run gives another count than `expected`.
double Best(int rounds, int expected, bool* ok, const std::function<void()>& prepare,
            const std::function<int()>& measured)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        const int count = measured();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        if (count != expected)
            *ok = false;
    }
    return best;
}

// A value, the section names, a new key and the deletion of the repeated section, each through
// the profile functions; the count of sections listed.
int UseRepeatedSections(const QString& path)
{
    const QString section = QStringLiteral("S");
    GetPrivateProfileString(section, QStringLiteral("k"), QString(), path);
    const int names = int(GetPrivateProfileString(QString(), QString(), QString(), path).count(QChar(0)));
    WritePrivateProfileString(QStringLiteral("Other"), QStringLiteral("k"), QStringLiteral("v"), path);
    WritePrivateProfileString(section, QString(), QString(), path);
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lines = args.size() > 1 ? args.at(1).toInt() : 5000;
    const int entries = args.size() > 2 ? args.at(2).toInt() : 2000;
    const int rounds = args.size() > 3 ? std::max(1, args.at(3).toInt()) : 3;
    QTextStream out(stdout);

    QTemporaryDir folder;
    if (!folder.isValid()) {
        out << "cannot make a temporary folder\n";
        return 1;
    }
    bool ok = true;
    int fileNumber = 0;
    QString path;

    // A fresh file each round, so "first pass" never finds it read before.
    const QString encodingPath = folder.filePath(QStringLiteral("Encoding.ini"));
    auto freshEncodingList = [&] {
        path = folder.filePath(QStringLiteral("Encoding%1.ini").arg(++fileNumber));
        ok = WriteEncodingList(path, lines) && ok;
    };
    auto readEncoding = [&] { return ReadEncodingList(path); };
    const double encodingFirst = Best(rounds, lines, &ok, freshEncodingList, readEncoding);
    ok = WriteEncodingList(encodingPath, lines) && ok;
    path = encodingPath;
    ReadEncodingList(path);
    const double encodingAgain = Best(rounds, lines, &ok, [] {}, readEncoding);
    const double encodingAfterWrite = Best(
        rounds, lines, &ok,
        [&] { ok = WritePrivateProfileString(QStringLiteral("Other"), QStringLiteral("k"), QString::number(fileNumber++), path) && ok; },
        readEncoding);

    QList<DownloadListEntry> list;
    for (int i = 0; i < entries; ++i) {
        list.append({QStringLiteral("https://downloads.example.com/files/%1/archive-%1.tar.gz").arg(i),
                     QStringLiteral("archive-%1.tar.gz").arg(i), folder.path(), i % 4});
    }
    auto freshDownloadList = [&] {
        const QString sub = folder.filePath(QStringLiteral("downloads%1").arg(++fileNumber));
        ok = QDir().mkpath(sub) && ok;
        path = DownloadListPath(sub);
        ok = WriteDownloadList(path, list) && ok;
    };
    auto readDownloads = [&] { return int(ReadDownloadList(path).size()); };
    const double downloadsFirst = Best(rounds, entries, &ok, freshDownloadList, readDownloads);
    const double downloadsAgain = Best(rounds, entries, &ok, [] {}, readDownloads);
    const double downloadsAfterWrite = Best(
        rounds, entries, &ok,
        [&] { ok = WritePrivateProfileString(QStringLiteral("Downloads"), QStringLiteral("S0"), QString::number(fileNumber++ % 4), path) && ok; },
        readDownloads);

    struct Repeated
    {
        int count;
        qsizetype bytes;
        double ms;
    };
    QList<Repeated> repeated;
    for (const int count : {1000, 4000, 10000}) {
        const QByteArray text = QByteArray("[S]\nkey=value\n").repeated(count);
        auto freshRepeated = [&] {
            path = folder.filePath(QStringLiteral("repeated%1.ini").arg(++fileNumber));
            QFile file(path);
            ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && ok;
        };
        repeated.append({count, text.size(), Best(rounds, count, &ok, freshRepeated, [&] { return UseRepeatedSections(path); })});
    }

    out << QString::asprintf("Encoding list, %d lines, every key read, best of %d:\n", lines, rounds);
    out << QString::asprintf("  first pass     %10.2f ms\n", encodingFirst);
    out << QString::asprintf("  again          %10.2f ms\n", encodingAgain);
    out << QString::asprintf("  after a write  %10.2f ms\n", encodingAfterWrite);
    out << QString::asprintf("Download list, %d entries (%d keys), ReadDownloadList, best of %d:\n", entries,
                             4 * entries, rounds);
    out << QString::asprintf("  first pass     %10.2f ms\n", downloadsFirst);
    out << QString::asprintf("  again          %10.2f ms\n", downloadsAgain);
    out << QString::asprintf("  after a write  %10.2f ms\n", downloadsAfterWrite);
    out << QString::asprintf("Repeated section \"[S]\", read, listed, written, deleted, best of %d:\n", rounds);
    for (const Repeated& r : repeated) {
        out << QString::asprintf("  %6d times %7lld bytes %10.2f ms  %8.2f ms per 100 KB\n", r.count, qlonglong(r.bytes),
                                 r.ms, r.ms * 102400.0 / double(r.bytes));
    }
    if (!ok)
        out << "FAILED: a read gave the wrong count or a file could not be written\n";
    return ok ? 0 : 1;
}
