/*
 * Holds the state of one contact while it is edited and carries it from the table to the dialog
 * and back. PrepareContact() reads the row into m_loaded, the snapshot that later saves are
 * compared with, and derives from it the texts of the standard boxes and the values of the custom
 * pages. accept() and cancel() both save through validateAndPost(), which converts the custom
 * values, checks the pick lists and only then calls post(). For an existing contact post() writes
 * just the columns that differ from the snapshot and refuses to overwrite another user's save.
 * Input the user can correct is reported through the prompter and gives false, while other
 * failures go back to the caller.
 */
#include "contactedit.h"

#include "contactcatalogue.h"
#include "contacttext.h"

#include <picklist/picklistdata.h>
#include <standalone/tablecolumns.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <prompter/prompter.h>

#include <QLocale>

namespace kv::client {

namespace {

const QString kCaption = QStringLiteral("Contact");

const std::array<ContactFieldInfo, kContactFieldCount> &fieldTable()
{
    // The rows must stay in the order of ContactField, because contactFieldInfo() and m_texts use
    // the enum value as the index. A length of 0, as for Notes, sets no limit of its own.
    static const std::array<ContactFieldInfo, kContactFieldCount> table = {{
        {QStringLiteral("First Name"), QStringLiteral("FIRSTNAME"), 30, {}, {}, {}, true},
        {QStringLiteral("Last Name"), QStringLiteral("LASTNAME"), 30, {}, {}, {}, true},
        {QStringLiteral("Contact"), QStringLiteral("CONTACT"), 40, {}, {}, QStringLiteral("CONNAME"), true},
        {QStringLiteral("Company"), QStringLiteral("COMPANY"), 50, QStringLiteral("COMPANY"), QStringLiteral("Company"),
         QStringLiteral("CONCOM"), false},
        {QStringLiteral("Address 1"), QStringLiteral("ADDR1"), 30, QStringLiteral("ADDRESS1"), QStringLiteral("Address 1"),
         QStringLiteral("ADDR1"), false},
        {QStringLiteral("Address 2"), QStringLiteral("ADDR2"), 30, QStringLiteral("ADDRESS2"), QStringLiteral("Address 2"),
         QStringLiteral("ADDR2"), false},
        {QStringLiteral("City"), QStringLiteral("CITY"), 20, QStringLiteral("CITY"), QStringLiteral("City"), QStringLiteral("CITY"), false},
        {QStringLiteral("State"), QStringLiteral("STATE"), 3, QStringLiteral("STATE"), QStringLiteral("State"), QStringLiteral("STATE"),
         false},
        {QStringLiteral("Zip"), QStringLiteral("ZIP"), 10, QStringLiteral("ZIP"), QStringLiteral("Zip Code"), QStringLiteral("ZIP"), false},
        {QStringLiteral("Country"), QStringLiteral("COUNTRY"), 20, QStringLiteral("COUNTRY"), QStringLiteral("Country"),
         QStringLiteral("COUNTRY"), false},
        {QStringLiteral("Title"), QStringLiteral("TITLE"), 30, QStringLiteral("TITLE"), QStringLiteral("Title"), QStringLiteral("TITLE"),
         false},
        {QStringLiteral("Phone"), QStringLiteral("PHONE"), 30, QStringLiteral("PHONE"), QStringLiteral("Phone Number"),
         QStringLiteral("PHONE"), false},
        {QStringLiteral("Ext"), QStringLiteral("EXT"), 30, {}, {}, QStringLiteral("EXT"), true},
        {QStringLiteral("Fax"), QStringLiteral("FAX"), 30, {}, {}, QStringLiteral("FAX"), true},
        {QStringLiteral("E-Mail"), QStringLiteral("EMAIL"), 60, {}, {}, QStringLiteral("EMAIL"), true},
        {QStringLiteral("Notes"), QStringLiteral("NOTES"), 0, {}, {}, {}, true},
    }};
    return table;
}

// The order in which the standard pick lists are checked on OK.
constexpr std::array<ContactField, 9> kCheckOrder = {ContactField::Title, ContactField::Company, ContactField::Addr1,
                                                     ContactField::Addr2, ContactField::City,    ContactField::State,
                                                     ContactField::Zip,   ContactField::Country, ContactField::Phone};

bool isIntegerType(int type) { return type == 2 || type == 3 || type == 4 || type == 25; }
bool isNumberType(int type) { return type == 6 || type == 7 || type == 8; }
bool isDateType(int type) { return type == 9 || type == 10 || type == 11; }

// A value in one form for comparing what was read with what is written:
// NULL and an empty text are the same, numbers by value, dates by moment.
QVariant normalized(const QVariant &v, int type)
{
    // An empty text read from the table and the NULL that validateAndPost() writes for an empty
    // box both become an invalid value here, so an untouched empty box is not taken for a change.
    if (!v.isValid() || v.isNull())
        return {};
    if (type == contactfieldtype::Boolean)
        return v.toBool();
    // The type comes from the column and not from the variant, so a number held as text on one
    // side and as a number on the other still compares equal.
    if (isIntegerType(type))
        return v.toLongLong();
    if (isNumberType(type))
        return v.toDouble();
    if (isDateType(type))
        return v.toDateTime();
    const QString s = v.toString();
    if (s.isEmpty())
        return {};
    return s;
}

// The box's caption of a standard column, else the column's name.
QString captionOfColumn(const QString &column)
{
    for (const ContactFieldInfo &info : fieldTable())
        if (info.column.compare(column, Qt::CaseInsensitive) == 0)
            return info.caption;
    return column;
}

} // namespace

const ContactFieldInfo &contactFieldInfo(ContactField field) { return fieldTable()[size_t(field)]; }

ContactEdit::ContactEdit(ContactEditServices services) : m_services(std::move(services))
{
    m_pickLists = std::make_unique<picklist::PickListStore>(m_services.connection);
    m_pages = parseContactLayout(m_services.layoutText);
    cmlinks::TableColumns live(*m_services.connection);
    if (auto columns = live.columns(QStringLiteral("Contacts"))) {
        for (const cmlinks::TableColumn &c : *columns) {
            // The keys are upper case and the value keeps the table's own spelling. columnOf()
            // thus tells both whether a column exists, by a non-empty result, and how to spell it
            // in SQL.
            const QString key = c.name.toUpper();
            m_columnNames.insert(key, c.name);
            m_columnTypes.insert(key, c.fieldType);
            m_columnSizes.insert(key, c.size);
        }
    }
}

ContactEdit::~ContactEdit() = default;

// A clock supplied with the services takes precedence over the system time, which lets the caller
// fix the save stamps.
QDateTime ContactEdit::now() const { return m_services.clock ? m_services.clock() : QDateTime::currentDateTime(); }

QString ContactEdit::columnOf(const QString &name) const { return m_columnNames.value(name.toUpper()); }

// An unknown column gives 0, a code that none of the type tests accept, so its value is handled as
// text.
int ContactEdit::columnType(const QString &column) const { return m_columnTypes.value(column.toUpper()); }

int ContactEdit::maxLength(ContactField field) const
{
    const ContactFieldInfo &info = contactFieldInfo(field);
    const int size = m_columnSizes.value(info.column);
    // The tighter of the two limits applies: a box of 30 over a column of 25 allows 25. If only
    // one is known, that one counts, and 0 means neither is.
    if (info.length > 0 && size > 0)
        return std::min(info.length, size);
    return info.length > 0 ? info.length : size;
}

Result<void> ContactEdit::PrepareContact(qint64 contactId)
{
    m_contactId = contactId;
    // Everything from the previous contact is cleared before the read, so an early return for a
    // new contact, or a failed query, leaves no old values behind.
    m_texts.fill(QString());
    m_custom.clear();
    m_loaded.clear();
    m_focus.reset();
    if (contactId < 1) {
        m_changed = false;
        return {};
    }
    auto rows = m_services.connection->query(QStringLiteral("SELECT * FROM Contacts WHERE Contacts_ID = :Contacts_ID"),
                                             {{QStringLiteral(":Contacts_ID"), contactId}});
    if (!rows)
        return rows.failure();
    db::RecordSet &rs = **rows;
    if (rs.eof())
        return makeError(ErrorKind::NotFound,
                         QStringLiteral("Unable to locate the contact\r\nThis contact may have been deleted by another user"));
    // This snapshot keeps the raw values rather than their display texts, since post() and
    // checkConcurrentChanges() compare against it by column type.
    for (int i = 0; i < rs.fieldCount(); ++i)
        m_loaded.insert(rs.fieldName(i).toUpper(), rs.value(i));
    for (int f = 0; f < kContactFieldCount; ++f) {
        const QString column = fieldTable()[size_t(f)].column;
        m_texts[size_t(f)] = contactCellText(m_loaded.value(column), columnType(column));
    }
    for (const ContactLayoutPage &page : std::as_const(m_pages)) {
        for (const ContactLayoutItem &item : page.items) {
            if (item.kind == ContactControlKind::Label)
                continue;
            // A layout field that the table lacks yields an invalid value and is shown empty.
            const QVariant v = m_loaded.value(item.fieldName.toUpper());
            QVariant shown;
            switch (item.kind) {
            case ContactControlKind::Date: {
                // The platform's zero date (1899-12-30) and earlier count as none.
                const QDateTime d = v.toDateTime();
                shown = d.isValid() && d.date() > QDate(1899, 12, 30) ? QVariant(d.date()) : QVariant(QDate());
                break;
            }
            case ContactControlKind::YesNo:
                // NULL is shown as No.
                shown = v.isValid() && !v.isNull() && v.toBool();
                break;
            default:
                shown = contactCellText(v, columnType(item.fieldName));
            }
            // Custom values are keyed by the lower-case field name, unlike the column maps and
            // m_loaded, which use upper case. customValue() and setCustomValue() convert the name
            // in the same way.
            m_custom.insert(item.fieldName.toLower(), shown);
        }
    }
    m_changed = false;
    return {};
}

void ContactEdit::setText(ContactField field, const QString &value)
{
    // Setting the same text again is no change, so filling a box with its own value neither raises
    // m_changed nor rebuilds the contact name.
    if (m_texts[size_t(field)] == value)
        return;
    m_texts[size_t(field)] = value;
    // Only fields flagged in the table raise m_changed, and cancel() asks about saving only when
    // it is set. post() does not look at it and finds the changed columns by comparison.
    if (contactFieldInfo(field).setsChanged)
        m_changed = true;
    // Editing either name part replaces the contact name, even one typed by hand. It is stored
    // directly and not through setText(), and if only the first name is filled it ends in the
    // joining space.
    if (field == ContactField::FirstName || field == ContactField::LastName)
        m_texts[size_t(ContactField::Contact)] = text(ContactField::FirstName) + QLatin1Char(' ') + text(ContactField::LastName);
}

void ContactEdit::contactEntered()
{
    // Only an empty contact name is filled in, so what the user typed there stays. With both name
    // parts empty nothing happens, as the result would be a lone space.
    if (!text(ContactField::Contact).isEmpty())
        return;
    if (text(ContactField::FirstName).isEmpty() && text(ContactField::LastName).isEmpty())
        return;
    m_texts[size_t(ContactField::Contact)] = text(ContactField::FirstName) + QLatin1Char(' ') + text(ContactField::LastName);
}

QVariant ContactEdit::customValue(const QString &fieldName) const { return m_custom.value(fieldName.toLower()); }

void ContactEdit::setCustomValue(const QString &fieldName, const QVariant &value) { m_custom.insert(fieldName.toLower(), value); }

// Besides the OK button this also guards accept() and cancel(), so a user without the matching
// right cannot save by either way.
bool ContactEdit::okEnabled() const { return isNew() ? m_services.rights.add : m_services.rights.edit; }

QString ContactEdit::GetFieldStringValue(const QString &name) const
{
    for (int f = 0; f < kContactFieldCount; ++f) {
        const ContactFieldInfo &info = fieldTable()[size_t(f)];
        // Fields without an inquiry name are skipped; otherwise an empty name would match the
        // first of them.
        if (!info.inquiryName.isEmpty() && info.inquiryName.compare(name, Qt::CaseInsensitive) == 0)
            return m_texts[size_t(f)];
    }
    return {};
}

Result<std::optional<QString>> ContactEdit::refusedBy(const QString &pickField, const QString &text, const QString &checkName)
{
    // There are three outcomes: a failure if the lists cannot be read, an empty optional if the
    // text is accepted, and otherwise the title to name in the message.
    auto found = m_pickLists->find(QStringLiteral("CONTACTS"), pickField);
    if (!found)
        return found.failure();
    if (!*found)
        return std::optional<QString>(); // no list: any value
    const picklist::PickListInfo &list = **found;
    // The name passed in wins, then the list's own title, then the pick field's name.
    const QString title = checkName.isEmpty() ? (list.title.isEmpty() ? pickField : list.title) : checkName;
    // Blank text is decided by allowBlank alone, before validEntry is looked at, so a list that
    // takes any entry can still insist on having one.
    if (text.isEmpty())
        return list.allowBlank ? std::optional<QString>() : std::optional<QString>(title);
    if (!list.validEntry)
        return std::optional<QString>();
    auto items = m_pickLists->items(list.listsId);
    if (!items)
        return items.failure();
    // Case is ignored in the comparison, but the text is not changed to the list's spelling.
    for (const picklist::PickListItem &item : *items)
        if (item.value.compare(text, Qt::CaseInsensitive) == 0)
            return std::optional<QString>();
    return std::optional<QString>(title);
}

Result<QHash<QString, QVariant>> ContactEdit::customColumnValues()
{
    QHash<QString, QVariant> values;
    for (int p = 0; p < m_pages.size(); ++p) {
        for (const ContactLayoutItem &item : m_pages.at(p).items) {
            if (item.kind == ContactControlKind::Label)
                continue;
            const QString column = columnOf(item.fieldName);
            if (column.isEmpty())
                continue; // a field the table does not have is never written
            const QVariant v = customValue(item.fieldName);
            const int type = columnType(column);
            switch (item.kind) {
            case ContactControlKind::Date: {
                const QDate d = v.toDate();
                // The date is stored as midnight of that day, and an empty date as NULL.
                values.insert(column, d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant());
                break;
            }
            case ContactControlKind::YesNo:
                values.insert(column, v.toBool());
                break;
            default: {
                const QString s = v.toString();
                if (s.isEmpty()) {
                    // Leaving the switch here keeps an empty box away from the number and date
                    // conversions, which would reject it.
                    values.insert(column, QVariant());
                    break;
                }
                QString problem;
                QVariant typed = s;
                bool ok = true;
                if (isIntegerType(type)) {
                    typed = s.trimmed().toLongLong(&ok);
                    if (!ok)
                        problem = QStringLiteral("'%1' is not a valid integer value").arg(s);
                } else if (isNumberType(type)) {
                    // The form with a decimal point is tried first and the system's format second.
                    // On a system with a decimal comma "12,5" fails the first try and becomes 12.5
                    // in the second, while "1.234" is already taken as 1.234 and not as a
                    // thousand.
                    double d = s.trimmed().toDouble(&ok);
                    if (!ok)
                        d = QLocale::system().toDouble(s.trimmed(), &ok);
                    typed = d;
                    if (!ok)
                        problem = QStringLiteral("'%1' is not a valid floating point value").arg(s);
                } else if (type == contactfieldtype::Boolean) {
                    // This conversion cannot fail: any text other than True, Yes or 1 becomes
                    // false.
                    typed = s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
                            || s.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
                } else if (isDateType(type)) {
                    // The system's short format wins if both readings succeed; the ISO form is the
                    // fallback.
                    const QDate d = QLocale::system().toDate(s.trimmed(), QLocale::ShortFormat);
                    const QDate iso = QDate::fromString(s.trimmed(), Qt::ISODate);
                    ok = d.isValid() || iso.isValid();
                    typed = QDateTime(d.isValid() ? d : iso, QTime(0, 0));
                    if (!ok)
                        problem = QStringLiteral("'%1' is not a valid date").arg(s);
                } else {
                    // A size of 0 means that no length is known, and the text is then not checked.
                    // A text that is too long is refused rather than cut.
                    const int size = m_columnSizes.value(column.toUpper());
                    if (size > 0 && s.size() > size) {
                        ok = false;
                        problem = QStringLiteral("'%1' is longer than the %2 characters the field holds").arg(s).arg(size);
                    }
                }
                if (!ok) {
                    // The page and field are recorded so that the dialog can lead the user to the
                    // entry. The first invalid entry ends the conversion, so one problem is
                    // reported at a time.
                    m_focus = Focus{p, item.fieldName};
                    return makeError(ErrorKind::InvalidInput,
                                     QStringLiteral("%1\r\n\r\nThe data you entered in field %2 is not valid.").arg(problem, item.fieldName));
                }
                values.insert(column, typed);
            }
            }
        }
    }
    return values;
}

Result<bool> ContactEdit::accept()
{
    if (!okEnabled())
        return false;
    // A focus left by an earlier refused attempt must not outlive it, since this attempt may fail
    // elsewhere or succeed.
    m_focus.reset();
    return validateAndPost();
}

Result<bool> ContactEdit::cancel()
{
    // True lets the dialog close. That needs no question if there is nothing to save or no right
    // to save it.
    if (!okEnabled() || !m_changed)
        return true;
    if (!m_services.prompter)
        return true;
    const prompt::Answer answer =
        m_services.prompter->message(prompt::Kind::Confirmation, kCaption,
                                     QStringLiteral("Would you like to save changes to this contact before exiting?"),
                                     prompt::Buttons::YesNo);
    // Any answer but Yes gives up the changes. After Yes the result is that of a normal save, so a
    // refused entry returns false and the changes are kept.
    if (answer != prompt::Answer::Yes)
        return true;
    m_focus.reset();
    return validateAndPost();
}

Result<bool> ContactEdit::validateAndPost()
{
    // All conversions and list checks come before post(), so a refused entry leaves the table
    // untouched.
    auto custom = customColumnValues();
    if (!custom) {
        // Only invalid input is something the user can correct, so only that is shown here; a
        // failure of another kind is passed on.
        if (custom.errorKind() != ErrorKind::InvalidInput)
            return custom.failure();
        if (m_services.prompter)
            m_services.prompter->message(prompt::Kind::Error, kCaption, custom.error());
        return false;
    }
    // The pick lists: the custom pages' first, then the standard ones.
    for (int p = 0; p < m_pages.size(); ++p) {
        for (const ContactLayoutItem &item : m_pages.at(p).items) {
            if (item.kind != ContactControlKind::PickList)
                continue;
            // With no check name given, a refusal uses the list's title or, if that is empty, the
            // field name.
            auto refused = refusedBy(item.fieldName, customValue(item.fieldName).toString(), QString());
            if (!refused)
                return refused.failure();
            if (*refused) {
                m_focus = Focus{p, item.fieldName};
                if (m_services.prompter)
                    m_services.prompter->message(prompt::Kind::Error, kCaption, picklist::notInListMessage(**refused));
                return false;
            }
        }
    }
    for (ContactField f : kCheckOrder) {
        const ContactFieldInfo &info = contactFieldInfo(f);
        auto refused = refusedBy(info.pickField, text(f), info.checkName);
        if (!refused)
            return refused.failure();
        if (*refused) {
            // Page -1 stands for a standard box, which is on none of the custom pages and is
            // identified by its caption.
            m_focus = Focus{-1, info.caption};
            if (m_services.prompter)
                m_services.prompter->message(prompt::Kind::Error, kCaption, picklist::notInListMessage(**refused));
            return false;
        }
    }
    QHash<QString, QVariant> values = *custom;
    for (int f = 0; f < kContactFieldCount; ++f) {
        const ContactFieldInfo &info = fieldTable()[size_t(f)];
        // columnOf() gives the same spelling that the custom values are keyed by. If a custom page
        // shows a standard column too, this later insert replaces its value and the standard box
        // wins.
        const QString column = columnOf(info.column);
        if (column.isEmpty())
            continue;
        const QString &t = m_texts[size_t(f)];
        values.insert(column, t.isEmpty() ? QVariant() : QVariant(t));
    }
    auto posted = post(values);
    if (!posted) {
        // A conflict keeps the dialog open with the user's values. checkConcurrentChanges() has by
        // then updated the snapshot, so pressing OK again can get through.
        if (posted.errorKind() != ErrorKind::Conflict)
            return posted.failure();
        if (m_services.prompter)
            m_services.prompter->message(prompt::Kind::Error, kCaption, posted.error());
        return false;
    }
    m_changed = false;
    return true;
}

Result<void> ContactEdit::checkConcurrentChanges(const QHash<QString, QVariant> &changed)
{
    db::Connection &connection = *m_services.connection;
    QStringList columns = {QStringLiteral("LASTUSER"), QStringLiteral("LASTDATE")};
    // The key list is taken once, so the columns of the SELECT and the loop below agree in order.
    // The first changed column is result column 2, after the user and the date.
    const QStringList names = changed.keys();
    columns += names;
    QString sql = QStringLiteral("SELECT %1 FROM CONTACTS WHERE CONTACTS_ID = :id").arg(columns.join(QStringLiteral(", ")));
    // The row lock holds until the transaction of post() ends, so on PostgreSQL no other save can
    // slip in between this check and the UPDATE. This method must therefore be called inside that
    // transaction.
    if (connection.sqlMode() == db::SqlMode::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    auto rows = connection.query(sql, {{QStringLiteral(":id"), m_contactId}});
    if (!rows)
        return rows.failure();
    db::RecordSet &row = **rows;
    if (row.eof())
        return makeError(ErrorKind::NotFound,
                         QStringLiteral("Unable to locate the contact\r\nThis contact may have been deleted by another user"));
    QStringList conflicts;
    for (int k = 0; k < names.size(); ++k) {
        const QString &column = names.at(k);
        const int type = columnType(column);
        // Suppose A was read and B is to be written. If the table still holds A, nobody
        // interfered, and if it holds B, both users agree; only a third value such as C is a
        // conflict.
        const QVariant theirs = normalized(row.value(k + 2), type);
        const QVariant read = normalized(m_loaded.value(column.toUpper()), type);
        const QVariant mine = normalized(changed.value(column), type);
        if (theirs == read || theirs == mine)
            continue;
        conflicts << captionOfColumn(column);
        // Their value now counts as read: OK again writes this dialog's value over it.
        m_loaded.insert(column.toUpper(), row.value(k + 2));
    }
    // After a conflict between B and C the snapshot holds C. The next OK still sees B as a change,
    // finds the table equal to the snapshot and writes B. If yet another value was saved in the
    // meantime, it is refused again.
    if (conflicts.isEmpty())
        return {};
    const QString who = row.value(0).toString();
    const QDateTime when = row.value(1).toDateTime();
    const QString at = when.isValid() ? QLocale::system().toString(when, QLocale::ShortFormat) : QStringLiteral("an unknown time");
    return makeError(ErrorKind::Conflict,
                     QStringLiteral("While this window was open, the contact was saved by %1 at %2 (from another window or "
                                    "workstation), with a different %3 than yours. Your save was refused so that it does not "
                                    "overwrite that change.\r\nPress OK again to save your values over it, or Cancel to keep "
                                    "the other save.")
                         .arg(who.isEmpty() ? QStringLiteral("another user") : who, at, conflicts.join(QStringLiteral(", "))));
}

Result<void> ContactEdit::post(const QHash<QString, QVariant> &values)
{
    db::Connection &connection = *m_services.connection;
    // One moment is taken for the whole save, so the start and last stamps of a new contact are
    // identical.
    const QDateTime stamp = now();
    const QString lastDate = columnOf(QStringLiteral("LASTDATE"));
    const QString lastUser = columnOf(QStringLiteral("LASTUSER"));
    if (isNew()) {
        db::Params params;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            params.append({it.key(), it.value()});
        for (const auto &[name, value] : {std::pair<QString, QVariant>{QStringLiteral("STARTDATE"), stamp},
                                          {QStringLiteral("STARTUSER"), m_services.operId},
                                          {QStringLiteral("LASTDATE"), stamp},
                                          {QStringLiteral("LASTUSER"), m_services.operId}}) {
            const QString column = columnOf(name);
            // Stamp columns that the table does not have are left out instead of making the insert
            // fail.
            if (!column.isEmpty())
                params.append({column, value});
        }
        auto id = connection.insert(QStringLiteral("CONTACTS"), QStringLiteral("CONTACTS_ID"), params);
        if (!id)
            return id.failure();
        m_savedId = *id;
        // From here on the contact is an existing one, so saving again from the same object
        // updates this row instead of inserting a second. The snapshot is rebuilt from the
        // inserted values for that comparison.
        m_contactId = *id;
        m_loaded.clear();
        for (const auto &[name, value] : params)
            m_loaded.insert(name.toUpper(), value);
        return {};
    }
    // Only the columns this dialog changed: a stale copy never reverts what
    // another workstation saved in the columns it did not touch.
    QHash<QString, QVariant> changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int type = columnType(it.key());
        // Both sides are normalized by column type, so a mere difference in form, such as an empty
        // text against NULL, does not put a column into the UPDATE.
        if (normalized(it.value(), type) != normalized(m_loaded.value(it.key().toUpper()), type))
            changed.insert(it.key(), it.value());
    }
    db::Transaction transaction(connection);
    if (auto begun = transaction.begin(); !begun)
        return begun;
    // With no changed column there is nothing to conflict with, and the UPDATE below writes only
    // the stamps.
    if (!changed.isEmpty()) {
        if (auto checked = checkConcurrentChanges(changed); !checked)
            return checked;
    }
    QStringList sets;
    db::Params params{{QStringLiteral(":id"), m_contactId}};
    int n = 0;
    // Names are the table's own, while values are bound as parameters. Changes to CITY and ZIP may
    // give "CITY = :v0, ZIP = :v1"; n has to advance together with the iterator, so that each
    // placeholder meets its value.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it, ++n) {
        sets << QStringLiteral("%1 = :v%2").arg(it.key()).arg(n);
        params.append({QStringLiteral(":v%1").arg(n), it.value()});
    }
    if (!lastDate.isEmpty()) {
        sets << lastDate + QStringLiteral(" = :lastDate");
        params.append({QStringLiteral(":lastDate"), stamp});
    }
    if (!lastUser.isEmpty()) {
        sets << lastUser + QStringLiteral(" = :lastUser");
        params.append({QStringLiteral(":lastUser"), m_services.operId});
    }
    auto updated = connection.execute(QStringLiteral("UPDATE CONTACTS SET %1 WHERE CONTACTS_ID = :id").arg(sets.join(QStringLiteral(", "))),
                                      params);
    if (!updated)
        return updated.failure();
    // A save without changes skips the earlier check, so a contact deleted in the meantime is
    // noticed only here.
    if (*updated == 0)
        return makeError(ErrorKind::NotFound,
                         QStringLiteral("Unable to locate the contact\r\nThis contact may have been deleted by another user"));
    if (auto committed = transaction.commit(); !committed)
        return committed;
    // The snapshot moves on only after the commit. If a step before it fails, the old values stay
    // and the next attempt finds the same columns changed.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        m_loaded.insert(it.key().toUpper(), it.value());
    m_savedId = m_contactId;
    return {};
}

Result<bool> ContactEdit::remove()
{
    if (!deleteVisible())
        return false;
    // Without a prompter nobody can confirm, so nothing is deleted.
    if (!m_services.prompter
        || m_services.prompter->message(prompt::Kind::Confirmation, kCaption, QStringLiteral("Are you sure you want to delete this contact?"),
                                        prompt::Buttons::YesNo)
               != prompt::Answer::Yes)
        return false;
    auto deleted = m_services.connection->execute(QStringLiteral("DELETE FROM CONTACTS WHERE CONTACTS_ID = :id"),
                                                  {{QStringLiteral(":id"), m_contactId}});
    // The number of deleted rows is not looked at, so a contact that is already gone also counts
    // as removed.
    if (!deleted)
        return deleted.failure();
    return true;
}

} // namespace kv::client
