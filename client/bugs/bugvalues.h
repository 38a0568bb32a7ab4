#pragma once
// The main values of a known issue as its window edits them (type, category
// and product, description, status, priority, owner, dates, versions, effort
// and flag), the pick lists behind the editors, the checks made before the
// window closes with OK, and a new issue's first values (from the inquiry it
// is filed from, or the category and product of the last new issue).
#include "buglist.h"

#include <core/result.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::db {
class Connection;
}

namespace kv::bugs {

struct BugLookupItem {
    qint64 id = 0;
    QString caption;
};

// The editors' lists, read when the window is made.
struct BugLookups {
    QList<BugLookupItem> categories; // CATEGORY by CATNAME
    QList<BugLookupItem> priorities; // PRIORITY by IMPORTANCE, caption ESCDESC
    QStringList owners;              // the departments' and users' keys under two heading lines
    QStringList users;               // the users' OPERIDs (Fixed By)
    QStringList statuses;            // the pick list BUGS/STATUS

    [[nodiscard]] static Result<BugLookups> read(db::Connection &connection);
    int categoryIndex(const QString &catName) const;
    int priorityIndex(qint64 priorityId) const;
};

// The heading lines of the owner list; choosing one leaves the owner empty.
QString departmentsHeading();
QString usersHeading();
bool isOwnerHeading(const QString &text);

// The products of a category by PRODDESC.
[[nodiscard]] Result<QList<BugLookupItem>> productsOf(db::Connection &connection, qint64 categoryId);

// The issue type captions of the type box ("Bug / Defect (0)" ...).
const QStringList &issueTypeCaptions();

enum class BugField { None, IssueType, Category, Product, Description, Priority, Owner, Effort };

struct BugValues {
    int issueType = -1;   // -1: none chosen
    QString catName;
    qint64 prodId = 0;    // 0: none chosen
    QString prodName;
    QString descr;
    QString status;
    QString priority;     // ESCDESC of the chosen priority
    qint64 priCode = 0;   // 0: none chosen
    QString owner;
    QDate estComp;
    QDate fixedDate;
    QString fixedBy;
    QString logVersion;
    QString fixedVersion;
    QString effort;       // as typed; empty: none
    int userFlag = 0;

    bool operator==(const BugValues &) const = default;

    static BugValues fromRow(const BugRow &row);
    // The columns these values are stored in (NULL for empty texts and dates).
    QVariantMap columns() const;
    // The first check that refuses OK, with its message; BugField::None when all pass.
    BugField firstInvalid(QString *message = nullptr) const;
    // The effort as a number; nullopt for empty; InvalidInput when it is no number.
    [[nodiscard]] Result<std::optional<double>> effortValue() const;
};

// The effort message (it has two lines).
QString effortMessage();

// The question asked before a new issue is filled from the inquiry.
QString populateQuestion();
// A new issue's values taken from an inquiry: category and product (each only
// when found), description, priority and status, and the inquiry's problem
// and resolution notes as the issue's notes. NotFound when the inquiry is gone.
struct BugSeed {
    BugValues values;
    QString issueNote;
    QString resolution;
};
[[nodiscard]] Result<BugSeed> seedFromInquiry(db::Connection &connection, qint64 inquiryId);

} // namespace kv::bugs
