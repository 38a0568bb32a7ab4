#pragma once
// Merge keywords of e-mail templates: "[INQUIRYNUMBER]" and its kind are
// replaced by values of the inquiry a message belongs to.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kv::data {
class IINQUIRY;
}
namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::mail {

// The values the inquiry window shows (its controls), which some keywords
// take instead of the record's columns.
struct InquiryWindowValues {
    QString company, name, phone, extension, email, category, product, description, status, priority, dueDate;
    QStringList originalNotes;   // lines of the original-problem notes
    QStringList resolutionNotes; // lines of the resolution notes
};

// The lines of a notes text (CR LF, CR or LF between them).
QStringList noteLines(const QString &text);

// The window's values as the record holds them (`priorityText` turns
// PRIORITY_ID into its description; none: the number).
InquiryWindowValues windowValuesFromRecord(const data::IINQUIRY &inquiry,
                                           const std::function<QString(int)> &priorityText = {});

// "mm/dd/yyyy" and "mm/dd/yyyy   hh:mm AM/PM" (three blanks).
QString mergeDate(const QDateTime &now);
QString mergeDateTime(const QDateTime &now);

// What GetMergeValue needs besides the keyword.
struct MergeContext {
    std::shared_ptr<data::IINQUIRY> inquiry; // null: a general message
    InquiryWindowValues window;
    db::Connection *connection = nullptr;    // OWNER, STARTEDBY
    prompt::Prompter *prompter = nullptr;    // the long-notes question; none: every line
    QDateTime now;                           // invalid: the clock
    QString dateTimeFormat;                  // CREATEDON (Qt format); empty: the locale's short form
};

// The value of one keyword (any case), HTML-escaped; nullopt when the
// keyword is not known, so it stays in the text with its brackets.
std::optional<QString> GetMergeValue(const QString &keyword, const MergeContext &context);

// Every "[keyword]" replaced by its merge value; an unknown keyword and a
// "[" without its "]" stay as they are.
QString MergeTemplate(const QString &html, const MergeContext &context);

// A general message: each keyword of the keyword table ("Date", "DateTime"
// give today and now, the others nothing) replaced wherever it is written
// in brackets, ignoring case.
QString MergeDates(const QString &html, const QStringList &keywords, const QDateTime &now);

// The `keyword` column of emailtemplatekeywords, in the table's order.
QStringList readMergeKeywords(db::Connection &connection);

} // namespace kv::mail
