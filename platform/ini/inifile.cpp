/*
 * Reads and writes INI files in two ways: one loads the file for each call, the other works on a
 * document held in memory. The typed accessors of the base class turn integers and booleans into
 * text and go through the virtual readString(), writeString() and readSection(), so both forms
 * share them. Changes made directly on disk all pass through changeFile(), which locks the folder,
 * loads, edits and saves. Reads take no lock: a save replaces the file in one step, so a reader
 * sees the old content or the new. In the memory form, edits set a modified flag and reach the
 * disk only through updateFile().
 */
#include "inifile.h"

#include <core/atomicfile.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kv::ini {

namespace {

// Integer text as the profile readers take it: optional blanks and sign,
// decimal or hexadecimal with "$" or "0x".
std::optional<int> parseInteger(const QString &text)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        s.remove(0, 1);
        base = 16;
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        s.remove(0, 2);
        base = 16;
    }
    // toLongLong() would take a second sign itself, so "--5" and "$-5" are turned away here. A
    // bare "$" or "-" has nothing left and is no number either.
    if (s.isEmpty() || s.front() == QLatin1Char('+') || s.front() == QLatin1Char('-'))
        return std::nullopt;
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const qlonglong signedValue = negative ? -v : v;
    // Unsigned hexadecimal text up to 32 bits is taken as a bit pattern: "$FFFFFFFF" gives -1 and
    // "$80000000" the smallest int.
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<quint32>(v));
    // Decimal and signed hexadecimal text must fit the int range as a number: "3000000000" is
    // refused, while "-$80000000" is exactly -2147483648 and passes.
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(signedValue);
}

// Serialises read-change-write cycles of programs sharing one folder. The lock
// is on the folder itself, so no lock file is left beside the INI files.
class FolderLock {
public:
    // flock() is advisory, so it holds back only those who take the same lock. O_CLOEXEC matters
    // because a program started meanwhile would otherwise inherit the descriptor and could keep
    // the folder locked after this object is gone.
    explicit FolderLock(const QString &fileName)
    {
        const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
        m_fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) {
            // A signal can interrupt the wait for the lock; the call is then simply repeated.
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    // A copy would close the same descriptor a second time.
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

// The lock comes before the load and, being declared first, is released only after the save has
// finished. When `change` returns false the result is success and the file is not touched.
template <typename Change>
Result<void> changeFile(const QString &fileName, Change change)
{
    FolderLock lock(fileName);
    IniDocument doc = loadIniDocument(fileName);
    if (!change(doc))
        return {};
    return saveIniDocument(fileName, doc);
}

} // namespace

IniDocument loadIniDocument(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return IniDocument::parse({});
    return IniDocument::parse(file.readAll());
}

Result<void> saveIniDocument(const QString &fileName, const IniDocument &doc)
{
    return writeFileAtomically(fileName, doc.serialize());
}

// A missing key, an empty value and text that is no integer, such as "12abc", all give the
// default.
int CustomIniFile::readInteger(const QString &section, const QString &ident, int defaultValue) const
{
    const QString text = readString(section, ident, QString());
    if (text.isEmpty())
        return defaultValue;
    return parseInteger(text).value_or(defaultValue);
}

Result<void> CustomIniFile::writeInteger(const QString &section, const QString &ident, int value)
{
    return writeString(section, ident, QString::number(value));
}

// Any number but 0 is true, so "2" and "-1" are too. Words are not understood: "true" fails as an
// integer and gives the default.
bool CustomIniFile::readBool(const QString &section, const QString &ident, bool defaultValue) const
{
    return readInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

Result<void> CustomIniFile::writeBool(const QString &section, const QString &ident, bool value)
{
    return writeString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Each value is looked up by its own readString(), so the file form opens the file once for the
// key list and once more for each key.
QStringList CustomIniFile::readSectionValues(const QString &section) const
{
    QStringList lines;
    for (const QString &key : readSection(section))
        lines << key + QLatin1Char('=') + readString(section, key, QString());
    return lines;
}

// Searches the key list rather than the value, so a key with an empty value still counts as
// present.
bool CustomIniFile::valueExists(const QString &section, const QString &ident) const
{
    return readSection(section).contains(ident.trimmed(), Qt::CaseInsensitive);
}

bool CustomIniFile::sectionExists(const QString &section) const { return !readSection(section).isEmpty(); }

// --- IniFile

QString IniFile::readString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    return loadIniDocument(fileName()).value(section, ident).value_or(defaultValue);
}

Result<void> IniFile::writeString(const QString &section, const QString &ident, const QString &value)
{
    // Checked before changeFile(), so a refused name neither waits for the lock nor rewrites the
    // file.
    if (section.trimmed().isEmpty() || ident.trimmed().isEmpty())
        return makeError(QStringLiteral("Cannot write to %1: section and key names must not be empty").arg(fileName()));
    return changeFile(fileName(), [&](IniDocument &doc) {
        doc.setValue(section, ident, value);
        return true;
    });
}

QStringList IniFile::readSections() const { return loadIniDocument(fileName()).sections(); }

QStringList IniFile::readSection(const QString &section) const { return loadIniDocument(fileName()).keys(section); }

// The document's own return value decides about the save: on false the file stays as it is.
Result<void> IniFile::eraseSection(const QString &section)
{
    return changeFile(fileName(), [&](IniDocument &doc) { return doc.eraseSection(section); });
}

Result<void> IniFile::deleteKey(const QString &section, const QString &ident)
{
    return changeFile(fileName(), [&](IniDocument &doc) { return doc.deleteKey(section, ident); });
}

// `edit` runs while the folder is locked. It must not write through an IniFile in the same folder:
// that would open the folder again and wait for a lock this very call holds.
Result<void> IniFile::change(const std::function<bool(IniDocument &)> &edit)
{
    return changeFile(fileName(), [&](IniDocument &doc) { return edit(doc); });
}

Result<void> IniFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    if (section.trimmed().isEmpty())
        return makeError(QStringLiteral("Cannot write to %1: section and key names must not be empty").arg(fileName()));
    // All keys are checked before the first one is set, so one blank name refuses the whole list
    // and nothing is half applied.
    for (const auto &[key, value] : values)
        if (key.trimmed().isEmpty())
            return makeError(QStringLiteral("Cannot write to %1: section and key names must not be empty").arg(fileName()));
    return change([&](IniDocument &doc) {
        bool changed = false;
        for (const auto &[key, value] : values) {
            // A missing key compares as an empty optional, which differs from an empty string.
            // Writing "" to a key that does not exist therefore still creates it.
            if (doc.value(section, key) == std::optional<QString>(value))
                continue;
            doc.setValue(section, key, value);
            changed = true;
        }
        return changed;
    });
}

// --- MemIniFile

MemIniFile::MemIniFile(QString fileName) : CustomIniFile(std::move(fileName)), m_doc(loadIniDocument(this->fileName()))
{
}

QString MemIniFile::readString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    return m_doc.value(section, ident).value_or(defaultValue);
}

