#pragma once

// One hive of the registry store: a SQLite file holding a tree of keys with typed values.
// Each call is its own transaction, so changes are on disk when it returns and other processes
// that share the file see them at their next read.

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

struct RegistryValue
{
    QString name;
    DWORD type = REG_NONE;
    QByteArray data;
};

struct RegistryKeyInfo
{
    DWORD subKeys = 0;
    DWORD maxSubKeyLen = 0;
    DWORD values = 0;
    DWORD maxValueNameLen = 0;
    DWORD maxValueLen = 0;
};

class RegistryHive
{
public:
    using KeyId = qint64;
    static constexpr KeyId RootKey = 1;

    enum class Journal { WriteAheadLog, Rollback };
    using ReadOnlyCheck = bool (*)();

    // readOnly, when given, is asked before every change; a hive whose file cannot be written is
    // read-only anyway.
    RegistryHive(QString filePath, Journal journal, ReadOnlyCheck readOnly = nullptr);
    ~RegistryHive();
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    QString filePath() const { return m_filePath; }
    bool isWritable();

    // Name comparison key: names match when their folds are equal.
    static QString fold(const QString& name);
    static QStringList splitPath(const QString& path);

    LONG findKey(KeyId parent, const QStringList& path, KeyId* key);
    LONG createKey(KeyId parent, const QStringList& path, KeyId* key, bool* created);
    bool keyExists(KeyId key);
    LONG deleteKey(KeyId parent, const QStringList& path);
    LONG deleteTree(KeyId key, bool keepKey);

    LONG subKeyAt(KeyId key, DWORD index, QString* name);
    LONG subKeyNames(KeyId key, QStringList* names);

    LONG value(KeyId key, const QString& name, RegistryValue* value);
    LONG valueAt(KeyId key, DWORD index, RegistryValue* value);
    LONG values(KeyId key, QList<RegistryValue>* values);
    LONG setValue(KeyId key, const QString& name, DWORD type, const QByteArray& data);
    LONG deleteValue(KeyId key, const QString& name);

    LONG info(KeyId key, RegistryKeyInfo* info);

private:
    class Statement;
    class Transaction;

    bool open();
    bool createSchema();
    LONG writable();
    LONG resultOf(int sqliteCode) const;
    LONG findChild(KeyId parent, const QString& name, KeyId* child);

    QString m_filePath;
    Journal m_journal;
    ReadOnlyCheck m_readOnly;
    sqlite3* m_db = nullptr;
    bool m_fileReadOnly = false;
    bool m_hasSchema = false;
};
