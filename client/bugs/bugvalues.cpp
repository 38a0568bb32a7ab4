/*
 * Carries a known issue's main values between a database row, the editors and the columns to be
 * stored. A row becomes a BugValues, which is checked field by field and then turned into a column
 * map; an inquiry can supply the first values instead. Absent values have one in-memory form each
 * (empty text, invalid date, 0 or -1), and the two conversions translate between that form and
 * NULL. The effort is held as typed text, and both the check and the column map read it through
 * the same number parser. The pick lists are read separately, in one call that stops at the first
 * failing query.
 */
#include "bugvalues.h"

#include <db/connection.h>
#include <db/recordset.h>

namespace kv::bugs {

namespace {
// The null carries the string type, so the column is still marked as text while its value is NULL.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// NULL, unreadable values and the zero day all come out as an invalid QDate, which columns() turns
// into NULL. 1899-12-30 gives no date, 1899-12-31 is kept.
QDate dateOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    const QDate d = v.toDate();
    // A date at or before the zero day counts as none.
    return d.isValid() && d > QDate(1899, 12, 30) ? d : QDate();
}
} // namespace

// A failing query returns its error at once and the lists filled so far are dropped, so a caller
// gets either the full set or none.
Result<BugLookups> BugLookups::read(db::Connection &connection)
{
    BugLookups l;
    auto categories = connection.query(QStringLiteral("SELECT CATEGORY_ID, CATNAME FROM CATEGORY ORDER BY CATNAME"));
    if (!categories)
        return categories.failure();
    // The reference points into the record set held by the query result, which therefore has to
    // stay in scope for the whole loop.
    for (db::RecordSet &r = **categories; !r.eof(); r.next())
        l.categories.append({r.value(0).toLongLong(), r.value(1).toString()});
    auto priorities = connection.query(QStringLiteral("SELECT PRIORITY_ID, ESCDESC FROM PRIORITY ORDER BY IMPORTANCE, PRIORITY_ID"));
    if (!priorities)
        return priorities.failure();
    for (db::RecordSet &r = **priorities; !r.eof(); r.next())
        l.priorities.append({r.value(0).toLongLong(), r.value(1).toString()});
    // The order of appending is the order of the list: heading, departments, heading, users. One
    // department and two users give five entries here but two in users.
    l.owners << departmentsHeading();
    auto depts = connection.query(QStringLiteral("SELECT DEPTID FROM DEPTS ORDER BY DEPTS_ID"));
    if (!depts)
        return depts.failure();
    for (db::RecordSet &r = **depts; !r.eof(); r.next())
        l.owners << r.value(0).toString();
    l.owners << usersHeading();
    auto users = connection.query(QStringLiteral("SELECT OPERID FROM USERS ORDER BY OPERID"));
    if (!users)
        return users.failure();
    for (db::RecordSet &r = **users; !r.eof(); r.next()) {
        const QString operId = r.value(0).toString();
        // An operator id of blanks is left out of both lists; the others are added untrimmed,
        // exactly as stored.
        if (operId.trimmed().isEmpty())
            continue;
        l.owners << operId;
        l.users << operId;
    }
    auto statuses = connection.query(QStringLiteral("SELECT I.FIELD_VAL FROM LISTS L JOIN LISTITEM I ON I.LISTS_ID = L.LISTS_ID "
                                                    "WHERE UPPER(L.TABLE_NAME) = 'BUGS' AND UPPER(L.FIELD_NAME) = 'STATUS' "
                                                    "ORDER BY L.LISTS_ID, I.LISTITEM_ID"));
    if (!statuses)
        return statuses.failure();
    // More than one LISTS row may match, so a repeated value is dropped and the first one keeps
    // its place. The comparison is case-sensitive: "Open" and "OPEN" both stay.
    for (db::RecordSet &r = **statuses; !r.eof(); r.next())
        if (!l.statuses.contains(r.value(0).toString()))
            l.statuses << r.value(0).toString();
    return l;
}

// The match is exact, including case, and the first hit wins. A name not in the list gives -1, so
// test the result before indexing with it.
int BugLookups::categoryIndex(const QString &catName) const
{
    for (int i = 0; i < categories.size(); ++i)
        if (categories[i].caption == catName)
            return i;
    return -1;
}

int BugLookups::priorityIndex(qint64 priorityId) const
{
    for (int i = 0; i < priorities.size(); ++i)
        if (priorities[i].id == priorityId)
            return i;
    return -1;
}

QString departmentsHeading() { return QStringLiteral("---Departments---"); }
QString usersHeading() { return QStringLiteral("-----Users-----"); }
// Goes by the two leading hyphens alone, so both heading texts must keep them, and an owner key
// that begins the same way counts as a heading.
bool isOwnerHeading(const QString &text) { return text.startsWith(QLatin1String("--")); }

