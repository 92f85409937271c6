#pragma once

#include <QKeySequence>
#include <QLineEdit>

namespace orv::toolkit {

// The key-capture control: an edit that shows the key pressed in it instead of taking text.
// In chord mode it keeps one key with the modifiers held (Backspace alone clears it); in
// modifiers-only mode it keeps only which of Shift, Control, Alt and the Windows key were held
// when a key went down, never a key code. It takes every key, Ctrl+Tab and the mnemonics of the
// window included; only a plain Tab or Shift+Tab moves the focus on.
class KeyCaptureEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class Mode { Chord, ModifiersOnly };

    explicit KeyCaptureEdit(QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // The captured chord (chord mode); empty when none.
    QKeySequence keys() const { return m_keys; }
    // The captured modifiers (either mode).
    Qt::KeyboardModifiers capturedModifiers() const { return m_modifiers; }
    // True when something was captured: a key in chord mode, at least one modifier otherwise.
    bool hasCapture() const;
    void clearCapture();

signals:
    void captureChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static bool leavesTheField(const QKeyEvent* key);
    void showText(const QString& text);

    Mode m_mode = Mode::Chord;
    QKeySequence m_keys;
    Qt::KeyboardModifiers m_modifiers;
};

// The names of the modifier keys joined with "+" as the shortcut texts show them
// ("Ctrl+Shift"); empty for none.
QString modifiersText(Qt::KeyboardModifiers modifiers);

} // namespace orv::toolkit
