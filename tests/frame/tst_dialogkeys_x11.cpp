// Keys in the program's dialogs, typed through the X server of a virtual display as a person
// types them: in every dialog template and every dialog built in code, as it runs, Alt with an
// underlined letter moves to that letter's control (a label's field, a button pressed, a tab
// turned), a letter two controls share reaches each in turn, and no Alt key types its letter
// into the field that has the keyboard or chooses by it in a drop-down list. A key field of
// Options takes every key, Ctrl+Tab too.

#include "DialogTemplateTable.h"
#include "MainFrameFixture.h"
#include "QuestionKeys.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "X11Stacking.h"
#include "XdoInput.h"

#include "frame/MainFrame.h"
#include "frame/OptionsCopy.h"
#include "frame/OptionsDialogRun.h"
#include "frame/Themes.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/FavoriteDialogs.h"
#include "navigation/FileTreeProperties.h"
#include "options/OptionsDialog.h"
#include "options/PageKeyboard.h"
#include "options/PageMouse.h"
#include "settings/FrameSettings.h"
#include "platform/framework/ClientCertDlg.h"
#include "platform/framework/LoginDlg.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/KeyCaptureEdit.h"
#include "platform/toolkit/ShortcutManager.h"
#include "tabs/TabOpening.h"
#include "view/InternetOptionsDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

// The letter a lone "&" underlines, in lower case; none for a text without one.
QChar underlinedLetter(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return {};
}

bool holdsFocus(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && widget && (focus == widget || widget->isAncestorOf(focus) || widget->focusProxy() == focus);
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                           widget->property("text").isValid() ? widget->property("text").toString()
                                                                              : widget->property("title").toString());
}

// One underlined letter as it shows, and whether Alt with it has reached its control since the
// watch began: the label's field has the keyboard, the button was pressed (or, when another
// control shares the letter, has the keyboard), the group's first control has it, the tab shows.
class Reach
{
public:
    enum class Kind { Label, Button, Group, Tab };

    Reach(Kind kind, QWidget* owner, int tab = -1) : m_kind(kind), m_owner(owner), m_tab(tab) {}

    Kind kind() const { return m_kind; }
    QWidget* owner() const { return m_owner; }
    int tab() const { return m_tab; }

    QWidget* control() const
    {
        if (m_kind == Kind::Label && m_owner)
            return static_cast<QLabel*>(m_owner.data())->buddy();
        return m_owner;
    }

    QString name() const
    {
        if (!m_owner)
            return QStringLiteral("(gone)");
        if (m_kind == Kind::Tab)
            return QStringLiteral("tab \"%1\"").arg(static_cast<QTabBar*>(m_owner.data())->tabText(m_tab));
        return describe(m_owner);
    }

    // shared: another control has the same letter, so the key only moves to each in turn.
    void watch(bool shared)
    {
        m_shared = shared;
        m_clicked.reset();
        m_toggled.reset();
        if (auto* button = qobject_cast<QAbstractButton*>(m_owner))
            m_clicked = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
        if (auto* group = qobject_cast<QGroupBox*>(m_owner); group && group->isCheckable())
            m_toggled = std::make_unique<QSignalSpy>(group, &QGroupBox::toggled);
        m_hadFocus = holdsFocus(control());
    }

    bool reached() const
    {
        if (!m_owner)
            return false;
        switch (m_kind) {
        case Kind::Label:
            return !m_hadFocus && holdsFocus(control());
        case Kind::Button:
            // Pressed once the click is through (a check box has the keyboard before that).
            return m_shared ? !m_hadFocus && holdsFocus(m_owner) : m_clicked && !m_clicked->isEmpty();
        case Kind::Group:
            return m_toggled ? !m_toggled->isEmpty() : !m_hadFocus && holdsFocus(m_owner);
        case Kind::Tab:
            return static_cast<QTabBar*>(m_owner.data())->currentIndex() == m_tab;
        }
        return false;
    }

private:
    Kind m_kind;
    QPointer<QWidget> m_owner;
    int m_tab;
    std::unique_ptr<QSignalSpy> m_clicked;
    std::unique_ptr<QSignalSpy> m_toggled;
    bool m_hadFocus = false;
    bool m_shared = false;
};