// A category without products gives an empty list, not an error.
Result<QList<BugLookupItem>> productsOf(db::Connection &connection, qint64 categoryId)
{
    auto rows = connection.query(QStringLiteral("SELECT PROD_ID, PRODDESC FROM PROD WHERE CATEGORY_ID = :c ORDER BY PRODDESC"),
                                 {{QStringLiteral(":c"), categoryId}});
    if (!rows)
        return rows.failure();
    QList<BugLookupItem> out;
    for (db::RecordSet &r = **rows; !r.eof(); r.next())
        out.append({r.value(0).toLongLong(), r.value(1).toString()});
    return out;
}

// The position in the list is the ISSUETYPE number, repeated in the brackets: index 2 is
// "Enhancement (2)". Insert nothing in the middle, or positions and stored numbers part.
const QStringList &issueTypeCaptions()
{
    static const QStringList captions{QStringLiteral("Bug / Defect (0)"),  QStringLiteral("Wish (1)"),
                                      QStringLiteral("Enhancement (2)"),   QStringLiteral("Documentation (3)"),
                                      QStringLiteral("Information (4)"),   QStringLiteral("Other / Unknown (5)")};
    return captions;
}

BugValues BugValues::fromRow(const BugRow &row)
{
    auto text = [&row](const char *column) { return row.value(QLatin1String(column)).toString(); };
    BugValues v;
    const QVariant type = row.value(QStringLiteral("ISSUETYPE"));
    // NULL needs its own case because toInt() would make it 0, which is a real issue type.
    v.issueType = type.isNull() ? -1 : type.toInt();
    v.catName = text("CATNAME");
    v.prodId = row.value(QStringLiteral("PROD_ID")).toLongLong();
    // A negative product id is folded into 0, the one value that means no product.
    if (v.prodId < 0)
        v.prodId = 0;
    v.prodName = text("PRODNAME");
    v.descr = text("DESCR");
    v.status = text("STATUS");
    v.priority = text("PRIORITY");
    v.priCode = row.value(QStringLiteral("PRICODE")).toLongLong();
    v.owner = text("OWNER");
    v.estComp = dateOf(row.value(QStringLiteral("ESTCOMP")));
    v.fixedDate = dateOf(row.value(QStringLiteral("FIXEDDATE")));
    v.fixedBy = text("FIXEDBY");
    v.logVersion = text("LOGVERSION");
    v.fixedVersion = text("FIXEDVERSION");
    const QVariant effort = row.value(QStringLiteral("EFFORT"));
    // Gives up to 12 significant digits with a point as decimal sign, whatever the locale: 0.25
    // becomes "0.25". effortValue() tries that notation first, so the text reads back.
    v.effort = effort.isNull() ? QString() : QString::number(effort.toDouble(), 'g', 12);
    v.userFlag = row.value(QStringLiteral("USERFLAG")).toInt();
    return v;
}

Result<std::optional<double>> BugValues::effortValue() const
{
    const QString t = effort.trimmed();
    if (t.isEmpty())
        return std::optional<double>();
    bool ok = false;
    // The point notation is tried before the user's locale. Under a German locale "0,5" fails here
    // and is read as 0.5 below, while "1.500" is already taken here as 1.5, not as 1500.
    double d = t.toDouble(&ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    if (!ok)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("'%1' is not a valid floating point value").arg(t));
    return std::optional<double>(d);
}

QVariantMap BugValues::columns() const
{
    QVariantMap c;
    c.insert(QStringLiteral("ISSUETYPE"), issueType < 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(issueType));
    c.insert(QStringLiteral("CATNAME"), textOrNull(catName));
    // Without a product the map has no PROD_ID entry at all, unlike the text columns, which are
    // then present as NULL. PRICODE below is handled the same way.
    if (prodId > 0)
        c.insert(QStringLiteral("PROD_ID"), prodId);
    c.insert(QStringLiteral("PRODNAME"), textOrNull(prodName));
    c.insert(QStringLiteral("DESCR"), textOrNull(descr));
    c.insert(QStringLiteral("STATUS"), textOrNull(status));
    c.insert(QStringLiteral("PRIORITY"), textOrNull(priority));
    if (priCode > 0)
        c.insert(QStringLiteral("PRICODE"), priCode);
    c.insert(QStringLiteral("OWNER"), textOrNull(owner));
    const QVariant noDate(QMetaType(QMetaType::QDateTime));
    // The columns take a date with time, so a day is stored as its first moment in local time;
    // dateOf() drops the time again on reading.
    c.insert(QStringLiteral("ESTCOMP"), estComp.isValid() ? QVariant(estComp.startOfDay()) : noDate);
    c.insert(QStringLiteral("FIXEDDATE"), fixedDate.isValid() ? QVariant(fixedDate.startOfDay()) : noDate);
    c.insert(QStringLiteral("FIXEDBY"), textOrNull(fixedBy));
    c.insert(QStringLiteral("LOGVERSION"), textOrNull(logVersion));
    c.insert(QStringLiteral("FIXEDVERSION"), textOrNull(fixedVersion));
    auto e = effortValue();
    // Empty effort becomes NULL, and so does text that is not a number; firstInvalid() is the
    // check that refuses the latter.
    c.insert(QStringLiteral("EFFORT"), e && e->has_value() ? QVariant(**e) : QVariant(QMetaType(QMetaType::Double)));
    // A flag of 0 is stored as NULL, which fromRow() reads back as 0.
    c.insert(QStringLiteral("USERFLAG"), userFlag > 0 ? QVariant(userFlag) : QVariant(QMetaType(QMetaType::Int)));
    return c;
}

