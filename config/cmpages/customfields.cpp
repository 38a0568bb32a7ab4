/*
 * Turns custom field definitions into columns of CONTACTS with matching rows in CONFLDS and LISTS,
 * and drives this from a list page and an edit page. The list page puts an id into the session
 * value CMCustomFieldId and shows the edit page, which reads it on loading to tell a new field
 * from an existing one. Both pages make a ContactCustomFields on the stack for the operation at
 * hand, so what passes between them is the session value and the database. Failures come back as
 * Result values, which the pages show to the user.
 */
#include "customfields.h"

#include "cmpagenames.h"

#include <config/core/kelvarodata.h>
#include <db/connection.h>
#include <foundation/kelvaroconsts.h>
#include <prompter/prompter.h>

namespace kv::config {

namespace {
// Holds "-1" for a new field or the decimal CONFLDS_ID of the one to edit; the list page empties
// it when it loads.
const QString kSession = QStringLiteral("CMCustomFieldId");
const QString kCharacter = QStringLiteral("Character");

// Ignores case and blanks around the given name, so that a standard field stored with other
// capitals is still recognised.
bool isStandard(const QString &name)
{
    for (const QString &s : StandardContactFieldNames())
        if (s.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Reads the row the record set stands on, so callers check eof() first. A null FIELD_SIZE, as
// add() writes for types other than Character, becomes 0.
CustomField fieldOf(db::RecordSet &rs)
{
    CustomField f;
    f.id = rs.value(QStringLiteral("CONFLDS_ID")).toLongLong();
    f.prompt = rs.value(QStringLiteral("PROMPT")).toString();
    f.name = rs.value(QStringLiteral("FIELD_NAME")).toString();
    f.type = ContactCustomFields::typeName(rs.value(QStringLiteral("FIELD_TYPE")).toString());
    f.size = rs.value(QStringLiteral("FIELD_SIZE")).toInt();
    return f;
}
} // namespace

// The order matters: the edit page stores and restores the type by its position here, and its
// applyRules() takes position 0 to be Character. Moving Character would show the size box for
// another type.
const QStringList &ContactCustomFields::typeNames()
{
    static const QStringList names = {kCharacter,           QStringLiteral("Date"),  QStringLiteral("Number"),
                                      QStringLiteral("Decimal"), QStringLiteral("YesNo"), QStringLiteral("Memo")};
    return names;
}

// Only Character is stored under another word; "Date", for example, goes into FIELD_TYPE
// unchanged.
QString ContactCustomFields::storedType(const QString &typeName)
{
    return typeName == kCharacter ? QStringLiteral("PickList") : typeName;
}

// Undoes storedType(). Code that tests for Character relies on rows having passed through here,
// since the stored word does not equal kCharacter.
QString ContactCustomFields::typeName(const QString &storedType)
{
    return storedType.compare(QLatin1String("Picklist"), Qt::CaseInsensitive) == 0 ? kCharacter : storedType;
}

// The name goes unquoted into ALTER TABLE statements, so this check is what keeps other SQL text
// out of them. The ranges are plain ASCII, which refuses accented letters too. "Region_2" passes
// with 8 characters; "2Region" fails at its first character, and a name of 13 characters fails on
// length.
bool ContactCustomFields::validName(const QString &name)
{
    if (name.isEmpty() || name.size() > 12)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && (digit || c == u'_'))))
            return false;
    }
    return true;
}

bool ContactCustomFields::postgres() const { return m_connection.provider() == db::Provider::PostgreSQL; }