using Reaches = std::vector<std::unique_ptr<Reach>>;
using Letters = std::map<QChar, Reaches>;

// Where a person starts from for a letter: a control of the window outside the letter's own, a
// text field when there is one (it could take the letter as typed). Not a key field: it takes the
// Alt keys as its own.
QWidget* startOutside(QWidget* window, const Reaches& reaches)
{
    QWidget* any = nullptr;
    QWidget* widget = window;
    for (int guard = 0; guard < 2000; ++guard) {
        widget = widget->nextInFocusChain();
        if (!widget || widget == window)
            break;
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled()
            || !(widget->focusPolicy() & Qt::TabFocus) || qobject_cast<orv::toolkit::KeyCaptureEdit*>(widget))
            continue;
        const bool theirs = std::any_of(reaches.begin(), reaches.end(), [widget](const std::unique_ptr<Reach>& reach) {
            const QWidget* control = reach->control();
            return control && (control == widget || control->isAncestorOf(widget) || widget->isAncestorOf(control));
        });
        if (theirs)
            continue;
        if (auto* field = qobject_cast<QLineEdit*>(widget); field && !field->isReadOnly())
            return widget;
        if (!any)
            any = widget;
    }
    return any;
}

// The underlined letters of the window that a person sees and can use now. A label whose letter
// leads nowhere is a fault of its own.
Letters shownLetters(QWidget* window, QStringList& faults)
{
    Letters letters;
    const auto add = [&](QChar letter, Reach::Kind kind, QWidget* owner, int tab = -1) {
        letters[letter].push_back(std::make_unique<Reach>(kind, owner, tab));
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QChar letter = underlinedLetter(label->text());
            if (letter.isNull() || label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
                continue;
            QWidget* field = label->buddy();
            if (!field)
                faults << QStringLiteral("%1: its letter has no control").arg(describe(label));
            else if (!field->isVisible() || field->focusPolicy() == Qt::NoFocus)
                faults << QStringLiteral("%1: its control %2 cannot take the keyboard").arg(describe(label), describe(field));
            else if (field->isEnabled())
                add(letter, Reach::Kind::Label, label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (const QChar letter = underlinedLetter(button->text()); !letter.isNull() && button->isEnabled())
                add(letter, Reach::Kind::Button, button);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            if (const QChar letter = underlinedLetter(group->title()); !letter.isNull() && group->isEnabled())
                add(letter, Reach::Kind::Group, group);
        } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < bar->count(); ++i) {
                if (const QChar letter = underlinedLetter(bar->tabText(i));
                    !letter.isNull() && bar->isTabEnabled(i) && bar->isTabVisible(i) && bar->isEnabled())
                    add(letter, Reach::Kind::Tab, bar, i);
            }
        }
    }
    return letters;
}

// The keys pressed through the X server while this program goes on running.
bool press(const QString& keys)
{
    return questionkeys::typeWhileRunning({{QStringLiteral("key"), keys}});
}

// The first field of the window that takes typed text (the one a person types a name into).
QLineEdit* firstTextField(QWidget* window)
{
    QWidget* widget = window;
    for (int guard = 0; guard < 1000; ++guard) {
        widget = widget->nextInFocusChain();
        if (widget == window)
            break;
        auto* field = qobject_cast<QLineEdit*>(widget);
        if (field && field->window() == window && field->isVisible() && field->isEnabled() && !field->isReadOnly()
            && !field->validator() && field->inputMask().isEmpty())
            return field;
    }
    return nullptr;
}

// The first drop-down list of the window a person can choose in with the keys, with entries
// enough to choose among.
QComboBox* firstDropDown(QWidget* window)
{
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        if (list->window() == window && list->isVisible() && list->isEnabled() && !list->isEditable()
            && list->focusPolicy() != Qt::NoFocus && list->count() >= 3)
            return list;
    }
    return nullptr;
}

