/*
 * Fills the dialog's text area with the sample list and defines those samples on a recogniser
 * attached to the dialog. It then adds a line to the result list for each gesture id that this
 * recogniser posts back through g_uGestureMessage. A second recogniser with no definitions is
 * attached to the result list, so a press over the list finds that one first and starts no gesture
 * there.
 */
#include "GesturetestDlg.h"

#include "ui_260.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>

namespace {
// One sample: the id it is defined under, its codes with the button first, and its line in the
// test area.
struct Sample
{
    UINT id;
    GestureCodes codes;
    const char* shownAs;
};

const QList<Sample>& samples()
{
    static const QList<Sample> list = {
        {1, {1024, 5, 1}, "  1 - RightButton Shift Up\n"},
        {2, {256, 6, 3, 4}, "  2 - LeftButton Control Left Right\n"},
        {3, {1024, 1}, "  3 - RightButton Up\n"},
        {4, {256, 1, 4, 2}, "  4 - LeftButton Up Right Down\n"},
        {5, {1024, 1, 4, 2}, "  5 - RightButton Up Right Down\n"},
        {6, {1024, 3, 4}, "  6 - RightButton Left Right\n"},
        {7, {256, 4, 1}, "  7 - LeftButton Right Up\n"},
        {8, {1024, 2, 4}, "  8 - RightButton Down Right\n"},
        {9, {512, 1, 4, 2, 3}, "  9 - MiddleButton Up Right Down Left\n"},
        {10, {256, 5, 6, 1}, "  10 - LeftButton Shift Control Up\n\n"},
    };
    return list;
}
} // namespace

CGesturetestDlg::CGesturetestDlg(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog260>, parent)
{
    MapMessage(g_uGestureMessage, [this](WPARAM wParam, LPARAM lParam) { return OnGestureMessage(wParam, lParam); });
}

CGesturetestDlg::~CGesturetestDlg()
{
    // The list's recogniser goes first, then the dialog's; each detaches itself, and the mouse
    // hook goes with the last attached window.
    m_GestureB.Detach();
    m_GestureA.Detach();
}

QString CGesturetestDlg::TestAreaText()
{
    QString text = QStringLiteral("  Mouse Gesture Test Area\n\n") + QStringLiteral("  Recognizable gestures:\n\n");
    for (const Sample& sample : samples())
        text += QString::fromLatin1(sample.shownAs);
    text += QStringLiteral("  Watch the debug output window for\n") + QStringLiteral("  other gestures that are made.");
    return text;
}

BOOL CGesturetestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowIcon(QApplication::windowIcon());
    // Either pointer stays null when the item is missing or of another type, and the steps below
    // then skip whatever needs it.
    m_pTestArea = qobject_cast<QLabel*>(GetDlgItem(kTestAreaId));
    m_pResults = qobject_cast<QListWidget*>(GetDlgItem(kResultsId));
    if (m_pTestArea)
        m_pTestArea->setText(TestAreaText());
    if (m_pResults)
        m_GestureB.Attach(m_pResults);
    m_GestureA.Attach(this);
    const QList<Sample>& list = samples();
    // The first sample goes through the three-code overload, which always defines it under id 1,
    // the same as its listed id; the other samples keep their own ids.
    m_GestureA.AddGesture({list[0].codes[0], list[0].codes[1], list[0].codes[2]});
    for (qsizetype i = 1; i < list.size(); ++i)
        m_GestureA.AddGesture(list[i].id, list[i].codes);
    return TRUE;
}

// wParam is the id of the matched definition, so each line shows the number of the sample that was
// made.
LRESULT CGesturetestDlg::OnGestureMessage(WPARAM wParam, LPARAM)
{
    if (!m_pResults)
        return 0;
    m_pResults->addItem(QStringLiteral("Gesture number %1 recognized").arg(quint64(wParam)));
    m_pResults->setCurrentRow(m_pResults->count() - 1);
    return 0;
}