// Gives the text that follows the column name in ADD, so it may carry a DEFAULT clause as well as
// a type. A Character field of size 30 becomes varchar(30) on PostgreSQL, while SQLite gets a
// column with no length. Memo has no test of its own: it takes the last line, as would an unknown
// type.
QString ContactCustomFields::columnType(const CustomField &f) const
{
    const bool pg = postgres();
    // NOCASE makes SQLite compare and sort the column without regard to ASCII case. change()
    // writes the varchar form again by itself, so the two must stay in step.
    if (f.type == kCharacter)
        return pg ? QStringLiteral("varchar(%1)").arg(f.size) : QStringLiteral("TEXT COLLATE NOCASE");
    if (f.type == QLatin1String("Date"))
        return pg ? QStringLiteral("timestamp") : QStringLiteral("DATETIME");
    if (f.type == QLatin1String("Number"))
        return QStringLiteral("integer");
    // PostgreSQL rounds to four decimals here, 1.23456 becoming 1.2346; NUMERIC in SQLite sets no
    // such scale.
    if (f.type == QLatin1String("Decimal"))
        return pg ? QStringLiteral("numeric(19,4)") : QStringLiteral("NUMERIC");
    // With the default, contacts that exist before the column is added read as false instead of
    // null.
    if (f.type == QLatin1String("YesNo"))
        return pg ? QStringLiteral("boolean DEFAULT false") : QStringLiteral("BOOLEAN DEFAULT 0");
    return pg ? QStringLiteral("text") : QStringLiteral("TEXT");
}

Result<QList<CustomField>> ContactCustomFields::list()
{
    auto rs = m_connection.query(QStringLiteral("SELECT * FROM CONFLDS ORDER BY CONFLDS_ID"));
    if (!rs)
        return rs.failure();
    QList<CustomField> all;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        CustomField f = fieldOf(**rs);
        // CONFLDS can also hold rows for standard fields; they are dropped here, after the query,
        // because the standard names live in code.
        if (!isStandard(f.name))
            all << f;
    }
    return all;
}

Result<CustomField> ContactCustomFields::field(qint64 id)
{
    auto rs = m_connection.query(QStringLiteral("SELECT * FROM CONFLDS WHERE CONFLDS_ID = :id"), {{QStringLiteral(":id"), id}});
    if (!rs)
        return rs.failure();
    (*rs)->first();
    // The row may have been deleted since the list was read; that is answered as an error, not as
    // an empty field.
    if ((*rs)->eof())
        return makeError(QStringLiteral("Unable to locate record to edit"));
    return fieldOf(**rs);
}

// Case is ignored because unquoted column names do not differ by case: "Region" and "REGION" would
// be the same column. Rows of standard fields count as taken as well, since list()'s filter is not
// applied here.
Result<bool> ContactCustomFields::nameTaken(const QString &name)
{
    auto n = m_connection.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFLDS WHERE UPPER(FIELD_NAME) = UPPER(:n)"),
                                 {{QStringLiteral(":n"), name}});
    if (!n)
        return n.failure();
    return n->toInt() > 0;
}

// Checks the definition before the transaction begins, then makes the column, the CONFLDS row and
// the list row. The name check must come first, as the name is later pasted into SQL. The
// uniqueness check is repeated here although the edit page makes it too, so other callers get it
// as well.
Result<void> ContactCustomFields::add(const CustomField &f)
{
    if (!validName(f.name))
        return makeError(QStringLiteral("\"%1\" is not a valid field name.").arg(f.name));
    if (f.type == kCharacter && f.size <= 0)
        return makeError(QStringLiteral("A character field needs a size greater than 0."));
    auto taken = nameTaken(f.name);
    if (!taken)
        return taken.failure();
    if (taken.value())
        return makeError(notUnique());
    // SQLite and PostgreSQL both cover ALTER TABLE by a transaction, so column and rows belong to
    // one unit. Each error return below leaves before commit().
    db::Transaction transaction(m_connection);
    if (auto begun = transaction.begin(); !begun)
        return begun;
    // The name was checked as a plain identifier above: it is safe as SQL text.
    if (auto added = m_connection.execute(QStringLiteral("ALTER TABLE CONTACTS ADD %1 %2").arg(f.name, columnType(f))); !added)
        return added.failure();
    auto row = m_connection.insert(QStringLiteral("CONFLDS"), QStringLiteral("CONFLDS_ID"),
                                   {{QStringLiteral("TABLE_NAME"), QStringLiteral("Contacts")},
                                    {QStringLiteral("FIELD_NAME"), f.name},
                                    {QStringLiteral("PROMPT"), f.prompt},
                                    {QStringLiteral("FIELD_TYPE"), storedType(f.type)},
                                    {QStringLiteral("FIELD_SIZE"), f.type == kCharacter ? QVariant(f.size) : QVariant()}});
    if (!row)
        return row.failure();
    // The list is tied to its field by TABLE_NAME and FIELD_NAME, not by an id. remove() looks for
    // exactly 'CONTACTS' in capitals, so the spelling here must stay as it is, although the
    // CONFLDS row above uses "Contacts".
    if (f.type == kCharacter) {
        auto list = m_connection.insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                                        {{QStringLiteral("TITLE"), f.prompt},
                                         {QStringLiteral("FIELD_NAME"), f.name},
                                         {QStringLiteral("TABLE_NAME"), QStringLiteral("CONTACTS")},
                                         {QStringLiteral("ALLOW_BLANK"), true},
                                         {QStringLiteral("VALID_ENTRY"), false}});
        if (!list)
            return list.failure();
    }
    return transaction.commit();
}

