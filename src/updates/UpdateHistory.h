#pragma once

// The history of installed updates: one line per update in the Preferences folder's ".log"
// file, four fields joined by "|": name, description, installation text, status text.

#include <QList>
#include <QString>

struct UPDATE_HISTORY_ITEM
{
    QString name;
    QString description;
    QString installation;
    QString status;
};

inline constexpr int kMaxUpdateHistory = 200;

struct UpdateHistory
{
    QList<UPDATE_HISTORY_ITEM> items; // at most kMaxUpdateHistory
    int count() const { return int(items.size()); }
};

// GetUserConfigPath() + ".log"; empty when the settings folder is unknown.
QString UpdateHistoryPath();

// The first 200 lines of the history file; each line split on every "|" with empty fields
// kept (a missing field is empty). A missing file gives an empty table; false when the file
// exists but cannot be read.
bool ReadUpdateHistory(UpdateHistory& table, const QString& path = UpdateHistoryPath());

// A field as it is written: "|", CR and LF become blanks so that it reads back as one field.
QString CleanHistoryField(const QString& field);
// Appends one line (UTF-8, CR LF), creating the file 0600 when missing. False when it could not
// be written completely.
bool AppendUpdateHistory(const QString& name, const QString& description, const QString& installation,
                         const QString& status, const QString& path = UpdateHistoryPath());
