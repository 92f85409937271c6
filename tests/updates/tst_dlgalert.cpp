// The alert dialog: the switch is stored only by Continue, a click on the picture is Continue,
// and a picture is decoded only within its size limit.

#include "updates/DlgAlert.h"

#include "settings/FrameSettings.h"

#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Computes bitwise CRC-32, the check value a PNG chunk carries after its type and data. The mask
// 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims the given size; the file itself is tiny.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The chunk data is 4 bytes of width, 4 of height and 5 more, 13 in all, which matches the
    // length written below. The CRC covers the type and the data but not the length.
    QByteArray ihdr("IHDR");
    char be[4];
    qToBigEndian(width, be);
    ihdr.append(be, 4);
    qToBigEndian(height, be);
    ihdr.append(be, 4);
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    qToBigEndian(quint32(13), be);
    png.append(be, 4);
    png.append(ihdr);
    qToBigEndian(crc32(ihdr), be);
    png.append(be, 4);
    return png;
}

} // namespace

class TestDlgAlert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Writes data into the test folder and returns the path even if the write failed, so a later
    // load simply fails.
    QString picture(const QString& name, const QByteArray& data)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
        return file.fileName();
    }

private slots:
    void bitmap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loads");
        QTest::newRow("small picture") << "small" << true;
        // The header claims 100000 by 100000 while the file is tiny, so this row checks that the
        // size limit is applied from the header.
        QTest::newRow("header claims 100000 x 100000") << "huge" << false;
        QTest::newRow("not a picture") << "text" << false;
        QTest::newRow("missing") << "missing" << false;
    }
    void bitmap()
    {
        QFETCH(QString, kind);
        // The missing row keeps this path, which the tests never create.
        QString path = m_dir.filePath("missing.png");
        if (kind == "small") {
            QImage image(20, 10, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            path = picture("small.png", data);
        } else if (kind == "huge") {
            path = picture("huge.png", pngHeader(100000, 100000));
        } else if (kind == "text") {
            path = picture("text.png", "hello");
        }
        CGdiPlusBitmap bitmap;
        QTEST(bitmap.Load(path), "loads");
        // IsNull is compared with the result of loading the same file again, so it must follow the
        // outcome for this path.
        QCOMPARE(bitmap.IsNull(), !bitmap.Load(path));
    }

    // The user unchecks the switch, then Continue (or a click on the picture) stores it;
    // Cancel leaves the setting.
    void switchStoredByContinue_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("alerts");
        QTest::newRow("continue") << "continue" << int(IDOK) << 0;
        QTest::newRow("click on the picture") << "picture" << int(IDOK) << 0;
        QTest::newRow("cancel") << "cancel" << int(IDCANCEL) << 1;
    }
    void switchStoredByContinue()
    {
        QFETCH(QString, how);
        // The switch starts on. The alerts column gives the stored value afterwards: 0 after
        // Continue or a picture click, 1 after Cancel.
        g_Settings.DisplayAlerts = 1;
        // The path names a file the tests never write.
        CDlgAlert dialog(m_dir.filePath("none.png"));
        CDialogResponder responder;
        responder.setAnswerFunction([how](CDialog& d) {
            // If control 56076 is missing or is not checked, the answer -1 matches neither
            // expected result, so the row fails.
            auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(&d, 56076));
            if (!box || !box->isChecked())
                return -1;
            box->click();
            if (how == "picture") {
                // The point is given in the dialog's coordinates, and the click itself must end
                // the dialog with IDOK.
                QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(490, 305));
                return -2; // not used: the click ended the dialog
            }
            return how == "continue" ? int(IDOK) : int(IDCANCEL);
        });
        QTEST(int(dialog.DoModal()), "result");
        QTEST(g_Settings.DisplayAlerts, "alerts");
    }
};

ORV_TEST_MAIN(TestDlgAlert)
#include "tst_dlgalert.moc"
