#include "SystemKeys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace orv::framework {

namespace {
// Told by the meta-object alone: the caller's filter also sees the web engine's objects.
template <class Field>
Field* fieldOf(QObject* target)
{
    return static_cast<Field*>(Field::staticMetaObject.cast(target));
}

bool takesCharacters(QObject* target)
{
    if (auto* line = fieldOf<QLineEdit>(target))
        return !line->isReadOnly();
    if (auto* text = fieldOf<QTextEdit>(target))
        return !text->isReadOnly();
    if (auto* plain = fieldOf<QPlainTextEdit>(target))
        return !plain->isReadOnly();
    if (auto* spin = fieldOf<QAbstractSpinBox>(target))
        return !spin->isReadOnly();
    // A drop-down list types into its field, or chooses the next entry that begins with the letter.
    return fieldOf<QComboBox>(target) != nullptr;
}
} // namespace

bool SendAltKeyWithoutText(QObject* target, QKeyEvent* key)
{
    const Qt::KeyboardModifiers held = key->modifiers();
    if (key->type() != QEvent::KeyPress || !held.testFlag(Qt::AltModifier) || held.testFlag(Qt::ControlModifier)
        || held.testFlag(Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || !takesCharacters(target))
        return false;
    QKeyEvent bare(QEvent::KeyPress, key->key(), held, key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count(), key->device());
    bare.setTimestamp(key->timestamp());
    QCoreApplication::sendEvent(target, &bare);
    // Handed on whole (to the parents too, when the control left it): the original stops here.
    key->accept();
    return true;
}

} // namespace orv::framework
