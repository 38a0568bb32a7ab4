/*
 * Remembers in an INI file in the server folder which list sequence and which item versions were
 * recorded last. Each call opens the file anew, so no state is kept between calls.
 */
#include "updaterecord.h"

#include <ini/inifile.h>

namespace kv::tools {

namespace {
const QString kSequence = QStringLiteral("sequence");
const QString kList = QStringLiteral("List");
const QString kVersions = QStringLiteral("versions");
} // namespace

QString updateRecordPath(const QString &serverFolder)
{
    QString folder = serverFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("updatedata.ini");
}

std::optional<qint64> recordedListSequence(const QString &serverFolder)
{
    const ini::IniFile record(updateRecordPath(serverFolder));
    bool ok = false;
    // A missing file or entry gives an empty text, which fails the conversion just as a non-number
    // does.
    const qint64 sequence = record.readString(kSequence, kList, QString()).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(sequence) : std::nullopt;
}

Result<void> recordListSequence(const QString &serverFolder, qint64 sequence)
{
    // The sequence never goes back: with 12 recorded, 10 and 12 succeed without writing and 13 is
    // written. Without a readable number, any sequence is written.
    if (const auto recorded = recordedListSequence(serverFolder); recorded && *recorded >= sequence)
        return {};
    ini::IniFile record(updateRecordPath(serverFolder));
    return record.writeString(kSequence, kList, QString::number(sequence));
}

std::optional<QString> recordedVersion(const QString &serverFolder, const QString &item)
{
    const ini::IniFile record(updateRecordPath(serverFolder));
    const QString version = record.readString(kVersions, item.trimmed(), QString()).trimmed();
    // A blank version counts as not recorded.
    return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}

Result<void> recordVersion(const QString &serverFolder, const QString &item, const QString &version)
{
    ini::IniFile record(updateRecordPath(serverFolder));
    // The item is trimmed as in recordedVersion(), so both use the same key. Unlike the sequence,
    // a lower version replaces a higher one.
    return record.writeString(kVersions, item.trimmed(), version.trimmed());
}

} // namespace kv::tools
