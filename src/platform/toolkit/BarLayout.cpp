/*
 * Turns a window's command-bar layout into versioned QDataStream bytes and back, and merges three
 * such records. encodeBarLayout writes a header, each bar's id, title and visibility, the frame
 * state, every bar's customisation bytes, three options, then every bar's order bytes.
 * parseBarLayout reads the same sequence; it keeps customisation and order as raw slices, whose
 * extent it finds by walking them with skipCustomisation and skipOrder. The customisation walk
 * parses embedded controls through readControl, which with writeControl recurses through popup
 * bars. mergeBarLayout keeps this window's changes and takes the stored values for everything
 * else.
 */
#include "BarLayout.h"

#include "CommandBar.h"
#include "Control.h"

#include <QDataStream>
#include <QIODevice>

namespace orv::toolkit {

namespace {

// Popups nest no deeper than this in a saved layout.
constexpr int MaxSavedDepth = 8;

// Encode and parse both pin the same stream version, so the byte format does not follow the
// default of the Qt build.
QDataStream& prepared(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_6_4);
    return stream;
}

// The bytes the stream read since `from`.
QByteArray readSince(const QByteArray& layout, const QDataStream& in, qint64 from)
{
    // Positions index straight into `layout` because parseBarLayout's stream reads that array, so
    // each caller must record the position before walking a section.
    return layout.mid(from, in.device()->pos() - from);
}

// Reads past one bar's customisation; the stream fails on damage.
void skipCustomisation(QDataStream& in)
{
    qint32 changedCount = 0;
    in >> changedCount;
    // A count outside 0..100000 marks the stream corrupt, and the loop then reads nothing because
    // it runs only while the status is Ok.
    if (changedCount < 0 || changedCount > 100000)
        in.setStatus(QDataStream::ReadCorruptData);
    for (qint32 c = 0; c < changedCount && in.status() == QDataStream::Ok; ++c) {
        qint32 id = 0, occurrence = 0;
        bool hidden = false;
        in >> id >> occurrence >> hidden;
    }
    qint32 addedCount = 0;
    in >> addedCount;
    if (addedCount < 0 || addedCount > 10000)
        in.setStatus(QDataStream::ReadCorruptData);
    for (qint32 a = 0; a < addedCount && in.status() == QDataStream::Ok; ++a) {
        qint32 position = 0;
        in >> position;
        // Each added control is parsed in full, nested popups included, only to move the stream
        // past it. A null result for an unknown class is harmless to delete.
        delete readControl(in, 0);
    }
}

void skipOrder(QDataStream& in)
{
    qint32 count = 0;
    in >> count;
    if (count < 0 || count > 100000)
        in.setStatus(QDataStream::ReadCorruptData);
    for (qint32 c = 0; c < count && in.status() == QDataStream::Ok; ++c) {
        qint32 id = 0, occurrence = 0;
        in >> id >> occurrence;
    }
}

} // namespace

void writeControl(QDataStream& out, const Control* control)
{
    // The field order here must match readControl's read order exactly. The last flag is true only
    // when the hide flags include HideCustomize.
    out << control->className() << qint32(control->type()) << qint32(control->id()) << control->caption()
        << control->tooltip() << control->description() << control->parameter() << qint32(control->style())
        << qint32(control->flags()) << qint32(control->width()) << qint32(control->iconId()) << control->beginGroup()
        << control->isUserChanged() << bool(control->hideFlags() & HideCustomize);
    // Temporary entries are left out, and the count written is the number kept, so readControl
    // reads exactly that many children.
    QList<const Control*> entries;
    if (const CommandBar* popup = control->popupBar()) {
        for (const Control* entry : popup->controls()) {
            if (!entry->isTemporary())
                entries.append(entry);
        }
    }
    out << qint32(entries.size());
    for (const Control* entry : std::as_const(entries))
        writeControl(out, entry);
}