// Every modal window that opens while the dialog is checked, other than the dialog (a folder
// chooser a "Browse" button opens, a question), is closed at once: only the dialog is checked.
class OtherWindowsClosed
{
public:
    explicit OtherWindowsClosed(QWidget* dialog) : m_dialog(dialog)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_dialog || !modal->isVisible())
                return;
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            else
                modal->close();
        });
        m_timer.start();
    }

private:
    QPointer<QWidget> m_dialog;
    QTimer m_timer;
};

// What the checks of one window keep across its openings: the letters' controls checked (by
// name, as a window opened again has new ones) and the faults found.
struct Progress
{
    std::set<QString> checked;
    QStringList faults;
    bool freeLetterChecked = false;
    bool dropDownChecked = false;
    // Letters an earlier key of this opening left without a control to use (a radio button
    // that greys the boxes it governs): they are tried when the window opens again.
    QStringList deferred;
};

// The control a letter leads to can take the keyboard now.
bool usable(const Reach& reach)
{
    const QWidget* owner = reach.owner();
    const QWidget* control = reach.control();
    if (!owner || !owner->isVisible() || !owner->isEnabled() || !control || !control->isVisible() || !control->isEnabled())
        return false;
    return reach.kind() != Reach::Kind::Tab || static_cast<const QTabBar*>(owner)->isTabEnabled(reach.tab());
}

// The window is still up and has the keyboard for the next key.
bool stillUp(QWidget* window)
{
    return window && window->isVisible() && QApplication::activeModalWidget() == window;
}

