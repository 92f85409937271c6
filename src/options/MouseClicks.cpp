#include "MouseClicks.h"

#include "MouseGesture.h"

#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/os/SharedList.h"

#include <QGuiApplication>
#include <QHash>
#include <QtEndian>

#include <algorithm>

namespace {
constexpr UINT kLeftButtonDown = 513;
const QString kSection = QStringLiteral("MouseManager");
const QString kEntry = QStringLiteral("State");

QHash<UINT, QString> g_StringCache;

// The table as this copy last read it from the store or wrote it there.
QList<MOUSECLICKS>& storedRows()
{
    static QList<MOUSECLICKS> rows;
    return rows;
}

// A row is the click or gesture it answers; its command is what the user changes.
std::pair<quint64, int> rowKey(const MOUSECLICKS& row)
{
    return {(quint64(row.nEvent) << 32) | quint32(row.nArea), int(row.accel.fVirt)};
}

void putRow(QByteArray& out, const MOUSECLICKS& row)
{
    char bytes[kMouseClickRowSize] = {};
    qToLittleEndian<quint32>(row.nEvent, bytes);
    qToLittleEndian<qint32>(row.nArea, bytes + 4);
    bytes[8] = char(row.accel.fVirt);
    qToLittleEndian<quint16>(row.accel.key, bytes + 10);
    qToLittleEndian<quint16>(row.accel.cmd, bytes + 12);
    out.append(bytes, kMouseClickRowSize);
}

MOUSECLICKS takeRow(const char* bytes)
{
    MOUSECLICKS row;
    row.nEvent = qFromLittleEndian<quint32>(bytes);
    row.nArea = qFromLittleEndian<qint32>(bytes + 4);
    row.accel.fVirt = BYTE(bytes[8]);
    row.accel.key = qFromLittleEndian<quint16>(bytes + 10);
    row.accel.cmd = qFromLittleEndian<quint16>(bytes + 12);
    return row;
}

// The directions of a gesture event.
GestureCodes directionsOf(UINT event)
{
    switch (event) {
    case 520: return {kGestureLeft};
    case 521: return {kGestureRight};
    case 522: return {kGestureLeft, kGestureRight};
    case 523: return {kGestureRight, kGestureLeft};
    case 524: return {kGestureUp};
    case 525: return {kGestureDown};
    case 526: return {kGestureUp, kGestureDown};
    case 527: return {kGestureDown, kGestureUp};
    case 528: return {kGestureUp, kGestureRight, kGestureDown};
    case 529: return {kGestureDown, kGestureRight, kGestureUp};
    default: return {};
    }
}
} // namespace

QList<MOUSECLICKS> g_MouseClicks;

QByteArray SerializeMouseClicks(const QList<MOUSECLICKS>& rows)
{
    QByteArray out;
    const quint32 count = quint32(rows.size());
    char head[6] = {};
    if (count < 0xFFFF) {
        qToLittleEndian<quint16>(quint16(count), head);
        out.append(head, 2);
    } else {
        qToLittleEndian<quint16>(0xFFFF, head);
        qToLittleEndian<quint32>(count, head + 2);
        out.append(head, 6);
    }
    out.reserve(out.size() + rows.size() * kMouseClickRowSize);
    for (const MOUSECLICKS& row : rows)
        putRow(out, row);
    return out;
}

std::optional<QList<MOUSECLICKS>> DeserializeMouseClicks(const QByteArray& data, bool* whole)
{
    *whole = false;
    if (data.size() < 2)
        return std::nullopt;
    qsizetype offset = 2;
    quint64 count = qFromLittleEndian<quint16>(data.constData());
    if (count == 0xFFFF) {
        if (data.size() < 6)
            return std::nullopt;
        count = qFromLittleEndian<quint32>(data.constData() + 2);
        offset = 6;
    }
    // A value that ends early keeps the whole rows before the damage; the rows it lacks are not
    // made up as empty ones, which the close would store back.
    const quint64 present = quint64(data.size() - offset) / kMouseClickRowSize;
    const quint64 read = std::min(count, present);
    QList<MOUSECLICKS> rows;
    rows.reserve(qsizetype(read));
    for (quint64 i = 0; i < read; ++i)
        rows.append(takeRow(data.constData() + offset + qsizetype(i) * kMouseClickRowSize));
    *whole = read == count;
    return rows;
}

BOOL LoadMouseClicks()
{
    CWinApp* app = AfxGetApp();
    QByteArray data;
    if (!app || !app->GetProfileBinary(kSection, kEntry, &data))
        return FALSE;
    bool whole = false;
    std::optional<QList<MOUSECLICKS>> rows = DeserializeMouseClicks(data, &whole);
    if (rows) {
        g_MouseClicks = std::move(*rows);
        storedRows() = g_MouseClicks;
    }
    return whole ? TRUE : FALSE;
}

