#pragma once

#include <QByteArray>
#include <QString>

namespace orv::toolkit {

// Where the toolkit keeps what it remembers between runs (bar layout, pane layout, shortcuts,
// tab position): the application's profile in the registry store. The frame hands the toolkit
// an implementation; the toolkit itself knows no storage.
class ProfileStore
{
public:
    virtual ~ProfileStore() = default;

    // An empty array when the value is missing.
    virtual QByteArray readBinary(const QString& section, const QString& entry) const = 0;
    virtual bool writeBinary(const QString& section, const QString& entry, const QByteArray& data) = 0;
    virtual int readInt(const QString& section, const QString& entry, int defaultValue) const = 0;
    virtual bool writeInt(const QString& section, const QString& entry, int value) = 0;
};

} // namespace orv::toolkit
