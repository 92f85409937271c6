/*
 * Reduces a suggested name to its last path component and cuts it to a byte limit in the
 * file-system encoding while keeping a short extension. safePathComponent then applies the
 * remaining rules.
 */
#include "SuggestedFileName.h"

#include "PathNames.h"

#include <QFile>

namespace orv::os {

namespace {

constexpr int kMaxExtensionBytes = 32;

int encodedSize(const QString& text)
{
    return int(QFile::encodeName(text).size());
}

// The longest start of text that fits the budget, never splitting a surrogate pair.
QString fittingStart(const QString& text, int budget)
{
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A high surrogate with its low half is measured as one unit, so the pair is kept or
        // dropped together; a lone one at the end counts alone.
        const qsizetype width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int bytes = encodedSize(text.mid(end, width));
        if (used + bytes > budget)
            break;
        used += bytes;
        end += width;
    }
    return text.left(end);
}

} // namespace

QString cutFileNameKeepingExtension(const QString& name, int maxBytes)
{
    if (encodedSize(name) <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    QString extension;
    // A dot at position 0, as in ".profile", starts no extension.
    if (dot > 0) {
        extension = name.mid(dot);
        // An over-long extension or one with a space, as in "report. final draft", is no
        // extension, and the whole name is cut from its end.
        if (encodedSize(extension) > kMaxExtensionBytes || extension.contains(u' '))
            extension.clear();
    }
    const QString stem = extension.isEmpty() ? name : name.left(dot);
    return fittingStart(stem, maxBytes - encodedSize(extension)) + extension;
}

QString safeSuggestedFileName(const QString& suggested)
{
    QString last = suggested;
    const qsizetype cut = qMax(last.lastIndexOf(u'/'), last.lastIndexOf(u'\\'));
    if (cut >= 0)
        last = last.mid(cut + 1);
    last.remove(u'"');
    last = last.trimmed();
    // Cut before the other rules: they never make a name longer.
    return safePathComponent(cutFileNameKeepingExtension(last, kMaxNameBytes));
}

} // namespace orv::os