// Uses the name to find the column and the id to find the CONFLDS row, so both must belong to the
// same field. Neither name nor type is written: a different name in f would not rename anything.
Result<void> ContactCustomFields::change(const CustomField &f)
{
    if (!validName(f.name))
        return makeError(QStringLiteral("\"%1\" is not a valid field name.").arg(f.name));
    db::Transaction transaction(m_connection);
    if (auto begun = transaction.begin(); !begun)
        return begun;
    if (f.type == kCharacter) {
        if (f.size <= 0)
            return makeError(QStringLiteral("A character field needs a size greater than 0."));
        // SQLite keeps text of any length in a column: only the row records the size.
        if (postgres()) {
            // The two arg() calls run one after the other, which works because a valid name holds
            // no '%' that the second could replace. "Region" with size 40 gives ALTER COLUMN
            // Region TYPE varchar(40).
            auto altered =
                m_connection.execute(QStringLiteral("ALTER TABLE CONTACTS ALTER COLUMN %1 TYPE varchar(%2)").arg(f.name).arg(f.size));
            if (!altered)
                return altered.failure();
        }
    }
    auto updated = m_connection.execute(QStringLiteral("UPDATE CONFLDS SET PROMPT = :p, FIELD_SIZE = :s WHERE CONFLDS_ID = :id"),
                                        {{QStringLiteral(":p"), f.prompt},
                                         {QStringLiteral(":s"), f.type == kCharacter ? QVariant(f.size) : QVariant()},
                                         {QStringLiteral(":id"), f.id}});
    if (!updated)
        return updated.failure();
    return transaction.commit();
}

// Needs id, name and type from the caller; the type decides whether a pick list is looked for, and
// the size is not used.
Result<void> ContactCustomFields::remove(const CustomField &f)
{
    if (!validName(f.name))
        return makeError(QStringLiteral("\"%1\" is not a valid field name.").arg(f.name));
    db::Transaction transaction(m_connection);
    if (auto begun = transaction.begin(); !begun)
        return begun;
    if (auto dropped = m_connection.execute(QStringLiteral("ALTER TABLE CONTACTS DROP COLUMN %1").arg(f.name)); !dropped)
        return dropped.failure();
    if (auto gone = m_connection.execute(QStringLiteral("DELETE FROM CONFLDS WHERE CONFLDS_ID = :id"), {{QStringLiteral(":id"), f.id}});
        !gone)
        return gone.failure();
    if (f.type == kCharacter) {
        const db::Params where = {{QStringLiteral(":n"), f.name}};
        // The items go first, because they are found through their LISTS row. With the order
        // reversed the subquery would find no list and the items would be left behind.
        auto items = m_connection.execute(QStringLiteral("DELETE FROM LISTITEM WHERE LISTS_ID IN (SELECT LISTS_ID FROM LISTS WHERE "
                                                         "TABLE_NAME = 'CONTACTS' AND UPPER(FIELD_NAME) = UPPER(:n))"),
                                          where);
        if (!items)
            return items.failure();
        auto lists = m_connection.execute(
            QStringLiteral("DELETE FROM LISTS WHERE TABLE_NAME = 'CONTACTS' AND UPPER(FIELD_NAME) = UPPER(:n)"), where);
        if (!lists)
            return lists.failure();
    }
    return transaction.commit();
}

// TCMCustomFieldsMenu

