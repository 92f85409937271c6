#pragma once

// The stored layout of a window's command bars as a record of its parts. Several windows of the
// program (copies on one profile) keep one layout: each writes the parts it changed, so that a
// bar one window hid or customised is not shown again by another window's close.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QDataStream;

namespace orv::toolkit {

class Control;

inline constexpr quint32 BarLayoutMagic = 0x4f424152; // "OBAR"
// 1: bars and the frame's dock layout; 2: and the user's customisation; 3: and whether the
// frame's status bar shows; 4: and the order of each bar's own controls.
inline constexpr qint32 BarLayoutVersion = 4;

// A control the user added, with what its popup holds.
void writeControl(QDataStream& out, const Control* control);
// Null (with the stream read past it) for a class no longer known; fails the stream on damage.
Control* readControl(QDataStream& in, int depth);

struct BarLayoutRecord
{
    struct Bar
    {
        qint32 id = 0;
        QString title;
        bool visible = true;
        QByteArray customisation; // the controls hidden, shown and added, as stored
        QByteArray order;         // the order of the bar's own controls, as stored
        bool operator==(const Bar&) const = default;
    };
    QList<Bar> bars;
    QByteArray frameState;
    bool screenTips = true;
    bool largeIcons = false;
    bool statusBarShown = true;
    bool operator==(const BarLayoutRecord&) const = default;
};

QByteArray encodeBarLayout(const BarLayoutRecord& record);
// The record of a stored layout of the current version; none for any other value.
std::optional<BarLayoutRecord> parseBarLayout(const QByteArray& layout);
// The layout to store: this window's bars, each part of it (a bar's visibility, customisation
// and order; the frame's dock layout; the options) as this window has it when it changed the
// part since base, else as theirs (the stored layout) has it.
BarLayoutRecord mergeBarLayout(const BarLayoutRecord& base, const BarLayoutRecord& mine, const BarLayoutRecord& theirs);

} // namespace orv::toolkit