Control* readControl(QDataStream& in, int depth)
{
    QString className, caption, tooltip, description, parameter;
    qint32 type = 0, id = 0, style = 0, flags = 0, width = 0, iconId = 0, count = 0;
    bool beginGroup = false, changed = false, hidden = false;
    in >> className >> type >> id >> caption >> tooltip >> description >> parameter >> style >> flags >> width
        >> iconId >> beginGroup >> changed >> hidden >> count;
    // All fields are read before any check. A control reached at depth 9 (nine levels below the
    // top call) fails the stream like damaged data.
    if (in.status() != QDataStream::Ok || type < 0 || type > qint32(ControlType::Custom) || count < 0
        || count > 10000 || depth > MaxSavedDepth) {
        in.setStatus(QDataStream::ReadCorruptData);
        return nullptr;
    }
    Control* control = Control::createByClass(className, ControlType(type), id);
    // A created control whose type differs from the stored type is dropped like an unknown class.
    // Its children are still read below, so the stream stays aligned.
    if (control && control->type() != ControlType(type)) {
        delete control;
        control = nullptr;
    }
    if (control) {
        control->setCaption(caption);
        control->setTooltip(tooltip);
        control->setDescription(description);
        control->setParameter(parameter);
        control->setStyle(style);
        control->setFlags(flags);
        control->setWidth(width);
        control->setIconId(iconId);
        control->setBeginGroup(beginGroup);
        // The stored hidden flag is applied only to a control the user changed.
        if (changed)
            control->setUserHidden(hidden);
    }
    for (qint32 i = 0; i < count; ++i) {
        Control* entry = readControl(in, depth + 1);
        // A damaged child fails its parent too: both are freed and null is returned, with the
        // stream left failed for callers to check.
        if (in.status() != QDataStream::Ok) {
            delete entry;
            delete control;
            return nullptr;
        }
        // Children read under a control that could not be made, or that has no popup bar, are
        // discarded.
        if (entry && control && control->popupBar())
            control->popupBar()->insertControl(entry);
        else
            delete entry;
    }
    return control;
}
QByteArray encodeBarLayout(const BarLayoutRecord& record)
{
    QByteArray layout;
    QDataStream out(&layout, QIODevice::WriteOnly);
    prepared(out) << BarLayoutMagic << BarLayoutVersion << qint32(record.bars.size());
    for (const BarLayoutRecord::Bar& bar : record.bars)
        out << bar.id << bar.title << bar.visible;
    // Customisation and order are written raw, without length prefixes, so parse can find their
    // ends only by walking their structure.
    out << record.frameState;
    for (const BarLayoutRecord::Bar& bar : record.bars)
        out.writeRawData(bar.customisation.constData(), int(bar.customisation.size()));
    out << record.screenTips << record.largeIcons << record.statusBarShown;
    for (const BarLayoutRecord::Bar& bar : record.bars)
        out.writeRawData(bar.order.constData(), int(bar.order.size()));
    return layout;
}

std::optional<BarLayoutRecord> parseBarLayout(const QByteArray& layout)
{
    QDataStream in(layout);
    prepared(in);
    quint32 magic = 0;
    qint32 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    // Any other magic or version, a failed read, or more than 1000 bars rejects the whole layout;
    // older versions are not converted.
    if (in.status() != QDataStream::Ok || magic != BarLayoutMagic || version != BarLayoutVersion || count < 0
        || count > 1000)
        return std::nullopt;
    BarLayoutRecord record;
    // If a bar fails partway, the loop stops and later reads do nothing, and the final status
    // check throws the record away.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        BarLayoutRecord::Bar bar;
        in >> bar.id >> bar.title >> bar.visible;
        record.bars.append(bar);
    }
    in >> record.frameState;
    for (BarLayoutRecord::Bar& bar : record.bars) {
        const qint64 from = in.device()->pos();
        skipCustomisation(in);
        bar.customisation = readSince(layout, in, from);
    }
    in >> record.screenTips >> record.largeIcons >> record.statusBarShown;
    for (BarLayoutRecord::Bar& bar : record.bars) {
        const qint64 from = in.device()->pos();
        skipOrder(in);
        bar.order = readSince(layout, in, from);
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return record;
}

// Example: a bar base showed and this window still shows takes the stored visibility, so a hide
// made by another window survives; a bar this window hid stays hidden whatever theirs says.
BarLayoutRecord mergeBarLayout(const BarLayoutRecord& base, const BarLayoutRecord& mine, const BarLayoutRecord& theirs)
{
    // Bars match on both id and title. A bar absent from base or from theirs keeps this window's
    // values unchanged.
    const auto find = [](const QList<BarLayoutRecord::Bar>& bars, const BarLayoutRecord::Bar& bar) {
        for (const BarLayoutRecord::Bar& candidate : bars) {
            if (candidate.id == bar.id && candidate.title == bar.title)
                return &candidate;
        }
        return static_cast<const BarLayoutRecord::Bar*>(nullptr);
    };
    // The bar list and its order are always this window's; bars found only in theirs are dropped.
    BarLayoutRecord merged = mine;
    for (BarLayoutRecord::Bar& bar : merged.bars) {
        const BarLayoutRecord::Bar* was = find(base.bars, bar);
        const BarLayoutRecord::Bar* stored = find(theirs.bars, bar);
        if (!was || !stored)
            continue;
        if (was->visible == bar.visible)
            bar.visible = stored->visible;
        if (was->customisation == bar.customisation)
            bar.customisation = stored->customisation;
        if (was->order == bar.order)
            bar.order = stored->order;
    }
    // The frame state is compared as whole bytes, so any change to the dock layout keeps this
    // window's copy.
    if (base.frameState == mine.frameState)
        merged.frameState = theirs.frameState;
    if (base.screenTips == mine.screenTips)
        merged.screenTips = theirs.screenTips;
    if (base.largeIcons == mine.largeIcons)
        merged.largeIcons = theirs.largeIcons;
    if (base.statusBarShown == mine.statusBarShown)
        merged.statusBarShown = theirs.statusBarShown;
    return merged;
}

} // namespace orv::toolkit