TCMCustomFieldsMenu::TCMCustomFieldsMenu(const PageContext &context) : ListPage(pages::cmCustomFieldsMenu(), context)
{
    setTitle(QStringLiteral("  Manage Standalone Contact Manager Custom Fields"));
    setColumns({QStringLiteral("Prompt"), QStringLiteral("Field Name"), QStringLiteral("Field Type"), QStringLiteral("Field Size")});
    addAction(QStringLiteral("rzbtnAdd"), QStringLiteral("&Add"));
    addAction(QStringLiteral("rzbtnEdit"), QStringLiteral("&Edit"));
    addAction(QStringLiteral("rzbtnDelete"), QStringLiteral("&Delete"));
    needsSelection({QStringLiteral("rzbtnEdit"), QStringLiteral("rzbtnDelete")});
    setButtons(QStringLiteral("&Menu"), images::Main);
}

void TCMCustomFieldsMenu::loaded()
{
    if (hasManager())
        manager().ShowBackButton(false);
    data().SetSession(kSession, QString());
    reload();
}

// On a failed query the error is shown and the rows already on the page stay as they were.
void TCMCustomFieldsMenu::reload()
{
    ContactCustomFields fields(data().KelvaroDB());
    auto all = fields.list();
    if (!all) {
        prompter().error(QStringLiteral("KvConfig"), all.error());
        return;
    }
    QList<Row> rows;
    for (const CustomField &f : all.value()) {
        Row r;
        // The order of the cells must follow setColumns() in the constructor; deletion reads them
        // back by position.
        r.cells = {f.prompt, f.name, f.type,
                   f.type.compare(kCharacter, Qt::CaseInsensitive) == 0 ? QString::number(f.size) : QStringLiteral("N/A")};
        r.id = f.id;
        r.marked = false;
        rows << r;
    }
    setRows(rows);
    applyRules();
    refresh();
}

void TCMCustomFieldsMenu::actionTriggered(const QString &name)
{
    // Handled before the selection test, since a new field needs no selected row.
    if (name == QLatin1String("rzbtnAdd")) {
        data().SetSession(kSession, QStringLiteral("-1"));
        manager().ShowPage(pages::cmCustomFieldProperties(), true);
        return;
    }
    if (selected() < 0)
        return;
    const Row &row = rows().at(selected());
    if (name == QLatin1String("rzbtnEdit")) {
        data().SetSession(kSession, QString::number(row.id));
        manager().ShowPage(pages::cmCustomFieldProperties(), true);
    } else if (name == QLatin1String("rzbtnDelete")) {
        if (prompter().message(prompt::Kind::Confirmation, QStringLiteral("KvConfig"),
                               QStringLiteral("Are you sure you want to delete this field?\r\n\r\nDeleting this field will also "
                                              "delete all data in this field."),
                               prompt::Buttons::YesNo)
            != prompt::Answer::Yes)
            return;
        ContactCustomFields fields(data().KelvaroDB());
        // The field is rebuilt from the row's cells: 0 is the prompt, 1 the name, 2 the type as
        // shown, which is the form remove() compares with Character. The size stays 0.
        CustomField f;
        f.id = row.id;
        f.prompt = row.cells.value(0);
        f.name = row.cells.value(1);
        f.type = row.cells.value(2);
        if (auto removed = fields.remove(f); !removed) {
            prompter().error(QStringLiteral("KvConfig"), removed.error());
            return;
        }
        reload();
    }
}

// There is nothing left to save: each change was committed when it was made.
void TCMCustomFieldsMenu::store() { manager().BackToPage(pages::cmLinkMenu()); }

// TCMCustomFieldProperties

namespace {
const QString kPrompt = QStringLiteral("edtPrompt");
const QString kName = QStringLiteral("edtFieldName");
const QString kType = QStringLiteral("cbxFieldType");
const QString kSize = QStringLiteral("edtFieldSize");
} // namespace

TCMCustomFieldProperties::TCMCustomFieldProperties(const PageContext &context)
    : SettingsFormPage(pages::cmCustomFieldProperties(), context)
{
    setTitle(QStringLiteral("  New Standalone Contact Manager Custom Field"));
    addField({kPrompt, QStringLiteral("Prompt:"), FieldType::Text, {}, {}, {}, {}, {}, 14});
    addField({kName, QStringLiteral("Field Name:"), FieldType::Text, {}, {}, {}, {}, {}, 12});
    addField({kType, QStringLiteral("Field Type:"), FieldType::Choice, {}, {}, {}, ContactCustomFields::typeNames()});
    addField({kSize, QStringLiteral("Field Size:"), FieldType::Number, {}, {}, {}, {}, {}, 20});
    setButtons(QStringLiteral("&Save"), images::Save);
}