// Marks the document as modified even when the value is the same as before.
Result<void> MemIniFile::writeString(const QString &section, const QString &ident, const QString &value)
{
    if (section.trimmed().isEmpty() || ident.trimmed().isEmpty())
        return makeError(QStringLiteral("Cannot write to %1: section and key names must not be empty").arg(fileName()));
    m_doc.setValue(section, ident, value);
    m_modified = true;
    return {};
}

QStringList MemIniFile::readSections() const { return m_doc.sections(); }

QStringList MemIniFile::readSection(const QString &section) const { return m_doc.keys(section); }

Result<void> MemIniFile::eraseSection(const QString &section)
{
    // The erase stands on the left of || on purpose: the other way round, an already set flag
    // would short-circuit and the section would stay. The flag is never cleared here.
    m_modified = m_doc.eraseSection(section) || m_modified;
    return {};
}

Result<void> MemIniFile::deleteKey(const QString &section, const QString &ident)
{
    // Same order as in eraseSection(): the deletion must run whatever the flag says.
    m_modified = m_doc.deleteKey(section, ident) || m_modified;
    return {};
}

// Writes the document as it stands, modified or not, without reading the file again. What other
// programs wrote since the last load is thus replaced. After a failed save the flag stays set, so
// the call can be repeated.
Result<void> MemIniFile::updateFile()
{
    auto written = saveIniDocument(fileName(), m_doc);
    if (written.ok())
        m_modified = false;
    return written;
}

// If the file has gone meanwhile, the document becomes an empty one.
void MemIniFile::reload()
{
    m_doc = loadIniDocument(fileName());
    m_modified = false;
}

} // namespace kv::ini
