#pragma once

// The tools of KvDbUtil without widgets: the contact-manager path
// replacement, the unique-number counters, the settings-row editor and the
// technical-support report. Every value the user typed or chose reaches SQL
// as a bound parameter.

#include "dbutildata.h"

#include <core/formatsettings.h>
#include <supportinfo/workstationinfo.h>

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kv::prompt {
class Prompter;
}

namespace kv::dbutil {

// "Contact Manager Path Replace (GoldMine Only)".
class CMPathReplace {
public:
    explicit CMPathReplace(TMaindata &data) : m_data(data) {}

    // The distinct locations stored with inquiries; an empty text stands for
    // inquiries without one.
    [[nodiscard]] Result<QStringList> paths();
    // The new path as it will be stored: a folder gets a trailing separator
    // ("\" unless it is written with "/" only); a database reference
    // (":DBO", "MSSQL:") stays as typed.
    static QString storedPath(const QString &typed);
    // Asks first; the count of changed inquiries, or nothing when the user
    // said No or the input was refused (the message was shown).
    std::optional<int> replace(const std::optional<QString> &selected, const QString &newPath, prompt::Prompter &prompter);

private:
    TMaindata &m_data;
};

// "Unique Number Maintenance": only the next numbers of the existing counters change.
struct UniqueNumber {
    QString table;
    qint64 next = 0;
};
class UniqueNumbers {
public:
    explicit UniqueNumbers(TMaindata &data) : m_data(data) {}
    [[nodiscard]] Result<QList<UniqueNumber>> load();
    [[nodiscard]] Result<void> setNext(const QString &table, qint64 next);

private:
    TMaindata &m_data;
};

// "Global Settings Editor": the raw text of one settings row.
class SettingsRows {
public:
    explicit SettingsRows(TMaindata &data) : m_data(data) {}
    static QChar separator() { return QChar(0x00B7); }
    // "GLOBALSETTINGS·<DataKey>" for every GlobalSettings row, then
    // "USERSETTINGS·<OPERID>·<KEY>" for every user setting.
    [[nodiscard]] Result<QStringList> entries();
    [[nodiscard]] Result<QString> load(const QString &entry);
    [[nodiscard]] Result<void> save(const QString &entry, const QString &text);

private:
    TMaindata &m_data;
};

// "Technical Support Information".
struct SupportReportOptions {
    std::function<WorkstationInfo()> workstation; // empty: this workstation
    std::function<QDateTime()> clock;             // empty: now
    FormatSettings formats = FormatSettings::system();
};
[[nodiscard]] Result<QStringList> buildTechSupportReport(TMaindata &data, const SupportReportOptions &options = {});

namespace tooltexts {
inline QString blankPath() { return QStringLiteral("New path cannot be blank"); }
inline QString noSelection() { return QStringLiteral("Please select a path to replace"); }
inline QString confirmReplace() { return QStringLiteral("Are you sure you wish to replace this path?"); }
inline QString replaced() { return QStringLiteral("Replace completed"); }
inline QString reportSaved() { return QStringLiteral("Report was saved to \"%1\""); }
// Our own: why the Access-only tools are not offered.
inline QString accessOnly()
{
    return QStringLiteral("Needs an Access database; this installation's database is %1.");
}
} // namespace tooltexts

} // namespace kv::dbutil