// An empty or unreadable session value counts as a new field, just like "-1".
void TCMCustomFieldProperties::loaded()
{
    bool ok = false;
    m_id = data().GetSession(kSession).toLongLong(&ok);
    if (!ok)
        m_id = -1;
    // Set before the early return, so that a new field starts as Character with the size box in
    // view.
    put(kType, 0);
    if (m_id < 0)
        return;
    setTitle(QStringLiteral("  Standalone Contact Manager Custom Field Properties"));
    ContactCustomFields fields(data().KelvaroDB());
    auto f = fields.field(m_id);
    if (!f) {
        prompter().error(QStringLiteral("KvConfig"), f.error());
        m_id = -1;
        enableNext(false);
        return;
    }
    put(kPrompt, f->prompt);
    put(kName, f->name);
    put(kSize, f->size > 0 ? QString::number(f->size) : QString());
    // A stored type missing from typeNames() gives -1 here, and applyRules() then keeps Save
    // disabled.
    put(kType, int(ContactCustomFields::typeNames().indexOf(f->type)));
    m_oldSize = f->size;
    // Name and type are locked for an existing field because change() writes neither.
    setEnabled(kName, false);
    setEnabled(kType, false);
}

// A size is asked for only while its box is shown: Character with "0" or "abc" blocks saving,
// whereas Date passes with the box empty.
void TCMCustomFieldProperties::applyRules()
{
    const bool character = index(kType) == 0;
    setVisible(kSize, character);
    bool ok = !text(kPrompt).trimmed().isEmpty() && !text(kName).trimmed().isEmpty();
    if (character) {
        bool number = false;
        const int size = text(kSize).trimmed().toInt(&number);
        ok = ok && number && size > 0;
    }
    if (isNew()) {
        const bool validName = ContactCustomFields::validName(text(kName).trimmed());
        // An empty box is not flagged, so a fresh form shows no error mark, but saving stays
        // disabled until the name is valid.
        setFlagged(kName, !text(kName).isEmpty() && !validName);
        ok = ok && validName;
    }
    ok = ok && index(kType) >= 0;
    enableNext(ok);
}

void TCMCustomFieldProperties::store()
{
    CustomField f;
    f.id = m_id;
    f.prompt = text(kPrompt).trimmed();
    f.name = text(kName).trimmed();
    f.type = ContactCustomFields::typeNames().value(index(kType));
    // The box may be hidden and empty, which gives 0; add() and change() write no size for types
    // other than Character.
    f.size = text(kSize).trimmed().toInt();
    ContactCustomFields fields(data().KelvaroDB());
    if (isNew()) {
        // A failed lookup is not reported at this point: add() repeats the check and its error is
        // shown below.
        auto taken = fields.nameTaken(f.name);
        if (taken && taken.value()) {
            prompter().error(QStringLiteral("KvConfig"), ContactCustomFields::notUnique());
            return;
        }
        if (auto added = fields.add(f); !added) {
            prompter().error(QStringLiteral("KvConfig"), added.error());
            return;
        }
    } else {
        // Asked only when shrinking: from 30 to 20 the question appears, from 30 to 40 it does
        // not. Any answer but Yes leaves the page open with nothing written.
        if (f.type == kCharacter && f.size < m_oldSize
            && prompter().message(prompt::Kind::Warning, QStringLiteral("KvConfig"),
                                  QStringLiteral("The field size you are about to change to is smaller than the\r\noriginal field "
                                                 "size.  This may cause some data to be truncated.\r\n\r\nAre you sure you wish to "
                                                 "continue?"),
                                  prompt::Buttons::YesNo)
                   != prompt::Answer::Yes)
            return;
        if (auto changed = fields.change(f); !changed) {
            prompter().error(QStringLiteral("KvConfig"), changed.error());
            return;
        }
    }
    // Reached only after a successful write; a refused or failed one returns earlier and keeps
    // what was typed.
    manager().BackToPage(pages::cmCustomFieldsMenu());
}

} // namespace kv::config