// Alt with each underlined letter of the window, as it shows now, typed through the X server
// with the keyboard in a text field outside the letter's controls. A button that ends the window
// ends the round, and a letter whose control an earlier key greyed waits: false is returned, and
// what is left is checked when the window opens again.
bool checkLetters(QWidget* window, Progress& progress)
{
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == window && orvtest::hasKeyboard(window); }, kWaitMs)) {
        progress.faults << QStringLiteral("the window never had the keyboard");
        return true;
    }
    const OtherWindowsClosed others(window);
    Letters letters = shownLetters(window, progress.faults);
    QLineEdit* start = firstTextField(window);
    // A field edited by the user's keys, not by a button that sets its text.
    std::vector<std::pair<QPointer<QLineEdit>, std::unique_ptr<QSignalSpy>>> edits;
    for (QLineEdit* field : window->findChildren<QLineEdit*>())
        edits.emplace_back(field, std::make_unique<QSignalSpy>(field, &QLineEdit::textEdited));
    const auto typedIntoAField = [&] {
        for (auto& [field, spy] : edits) {
            if (!spy->isEmpty())
                progress.faults << QStringLiteral("an Alt key typed into a field: \"%1\"").arg(field ? field->text() : QString());
            spy->clear();
        }
    };
    QTabWidget* pages = window->findChild<QTabWidget*>();
    const int page = pages ? pages->currentIndex() : -1;
    // Alt with a letter no control has types nothing into the field with the keyboard: the plain
    // key typed after it is the field's only new character.
    if (start && start->isVisible() && !progress.freeLetterChecked) {
        progress.freeLetterChecked = true;
        QString free;
        for (const QChar candidate : QStringLiteral("qjzxkvy")) {
            if (!letters.count(candidate)) {
                free = candidate;
                break;
            }
        }
        // A digit: a field of numbers takes it too.
        const QString plain = QStringLiteral("7");
        if (pages)
            pages->setCurrentIndex(page);
        start->setFocus(Qt::OtherFocusReason);
        start->deselect();
        QString expected = start->text();
        expected.insert(start->cursorPosition(), plain);
        QSignalSpy typed(start, &QLineEdit::textEdited);
        if (!press(QStringLiteral("alt+%1").arg(free)) || !press(plain))
            progress.faults << QStringLiteral("xdotool failed");
        else if (!QTest::qWaitFor([&] { return !typed.isEmpty(); }, kWaitMs))
            progress.faults << QStringLiteral("the field's key never came");
        else if (start->text() != expected)
            progress.faults << QStringLiteral("Alt+%1 typed into the field: \"%2\", not \"%3\"").arg(free, start->text(), expected);
    }
    // Nor does it choose an entry of a drop-down list that has the keyboard by that letter: the
    // key after it (End, or Home when the last entry is chosen) makes the only change.
    if (QComboBox* list = firstDropDown(window); list && !progress.dropDownChecked) {
        progress.dropDownChecked = true;
        const int current = list->currentIndex();
        const bool toEnd = current != list->count() - 1;
        const int last = toEnd ? list->count() - 1 : 0;
        QString letter;
        for (int i = 0; i < list->count() && letter.isEmpty(); ++i) {
            const QString text = list->itemText(i);
            const QChar initial = text.isEmpty() ? QChar() : text.at(0).toLower();
            if (i != current && i != last && initial >= u'a' && initial <= u'z' && !letters.count(initial))
                letter = initial;
        }
        if (!letter.isEmpty()) {
            if (pages)
                pages->setCurrentIndex(page);
            list->setFocus(Qt::OtherFocusReason);
            QSignalSpy chosen(list, &QComboBox::currentIndexChanged);
            if (!press(QStringLiteral("alt+%1").arg(letter)) || !press(toEnd ? QStringLiteral("End") : QStringLiteral("Home")))
                progress.faults << QStringLiteral("xdotool failed");
            else if (!QTest::qWaitFor([&] { return list->currentIndex() == last; }, kWaitMs))
                progress.faults << QStringLiteral("the drop-down list's key never came");
            else if (chosen.size() != 1)
                progress.faults << QStringLiteral("Alt+%1 chose \"%2\" in a drop-down list")
                                       .arg(letter, chosen.isEmpty() ? QString() : list->itemText(chosen.first().first().toInt()));
        }
    }
    // What those keys typed was the plain key's.
    for (auto& [field, spy] : edits)
        spy->clear();
    for (auto& [letter, reaches] : letters) {
        const auto key = [letter = letter](const Reach& reach) { return QString(letter) + reach.name(); };
        if (std::all_of(reaches.begin(), reaches.end(), [&](auto& reach) { return progress.checked.count(key(*reach)); }))
            continue;
        if (!std::all_of(reaches.begin(), reaches.end(), [](auto& reach) { return usable(*reach); })) {
            for (auto& reach : reaches)
                progress.deferred << QStringLiteral("Alt+%1 for %2").arg(letter).arg(reach->name());
            continue;
        }
        // From where a person starts: the dialog as it was, another tab showing than the one
        // the letter turns to (when the letter's other controls still show then), the keyboard
        // outside the letter's controls.
        if (pages && pages->currentIndex() != page)
            pages->setCurrentIndex(page);
        for (auto& reach : reaches) {
            auto* bar = reach->kind() == Reach::Kind::Tab ? static_cast<QTabBar*>(reach->owner()) : nullptr;
            if (!bar || bar->currentIndex() != reach->tab() || bar->count() < 2)
                continue;
            bar->setCurrentIndex(reach->tab() == 0 ? 1 : 0);
            if (!std::all_of(reaches.begin(), reaches.end(), [](auto& other) { return usable(*other); }))
                bar->setCurrentIndex(reach->tab());
        }
        if (QWidget* from = startOutside(window, reaches))
            from->setFocus(Qt::OtherFocusReason);
        for (auto& reach : reaches)
            reach->watch(reaches.size() > 1);
        std::set<const Reach*> reached;
        bool ended = false;
        for (size_t n = 0; n < reaches.size() && !ended; ++n) {
            if (!press(QStringLiteral("alt+%1").arg(letter))) {
                progress.faults << QStringLiteral("xdotool failed");
                return true;
            }
            const auto more = [&] {
                for (auto& reach : reaches) {
                    if (!reached.count(reach.get()) && reach->reached())
                        return true;
                }
                return false;
            };
            if (!QTest::qWaitFor([&] { return more() || !window->isVisible(); }, kWaitMs))
                break;
            for (auto& reach : reaches) {
                if (reach->reached())
                    reached.insert(reach.get());
            }
            ended = !stillUp(window);
        }
        for (auto& reach : reaches) {
            if (reached.count(reach.get()))
                progress.checked.insert(key(*reach));
        }
        typedIntoAField();
        // Ended by a button the key pressed: the others of the letter are tried when it opens
        // again. Ended by nothing the letter reached is a fault of its own.
        if (ended && !reached.empty())
            return false;
        for (auto& reach : reaches) {
            if (progress.checked.insert(key(*reach)).second)
                progress.faults << QStringLiteral("Alt+%1 does not reach %2").arg(letter).arg(reach->name());
        }
        if (ended) {
            progress.faults << QStringLiteral("Alt+%1 ended the window").arg(letter);
            return true;
        }
    }
    return progress.deferred.isEmpty();
}

