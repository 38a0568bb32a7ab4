#pragma once
// The tracker's shared options: one GlobalSettings row ("BUGS.SETTING") whose
// Data is the single element <BUG-SETTINGS .../>. Absent attributes mean the
// defaults: quick filter not offered, every issue type shown.
#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace kv::db {
class Connection;
}

namespace kv::bugs {

// Issue types 0..5, in the order of the type buttons.
inline constexpr int kIssueTypeCount = 6;

struct BugSettings {
    bool quickFilter = false;
    bool filterInquiry = false;
    bool inquiryDescription = false;
    QString filterDefaultField; // empty: not stored
    std::array<bool, kIssueTypeCount> typeShown{true, true, true, true, true, true};
    // Attributes this program does not know, kept and written back as they were.
    QList<std::pair<QString, QString>> otherAttributes;
};

// The stored row; id 0 while it has never been saved.
struct BugSettingsRow {
    qint64 id = 0;
    int flags = 1;
    BugSettings settings;
};

// The captions the options dialog offers as the default search field.
const QStringList &optionSearchFields();

// Document text to settings; a document that is not one BUG-SETTINGS element
// is an InvalidInput error naming the fault.
[[nodiscard]] Result<BugSettings> parseBugSettings(const QString &xml);
// Settings to document text (switches as "1" when on, types as "0" when hidden).
QString bugSettingsXml(const BugSettings &settings);

// The stored row, or the default built in memory when there is none.
[[nodiscard]] Result<BugSettingsRow> loadBugSettings(db::Connection &connection);
// Stores the row (insert when new, else update) with its counter raised by one.
[[nodiscard]] Result<void> saveBugSettings(db::Connection &connection, BugSettingsRow &row);

} // namespace kv::bugs