bool SaveMouseClicks()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    const orv::os::SharedListLock lock(app->GetAppProfile().GetAppKeyPath() + u'\\' + kSection + u'\\' + kEntry);
    // The table as the store holds it now. Without one that reads whole (none, or a damaged
    // value), this copy's table is written as it is.
    QByteArray stored;
    const bool present = app->GetProfileBinary(kSection, kEntry, &stored);
    bool whole = false;
    const std::optional<QList<MOUSECLICKS>> read =
        present ? DeserializeMouseClicks(stored, &whole) : std::optional<QList<MOUSECLICKS>>();
    const QList<MOUSECLICKS>& theirs = read && whole ? *read : storedRows();
    const QByteArray data =
        SerializeMouseClicks(orv::os::mergeListChange(storedRows(), g_MouseClicks, theirs, rowKey));
    if ((!present || data != stored) && !app->WriteProfileBinary(kSection, kEntry, data))
        return false;
    storedRows() = g_MouseClicks;
    return true;
}

void AddMouseClick(const ACCEL& accel)
{
    MOUSECLICKS row;
    row.nEvent = kLeftButtonDown;
    row.nArea = kMouseAreaTab;
    row.accel = accel;
    g_MouseClicks.append(row);
}

BOOL AppendMouseClick(const MOUSECLICKS& row)
{
    if (row.accel.fVirt & ~(kMouseShift | kMouseControl | kMouseAlt))
        return FALSE;
    g_MouseClicks.append(row);
    return TRUE;
}

BYTE MouseModifierFlags(Qt::KeyboardModifiers modifiers)
{
    BYTE flags = 0;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= kMouseAlt;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= kMouseControl;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= kMouseShift;
    return flags;
}

int FindMouseCommand(int area, UINT event, std::optional<BYTE> modifiers)
{
    // A click lookup: the gesture events share numbers with other mouse messages (522 is also
    // the wheel), so a gesture row never answers it.
    if (event >= kFirstGestureEvent)
        return -1;
    const BYTE flags = modifiers ? *modifiers : MouseModifierFlags(QGuiApplication::keyboardModifiers());
    for (const MOUSECLICKS& row : g_MouseClicks) {
        // The held keys are only ever Shift, Control and Alt: a row with the Windows key never
        // matches.
        if (row.accel.fVirt & ~(kMouseShift | kMouseControl | kMouseAlt))
            continue;
        if (row.nArea == area && row.nEvent == event && row.accel.fVirt == flags)
            return int(row.accel.cmd);
    }
    return -1;
}

void BuildMouseGestures(QWidget* frame, CMouseGesture& gesture)
{
    gesture.RemoveAllGestures();
    gesture.Attach(frame);
    gesture.AddGesture({kGestureRightButton, kGestureShift, kGestureUp});
    UINT id = 2;
    for (const MOUSECLICKS& row : g_MouseClicks) {
        if (row.nEvent < kFirstGestureEvent)
            continue;
        GestureCodes codes{kGestureLeftButton};
        // The held keys in the recogniser's order. A set the recogniser cannot record (Alt
        // with another key, the Windows key) defines nothing, rather than the plain gesture.
        bool representable = true;
        switch (row.accel.fVirt) {
        case 0:
            break;
        case kMouseShift:
            codes.append(kGestureShift);
            break;
        case kMouseControl:
            codes.append(kGestureControl);
            break;
        case kMouseShift | kMouseControl:
            codes.append({kGestureShift, kGestureControl});
            break;
        case kMouseAlt:
            codes.append(kGestureAlt);
            break;
        default:
            representable = false;
            break;
        }
        codes.append(directionsOf(row.nEvent));
        if (representable)
            gesture.AddGesture(id, codes);
        ++id; // one id per gesture row, whatever the recogniser answered
    }
}

int GestureCommand(UINT id)
{
    UINT count = 2;
    for (const MOUSECLICKS& row : g_MouseClicks) {
        if (row.nEvent < kFirstGestureEvent)
            continue;
        if (count == id)
            return int(row.accel.cmd);
        ++count;
    }
    return -1;
}

int GestureArea(UINT id)
{
    UINT count = 2;
    for (const MOUSECLICKS& row : g_MouseClicks) {
        if (row.nEvent < kFirstGestureEvent)
            continue;
        if (count == id)
            return row.nArea;
        ++count;
    }
    return -1;
}

bool HasGestureIn(int area)
{
    return std::any_of(g_MouseClicks.cbegin(), g_MouseClicks.cend(),
                       [area](const MOUSECLICKS& row) { return row.nEvent >= kFirstGestureEvent && row.nArea == area; });
}

QString LoadCachedString(UINT id)
{
    const auto it = g_StringCache.constFind(id);
    if (it != g_StringCache.constEnd())
        return it.value();
    QString text;
    LoadResString(text, id);
    g_StringCache.insert(id, text);
    return text;
}
