#pragma once

// Rows that every database holds from its creation and that programs find by
// fixed values: the built-in kinds of link (LINKLAUNCH, found by LINKTOKEN)
// and the counters of display numbers (UNIQNUMS, found by TABLE_NAME).

#include <QString>
#include <QStringList>

#include <span>

namespace kv::schema {

enum class LinkToken : int {
    ReceivedEmail = 2,
    ReceivedEmailWithAttachments = 3,
    PostOfficeEmail = 4,
    PostOfficeEmailWithAttachments = 5,
    MapiEmail = 6,
    MapiEmailWithAttachments = 7,
};

struct BuiltInLinkKind {
    LinkToken token;
    const char *description;
};

// In token order.
std::span<const BuiltInLinkKind> builtInLinkKinds();

struct Counter {
    const char *tableName; // TABLE_NAME: the counter's name; rows are found by it alone
    const char *fieldName; // FIELDNAME: written only when the row is created
    bool createMissing;    // a missing row is created (and 1 handed out) instead of failing
    int startsAfter = 0;   // NEXTNUM of a new database: the number before the first handed out
};

// Inquiry numbers start at 1-0001 (counter 10001): the go-to dialog's short
// forms ("12" for 1-0012) reach them.
inline constexpr Counter kInquiryNumber{"inquiry", "inqno", false, 10000};
inline constexpr Counter kKnownIssueNumber{"BUGS", "BUGID", false};
inline constexpr Counter kReturnNumber{"RMA", "RMA_ID", false};
inline constexpr Counter kHotTipNumber{"HOTTIPS", "TIPID", true};

// Every counter of the system; a new database holds a row of each.
std::span<const Counter> counters();

// The client modules a user may use: a USERSETTINGS row with KEY
// "TABSECURITY" whose DATA lists the module keywords separated by ";". The
// client compares each piece, ignoring case and without trimming, with the
// keywords; a user without the row may use no module.
inline QString moduleAccessKey() { return QStringLiteral("TABSECURITY"); }

struct ModuleKeyword {
    const char *keyword;
    const char *caption; // as the configuration utility shows it
};

// The nine keywords, in the order a list is written.
std::span<const ModuleKeyword> moduleKeywords();
// The list that names every module: what the supervisor of a new database
// gets, and a new user unless a rights template says otherwise.
QString allModulesList();
// The keywords a stored list allows (as the client reads it), in keyword order.
QStringList modulesInList(const QString &data);
// A list of the given keywords in keyword order; unknown ones are dropped.
QString moduleList(const QStringList &keywords);

} // namespace kv::schema
