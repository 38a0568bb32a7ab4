#pragma once

#include "inidocument.h"

#include <core/result.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace kv::ini {

// The reading and writing operations shared by both INI file forms, with the
// rules of the Windows profile functions: a missing file or key reads as the
// default; integers accept decimal and hexadecimal ("$1F", "0x1F") text;
// booleans are integers (0 = false) and are written as "1" / "0".
class CustomIniFile {
public:
    explicit CustomIniFile(QString fileName) : m_fileName(std::move(fileName)) {}
    virtual ~CustomIniFile() = default;

    const QString &fileName() const { return m_fileName; }

    virtual QString readString(const QString &section, const QString &ident, const QString &defaultValue) const = 0;
    virtual Result<void> writeString(const QString &section, const QString &ident, const QString &value) = 0;
    virtual QStringList readSections() const = 0;
    // The key names of the section.
    virtual QStringList readSection(const QString &section) const = 0;
    virtual Result<void> eraseSection(const QString &section) = 0;
    virtual Result<void> deleteKey(const QString &section, const QString &ident) = 0;

    int readInteger(const QString &section, const QString &ident, int defaultValue) const;
    Result<void> writeInteger(const QString &section, const QString &ident, int value);
    bool readBool(const QString &section, const QString &ident, bool defaultValue) const;
    Result<void> writeBool(const QString &section, const QString &ident, bool value);
    // "key=value" lines of the section.
    QStringList readSectionValues(const QString &section) const;
    bool valueExists(const QString &section, const QString &ident) const;
    // True when the section holds at least one key, as the Windows functions tell it.
    bool sectionExists(const QString &section) const;

private:
    QString m_fileName;
};

// Reads the file at every call and writes it at every change, as the Windows
// profile functions do, so that several programs may share one file. A change
// reads the current file, applies itself and replaces the file through a
// temporary file and a rename, under an exclusive lock on the folder so that
// two writers in different programs never lose each other's changes. A
// program killed during a write leaves the old file or the new one.
class IniFile final : public CustomIniFile {
public:
    explicit IniFile(QString fileName) : CustomIniFile(std::move(fileName)) {}

    QString readString(const QString &section, const QString &ident, const QString &defaultValue) const override;
    Result<void> writeString(const QString &section, const QString &ident, const QString &value) override;
    QStringList readSections() const override;
    QStringList readSection(const QString &section) const override;
    Result<void> eraseSection(const QString &section) override;
    Result<void> deleteKey(const QString &section, const QString &ident) override;

    // Any number of changes in one read-change-write cycle under the folder
    // lock: the file is read and written once, however many keys change, and
    // other programs see all of them or none. `edit` returns whether it
    // changed anything; when it did not, nothing is written.
    Result<void> change(const std::function<bool(IniDocument &)> &edit);
    // Several keys of one section in one such change: the file is written
    // once, and not at all when it already holds every value.
    Result<void> writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
};

// Reads the file once when made and keeps changes in memory until
// updateFile(), which writes the whole file at once (temporary file, rename).
class MemIniFile final : public CustomIniFile {
public:
    explicit MemIniFile(QString fileName);

    QString readString(const QString &section, const QString &ident, const QString &defaultValue) const override;
    Result<void> writeString(const QString &section, const QString &ident, const QString &value) override;
    QStringList readSections() const override;
    QStringList readSection(const QString &section) const override;
    Result<void> eraseSection(const QString &section) override;
    Result<void> deleteKey(const QString &section, const QString &ident) override;

    bool isModified() const { return m_modified; }
    Result<void> updateFile();
    // Drops unsaved changes and reads the file again.
    void reload();
    const IniDocument &document() const { return m_doc; }

private:
    IniDocument m_doc;
    bool m_modified = false;
};

// The whole file as a document; a missing or unreadable file is an empty one.
IniDocument loadIniDocument(const QString &fileName);
// Writes the document atomically (temporary file in the same folder, rename).
Result<void> saveIniDocument(const QString &fileName, const IniDocument &doc);

} // namespace kv::ini