// Every state of the window's tabs checked in turn (a letter on a hidden tab shows only on its
// own). False when one of its buttons ended the window.
bool checkWindow(QWidget* window, Progress& progress)
{
    auto* pages = window->findChild<QTabWidget*>();
    const int shown = pages ? pages->currentIndex() : -1;
    if (!checkLetters(window, progress))
        return false;
    for (int i = 0; pages && i < pages->count(); ++i) {
        if (i == shown)
            continue;
        pages->setCurrentIndex(i);
        if (!checkLetters(window, progress))
            return false;
    }
    return true;
}

// The modal window that open() runs, checked from within its loop as it shows, then closed;
// opened again as long as one of its buttons ended it before all its letters were checked.
QStringList checkWhileShown(const std::function<void()>& open)
{
    Progress progress;
    for (int round = 0; round < 20; ++round) {
        const size_t before = progress.checked.size();
        progress.deferred.clear();
        bool checked = false;
        bool whole = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->windowHandle() || !modal->windowHandle()->isExposed())
                return;
            watch.stop();
            const QPointer<QWidget> window(modal);
            whole = checkWindow(modal, progress);
            checked = true;
            if (!window || !window->isVisible())
                return;
            if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                dialog->reject();
            else
                window->close();
        });
        watch.start();
        open();
        if (!checked)
            return progress.faults << QStringLiteral("the window never showed");
        if (whole)
            break;
        // Opened again and nothing more could be checked: what is left cannot be reached.
        if (progress.checked.size() == before) {
            for (const QString& left : std::as_const(progress.deferred))
                progress.faults << left + QStringLiteral(": its control cannot take the keyboard");
            break;
        }
    }
    return progress.faults;
}

} // namespace

class TestDialogKeysX11 : public QObject
{
    Q_OBJECT

    std::unique_ptr<mainframe_test::ShownFrame> m_run;

