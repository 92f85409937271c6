#include "KeyCaptureEdit.h"

#include <QKeyEvent>

namespace orv::toolkit {

namespace {
constexpr Qt::KeyboardModifiers kCaptured =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The modifier a modifier key stands for; the event's own state does not yet hold it on every
// platform when the key itself goes down.
Qt::KeyboardModifiers modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return {};
    }
}
} // namespace

QString modifiersText(Qt::KeyboardModifiers modifiers)
{
    modifiers &= kCaptured;
    if (!modifiers)
        return QString();
    // Qt names the modifiers only as part of a key's text: take them from a chord with a
    // plain letter and drop the letter.
    QString text = QKeySequence(QKeyCombination(modifiers, Qt::Key_A)).toString(QKeySequence::NativeText);
    if (text.endsWith(QLatin1String("+A")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('A')))
        text.chop(1);
    return text;
}

KeyCaptureEdit::KeyCaptureEdit(QWidget* parent) : QLineEdit(parent)
{
    // Text never comes in by pasting, dropping or an input method: only keys are shown.
    setReadOnly(true);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void KeyCaptureEdit::setMode(Mode mode)
{
    m_mode = mode;
    clearCapture();
}

bool KeyCaptureEdit::hasCapture() const
{
    return m_mode == Mode::Chord ? !m_keys.isEmpty() : bool(m_modifiers);
}

void KeyCaptureEdit::clearCapture()
{
    m_keys = QKeySequence();
    m_modifiers = {};
    showText(QString());
}

void KeyCaptureEdit::showText(const QString& text)
{
    setText(text);
    emit captureChanged();
}

bool KeyCaptureEdit::event(QEvent* event)
{
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    const auto* pressed = key ? static_cast<QKeyEvent*>(event) : nullptr;
    // Every key comes here, before the window's shortcuts and the buttons' mnemonics: Alt+A is
    // a key to capture, not a press of "&Assign". Only a plain Tab or Shift+Tab leaves.
    if (pressed && !leavesTheField(pressed)) {
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // Ctrl+Tab and the like: the widget's own handling would move the focus or drop them.
        if (pressed->key() == Qt::Key_Tab || pressed->key() == Qt::Key_Backtab) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QLineEdit::event(event);
}

bool KeyCaptureEdit::leavesTheField(const QKeyEvent* key)
{
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    return tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void KeyCaptureEdit::focusOutEvent(QFocusEvent* event)
{
    // A chord begun with a modifier and never finished is no key: "Ctrl+" does not stay.
    if (m_mode == Mode::Chord && m_keys.isEmpty() && m_modifiers) {
        m_modifiers = {};
        showText(QString());
    }
    QLineEdit::focusOutEvent(event);
}

void KeyCaptureEdit::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    Qt::KeyboardModifiers held = (event->modifiers() | modifierOfKey(key)) & kCaptured;
    // The X server names Shift+Tab "Backtab"; the chord is kept as the keys the user pressed.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        held |= Qt::ShiftModifier;
    }
    if (m_mode == Mode::ModifiersOnly) {
        m_modifiers = held;
        showText(modifiersText(held));
        return;
    }
    if (key == Qt::Key_unknown || key == 0)
        return;
    if (modifierOfKey(key)) {
        // Only modifiers so far: show them, capture nothing yet.
        m_keys = QKeySequence();
        m_modifiers = held;
        showText(held ? modifiersText(held) + QLatin1Char('+') : QString());
        return;
    }
    if (key == Qt::Key_Backspace && !held) {
        clearCapture();
        return;
    }
    m_modifiers = held & ~Qt::KeypadModifier;
    m_keys = QKeySequence(QKeyCombination(m_modifiers, Qt::Key(key)));
    showText(m_keys.toString(QKeySequence::NativeText));
}

void KeyCaptureEdit::keyReleaseEvent(QKeyEvent* event)
{
    // Letting go of the modifiers before a key came clears the half-typed chord.
    if (m_mode == Mode::Chord && m_keys.isEmpty() && modifierOfKey(event->key())) {
        m_modifiers = {};
        showText(QString());
        return;
    }
    event->accept();
}

} // namespace orv::toolkit