QString effortMessage()
{
    return QStringLiteral("Effort must be a positive real number value specifying\r\nthe portion of a days effort to complete this issue.");
}

// The order of the checks decides which field is reported when several are wrong. The message
// pointer may be null, and when everything passes its text is cleared.
BugField BugValues::firstInvalid(QString *message) const
{
    auto fail = [message](BugField f, const char *text) {
        if (message)
            *message = QLatin1String(text);
        return f;
    };
    if (issueType < 0 || issueType >= kIssueTypeCount)
        return fail(BugField::IssueType, "You must specify a valid issue type");
    if (catName.isEmpty())
        return fail(BugField::Category, "You must specify a valid category and product");
    if (prodName.isEmpty())
        return fail(BugField::Product, "You must specify a valid product");
    if (descr.isEmpty())
        return fail(BugField::Description, "You must specify a valid description.");
    if (priority.isEmpty())
        return fail(BugField::Priority, "You must specify a valid priority");
    if (owner.isEmpty())
        return fail(BugField::Owner, "You must specify a valid owner.");
    if (!effort.trimmed().isEmpty()) {
        auto e = effortValue();
        // The first dereference opens the result and the second the optional. The optional is
        // empty only for blank text, which the outer test has excluded. 0 passes, -1 is refused.
        if (!e || **e < 0) {
            if (message)
                *message = effortMessage();
            return BugField::Effort;
        }
    }
    if (message)
        message->clear();
    return BugField::None;
}

QString populateQuestion() { return QStringLiteral("Would you like to populate this known issue with information from this inquiry?"); }

Result<BugSeed> seedFromInquiry(db::Connection &connection, qint64 inquiryId)
{
    // The outer joins keep the inquiry's row when its category, product or priority is not found;
    // the joined names are then NULL. Values are fetched by position below, so a column added to
    // this list belongs at its end.
    auto rows = connection.query(QStringLiteral("SELECT I.DESCR, I.CATEGORY_ID, I.PROD_ID, I.PRIORITY_ID, I.STATUS, I.ORIGPROB, I.NOTES, "
                                                "I.INQNO, C.CATNAME, P.PRODDESC, R.ESCDESC FROM INQUIRY I "
                                                "LEFT JOIN CATEGORY C ON C.CATEGORY_ID = I.CATEGORY_ID "
                                                "LEFT JOIN PROD P ON P.PROD_ID = I.PROD_ID "
                                                "LEFT JOIN PRIORITY R ON R.PRIORITY_ID = I.PRIORITY_ID WHERE I.INQUIRY_ID = :id"),
                                 {{QStringLiteral(":id"), inquiryId}});
    if (!rows)
        return rows.failure();
    db::RecordSet &r = **rows;
    if (r.eof())
        return makeError(ErrorKind::NotFound, QStringLiteral("Inquiry %1 was not found.").arg(inquiryId));
    BugSeed seed;
    BugValues &v = seed.values;
    // The product is looked at only when the inquiry has a category id above 0. Name and id are
    // set together, so a product id that matches no PROD row leaves both unset.
    if (r.value(1).toLongLong() > 0) {
        if (!r.value(8).isNull())
            v.catName = r.value(8).toString();
        if (!r.value(9).isNull()) {
            v.prodName = r.value(9).toString();
            v.prodId = r.value(2).toLongLong();
        }
    }
    // Longer text is cut without notice: a description of 95 characters loses its last 15. The
    // status is cut to 10 in the same way.
    v.descr = r.value(0).toString().left(80);
    v.priCode = r.value(3).toLongLong();
    v.priority = r.value(10).toString();
    v.status = r.value(4).toString().left(10);
    const QString inqNo = r.value(7).toString();
    // Puts a source line above the copied text, such as "[Copied from Inquiry 1042 : Resolution
    // Notes]". The notes are appended after arg() has run, so a "%1" inside them stays as it is.
    auto copied = [&inqNo](const char *what, const QString &text) {
        return QStringLiteral("[Copied from Inquiry %1 : %2]").arg(inqNo, QLatin1String(what)) + QStringLiteral("\r\n") + text;
    };
    // An empty note is skipped so that the new issue does not get a source line with nothing below
    // it.
    if (!r.value(5).toString().isEmpty())
        seed.issueNote = copied("Original Problem Notes", r.value(5).toString());
    if (!r.value(6).toString().isEmpty())
        seed.resolution = copied("Resolution Notes", r.value(6).toString());
    return seed;
}

} // namespace kv::bugs