    CMainFrame* frame() const { return m_run ? m_run->frame.data() : nullptr; }

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        mainframe_test::appWithTabs().AttachToEventLoop();
        // Options runs its dialog as the program runs it.
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        QVERIFY(m_run->created && m_run->exposed);
    }

    void cleanupTestCase() { m_run.reset(); }

    // Each dialog template as its dialog shows it.
    void everyTemplatesLettersReachTheirControls_data()
    {
        QTest::addColumn<int>("index");
        const QList<DialogTemplateEntry>& table = AllDialogTemplates();
        for (int i = 0; i < table.size(); ++i)
            QTest::newRow(qPrintable(QString::number(table[i].id))) << i;
    }
    void everyTemplatesLettersReachTheirControls()
    {
        QFETCH(int, index);
        const DialogTemplateEntry& entry = AllDialogTemplates().at(index);
        const QStringList faults = checkWhileShown([&] {
            QDialog dialog(frame());
            entry.setup(&dialog);
            dialog.exec();
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    // The dialogs built in code, each opened as the program opens it.
    void everyBuiltDialogsLettersReachTheirControls_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char* name : {"Add Favorite", "Organize Favorites", "Properties", "Login", "Client certificate",
                                 "Internet Options", "Customize", "a message with Try Again and Continue"})
            QTest::newRow(name) << QString::fromLatin1(name);
        static const char* const pages[] = {"General", "Tabs", "Keyboard", "Mouse", "Search Engines", "Video Sites",
                                            "Themes and Skins", "Cloaking Device", "Download Manager", "Safety Filter",
                                            "Updates"};
        for (int i = 0; i < 11; ++i)
            QTest::addRow("Options, %s", pages[i]) << QStringLiteral("Options %1").arg(i);
        // The pages whose controls show only with their switch on.
        QTest::newRow("Options, Cloaking Device, enabled") << QStringLiteral("Options 7 on");
        QTest::newRow("Options, Download Manager, in use") << QStringLiteral("Options 8 on");
    }
    void everyBuiltDialogsLettersReachTheirControls()
    {
        QFETCH(QString, dialog);
        CMainFrame* owner = frame();
        QVERIFY(owner);
        const QString folder = orvtest::TestEnvironment::instance()->appDataFolder();
        const QString file = folder + QStringLiteral("/shown.url");
        QFile shown(file);
        QVERIFY(shown.open(QIODevice::WriteOnly) && shown.write("[InternetShortcut]\r\nURL=http://127.0.0.1/\r\n") > 0);
        shown.close();
        const std::map<QString, std::function<void()>> openers{
            {QStringLiteral("Add Favorite"),
             [&] { CDlgAddFavorite(QStringLiteral("A page"), QStringLiteral("http://127.0.0.1/"), owner).DoModal(); }},
            {QStringLiteral("Organize Favorites"), [&] { CDlgOrganizeFavorites(folder, owner).DoModal(); }},
            {QStringLiteral("Properties"), [&] { CFileProperties(file, owner).DoModal(); }},
            {QStringLiteral("Login"), [&] { CLoginDlg(owner).DoModal(); }},
            {QStringLiteral("Client certificate"), [&] { CClientCertDlg(owner).DoModal(); }},
            {QStringLiteral("Internet Options"),
             [&] { CInternetOptionsDlg(QStringLiteral("http://127.0.0.1/"), owner).DoModal(); }},
            {QStringLiteral("Customize"), [&] { owner->SendMessage(WM_COMMAND, WPARAM(ID_CUSTOMIZE)); }},
            {QStringLiteral("a message with Try Again and Continue"),
             [] { AfxMessageBox(QStringLiteral("The transfer failed."), MB_CANCELTRYCONTINUE); }},
        };
        std::function<void()> open;
        const FrameSettings kept = g_Settings;
        const auto restore = qScopeGuard([&] { g_Settings = kept; });
        if (dialog.startsWith(QLatin1String("Options "))) {
            const int page = dialog.mid(8, 2).trimmed().toInt();
            const bool on = dialog.endsWith(QLatin1String(" on"));
            open = [owner, page, on] {
                // As the user left them the last time, each time the dialog opens.
                if (on && page == 7)
                    g_Settings.CloakingDeviceEnable = 1;
                if (on && page == 8) {
                    g_Settings.DownloadsUseDM = 1;
                    g_Settings.DownloadsStart = 1;
                    g_Settings.DownloadsAskForFolder = 0;
                    g_Settings.UseSpeedLimit = 1;
                }
                owner->ShowOptionsDialog(page);
            };
        } else
            open = openers.at(dialog);
        const QStringList faults = checkWhileShown(open);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    // The main window's fields follow the same rule: in the address box Alt+D, its own key,
    // still selects the address, and Alt with a letter nothing has types nothing.
    void addressBoxTakesNoAltLetter()
    {
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QLineEdit* edit = box->lineEdit();
        QVERIFY(orvtest::clickOnScreen(edit));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(frame()) && edit->hasFocus(), kWaitMs);
        QVERIFY(questionkeys::typeWhileRunning(questionkeys::typing(QStringLiteral("example"), 20)));
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QStringLiteral("example"), kWaitMs);
        QVERIFY(press(QStringLiteral("End")));
        QTRY_VERIFY_WITH_TIMEOUT(!edit->hasSelectedText(), kWaitMs);
        QVERIFY(press(QStringLiteral("alt+d")));
        QTRY_COMPARE_WITH_TIMEOUT(edit->selectedText(), QStringLiteral("example"), kWaitMs);
        QVERIFY(press(QStringLiteral("End")) && press(QStringLiteral("alt+q")) && press(QStringLiteral("7")));
        QTRY_VERIFY_WITH_TIMEOUT(edit->text() != QLatin1String("example"), kWaitMs);
        QCOMPARE(edit->text(), QStringLiteral("example7"));
    }

    // In Options, a key field reached by its letter takes Ctrl+Tab as its key and the page stays;
    // a plain Tab leaves the field, and Ctrl+Tab then turns the page. The shortcut field's key is
    // given to a command with Assign.
    void keyFieldsTakeCtrlTab_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("letter"); // of the field's label
        QTest::addColumn<QString>("shown");
        QTest::newRow("Keyboard, shortcut field") << 2 << QStringLiteral("p") << QStringLiteral("Ctrl+Tab");
        QTest::newRow("Mouse, holding-key field") << 3 << QStringLiteral("h") << QStringLiteral("Ctrl");
    }
    void keyFieldsTakeCtrlTab()
    {
        QFETCH(int, page);
        QFETCH(QString, letter);
        QFETCH(QString, shown);
        CMainFrame* owner = frame();
        QVERIFY(owner);
        orv::toolkit::ShortcutManager* shortcuts = owner->GetCommandBars()->shortcuts();
        QVERIFY(shortcuts);
        QString captured;
        int pageAfterKey = -1;
        int pageAfterTab = -1;
        UINT command = 0;
        bool checked = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<COptionsDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                return;
            watch.stop();
            const auto finish = qScopeGuard([&] {
                checked = true;
                dialog->reject();
            });
            if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog && orvtest::hasKeyboard(dialog); }, kWaitMs))
                return;
            auto* field = dialog->Pages().at(page)->findChild<orv::toolkit::KeyCaptureEdit*>();
            if (!field)
                return;
            // The command to give the key chosen first, with a click, as a person does.
            auto* keyboard = dynamic_cast<CPageKeyboard*>(dialog->Pages().at(page));
            if (keyboard) {
                QListWidget* commands = keyboard->CommandList();
                if (commands->count() == 0
                    || !orvtest::clickOnScreen(commands->viewport(), commands->visualItemRect(commands->item(0)).center())
                    || !QTest::qWaitFor([&] { return !commands->selectedItems().isEmpty(); }, kWaitMs))
                    return;
                command = commands->selectedItems().first()->data(Qt::UserRole).toUInt();
            }
            if (!press(QStringLiteral("alt+%1").arg(letter)) || !QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs)
                || !press(QStringLiteral("ctrl+Tab")))
                return;
            (void)QTest::qWaitFor([&] { return field->text() == shown || dialog->SelectedPage() != page; }, kWaitMs);
            captured = field->text();
            pageAfterKey = dialog->SelectedPage();
            if (pageAfterKey != page)
                return;
            if (keyboard) {
                auto* assign = qobject_cast<QAbstractButton*>(keyboard->GetDlgItem(CPageKeyboard::kAssignId));
                if (!assign || !orvtest::clickOnScreen(assign)
                    || !QTest::qWaitFor([&] { return !shortcuts->keysFor(int(command)).isEmpty()
                                                     && field->text().isEmpty(); }, kWaitMs))
                    return;
            }
            // Back into the field with a click; a plain Tab leaves it, and Ctrl+Tab turns the page.
            if (!orvtest::clickOnScreen(field) || !QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs)
                || !press(QStringLiteral("Tab")) || !QTest::qWaitFor([&] { return !field->hasFocus(); }, kWaitMs)
                || !press(QStringLiteral("ctrl+Tab")))
                return;
            (void)QTest::qWaitFor([&] { return dialog->SelectedPage() != page; }, kWaitMs);
            pageAfterTab = dialog->SelectedPage();
        });
        watch.start();
        owner->ShowOptionsDialog(page);
        QVERIFY(checked);
        QCOMPARE(captured, shown);
        QCOMPARE(pageAfterKey, page);
        if (page == 2)
            QVERIFY(shortcuts->keysFor(int(command)).contains(QKeySequence(QStringLiteral("Ctrl+Tab"))));
        QCOMPARE(pageAfterTab, page + 1);
    }
};

ORV_TEST_MAIN_X11(TestDialogKeysX11)
#include "tst_dialogkeys_x11.moc"
