/*
 * Maintains the billing rates kept in RATES, from the list through editing one rate to a printed
 * report. The list passes the chosen id to the details page through the session, with "-1" for a
 * new rate. Loading the details page fills the choice lists with parallel id lists, then the
 * fields; a save turns the chosen positions back into ids. A mapped rate may carry a table of
 * codes, stored as XML in one column. A save writes the rate and the users' default rate in one
 * transaction.
 */
#include "billingrates.h"

#include <fieldpicker/fieldpicker.h>
#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>

#include <prompter/prompter.h>
#include <report/reportengine.h>

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>

namespace kv::config {

namespace {

const QString kCaption = QStringLiteral("KvConfig");
// Section names of the details form. store() passes the same constants to fail(), so a refused
// save can name the section in which the field was declared.
const QString kGeneral = QStringLiteral("General");
const QString kRate = QStringLiteral("Rate");
const QString kRestrictions = QStringLiteral("Restrictions");
const QString kDefaults = QStringLiteral("User Defaults");
// The first entry of the category and product lists. It is paired with id 0, which nullableId()
// turns into NULL on saving.
const QString kNoCategory = QStringLiteral("(No Specific Category)");
const QString kNoProduct = QStringLiteral("(No Specific Product)");

// A rate typed by the user as an exact amount with two decimals ("12.5" ->
// "12.50"); nullopt for anything that is no number (blank, two full stops).
std::optional<QString> fixed2(const QString &text)
{
    // Works on the text itself, not on a double, so no binary rounding slips in. A comma, a plus
    // sign or an exponent is refused, while ".5" gives "0.50" and "5." gives "5.00".
    const QString t = text.trimmed();
    if (t.isEmpty() || t.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    qint64 whole = 0, cents = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QString digits = negative ? t.mid(1) : t;
    const int dot = digits.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? digits : digits.left(dot);
    QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    // Refuses a lone "-" or ".", which have no digits on either side and would otherwise pass as
    // zero.
    if (intPart.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    for (QChar c : intPart + fraction)
        if (!c.isDigit())
            return std::nullopt;
    // Fifteen digits fit a qint64 with room to spare, so neither the conversion below nor the
    // carry from the cents can overflow.
    if (intPart.size() > 15)
        return std::nullopt;
    whole = intPart.isEmpty() ? 0 : intPart.toLongLong();
    // Round half away from zero at the third decimal.
    fraction = (fraction + QStringLiteral("000")).left(3);
    // The padded fraction has three digits: two give the cents and the third decides the rounding.
    // For "1.005" they are 0, 0 and 5, so cents becomes 1 and the result is "1.01".
    cents = fraction.left(2).toLongLong() + (fraction.at(2).digitValue() >= 5 ? 1 : 0);
    // Rounding can bring the cents to 100, which must carry over: "0.995" gives 99 + 1 = 100
    // cents, hence whole 1, cents 0 and "1.00".
    whole += cents / 100;
    cents %= 100;
    // The sign is dropped when the rounded amount is zero, so "-0.001" gives "0.00" and not
    // "-0.00". Cents are padded to two digits, so 5 cents print as "05".
    return QStringLiteral("%1%2.%3").arg(negative && (whole || cents) ? QStringLiteral("-") : QString()).arg(whole).arg(cents, 2, 10, QLatin1Char('0'));
}

// Empty text becomes a NULL that still has the string type, so the column is cleared instead of
// holding an empty string.
QVariant nullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Ids of zero or less mean that nothing is chosen and become a typed NULL. store() relies on this
// by passing 0 for an unset category, product, department or user.
QVariant nullableId(qint64 id)
{
    return id > 0 ? QVariant(id) : QVariant(QMetaType::fromType<qlonglong>());
}

} // namespace

// --- the table of codes

QString RateCodeTableXml(const QList<RateCode> &codes)
{
    // Gives a rate-lookup-table element with one item per code, in list order. An empty list still
    // gives the root element, so the text is not empty; loaded() tells a rate with codes from one
    // with a plain default by exactly that.
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("rate-lookup-table"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    doc.appendChild(root);
    for (const RateCode &c : codes) {
        QDomElement item = doc.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("code"), c.code);
        item.setAttribute(QStringLiteral("rate"), c.rate);
        // The attribute is written for the default entry alone; ParseRateCodeTable() takes its
        // absence, or another value than "-1", as not default.
        if (c.isDefault)
            item.setAttribute(QStringLiteral("default"), QStringLiteral("-1"));
        root.appendChild(item);
    }
    // An indent of -1 writes the XML without added line breaks or spaces.
    return doc.toString(-1);
}

// Reads back what RateCodeTableXml() writes. Blank or malformed XML gives an empty list without an
// error, and a missing attribute gives an empty text. Rates are taken as they stand, with no check
// that they are numbers.
QList<RateCode> ParseRateCodeTable(const QString &xml)
{
    QList<RateCode> codes;
    QDomDocument doc;
    if (xml.trimmed().isEmpty() || !doc.setContent(xml))
        return codes;
    for (QDomElement item = doc.documentElement().firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")))
        codes << RateCode{item.attribute(QStringLiteral("code")), item.attribute(QStringLiteral("rate")),
                          item.attribute(QStringLiteral("default")) == QLatin1String("-1")};
    return codes;
}

// A filter for single keystrokes: digits, the full stop and control characters such as Backspace.
// It sees one key at a time, so an entry such as "1.2.3" gets through here and is caught by
// fixed2().
bool RateKeyAccepted(QChar key)
{
    return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char('.') || key.category() == QChar::Other_Control;
}

// --- the models

RateCodeListModel::RateCodeListModel(QObject *parent)
    : RowTableModel({QStringLiteral("Code"), QStringLiteral("Rate")}, parent)
{
}

QVariant RateCodeListModel::cell(const RateCode &row, int column, int role) const
{
    // The two custom roles answer the same in both columns, so a view can ask about the rate or
    // the default mark from whichever cell it is drawing.
    switch (role) {
    case Qt::DisplayRole: return column == 0 ? row.code : row.rate;
    case Qt::TextAlignmentRole:
        return column == 1 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case RateCodeDefaultRole: return row.isDefault;
    case RateCodeRateRole: return row.rate;
    default: return {};
    }
}

// --- TBillingRatesList

TBillingRatesList::TBillingRatesList(const PageContext &context) : ListPage(QStringLiteral("TBillingRatesList"), context)
{
    setTitle(QStringLiteral("  Time & Materials Advanced Configuration"));
    setButtons({}, images::Next, QStringLiteral("Back"), images::Back);
    // The order of the columns must match the order in which fillRows() puts the cells.
    setColumns({QStringLiteral("Name"), QStringLiteral("Default Rate"), QStringLiteral("Rate Type"), QStringLiteral("Accounting Code")});
    addAction(QStringLiteral("btnAddRate"), QStringLiteral("Add Rate"));
    addAction(QStringLiteral("BtnEditRecord"), QStringLiteral("Edit Rate"));
    addAction(QStringLiteral("BtnDelete"), QStringLiteral("Delete Rate"));
    addAction(QStringLiteral("BtnPrintPreview"), QStringLiteral("Print Rates"));
    needsSelection({QStringLiteral("BtnEditRecord"), QStringLiteral("BtnDelete")});
}

void TBillingRatesList::loaded() { fillRows(); }

// Rebuilds the whole list from the database. If the query fails, the error is shown and the list
// is emptied, so no outdated rows stay on show.
void TBillingRatesList::fillRows()
{
    QList<Row> rows;
    auto rs = data().query(QStringLiteral("SELECT RATES_ID, RATENAME, RATEVALUE, RATETYPE, ACCTCODE FROM RATES ORDER BY RATENAME"));
    if (!rs) {
        prompter().error(kCaption, rs.error());
        setRows(rows);
        return;
    }
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        Row r;
        r.id = (*rs)->value(0).toLongLong();
        const QVariant value = (*rs)->value(2);
        // Amounts are shown with two decimals, so a stored "12.5" reads "12.50". A NULL stays
        // blank, and a value that fixed2() refuses is shown as stored.
        const QString rate = value.isNull() ? QString() : fixed2(value.toString()).value_or(value.toString());
        r.cells = {(*rs)->value(1).toString(), rate, (*rs)->value(3).toString(), (*rs)->value(4).toString()};
        rows << r;
    }
    setRows(rows);
}

void TBillingRatesList::activated(int row)
{
    // The row must be selected first, because the edit action takes its rate from the selection
    // and not from an argument.
    select(row);
    actionTriggered(QStringLiteral("BtnEditRecord"));
}

void TBillingRatesList::actionTriggered(const QString &name)
{
    // Printing and adding come before the selection check because they need no row.
    if (name == QLatin1String("BtnPrintPreview")) {
        auto pages = RatesReport(data().connection(), FormatSettings::system());
        if (!pages) {
            prompter().error(kCaption, pages.error());
            return;
        }
        // The pages are kept in the member before the signal goes out, so that whoever handles
        // previewReady() finds the new report there.
        m_report = std::move(*pages);
        Q_EMIT previewReady();
        return;
    }
    if (name == QLatin1String("btnAddRate")) {
        // The session value must be set before the page is shown, since the details page reads it
        // while loading; "-1" makes it start a new rate. The return point marked next is where
        // store() goes back to after a save.
        data().SetSession(sessionName(), QStringLiteral("-1"));
        manager().MarkReturnPoint();
        manager().ShowPage(pages::billingRateDetails(), true);
        return;
    }
    const int row = selected();
    // Without a valid row there is no id to edit or delete, so the remaining actions do nothing.
    if (row < 0 || row >= rows().size())
        return;
    const qint64 id = rows().at(row).id;
    if (name == QLatin1String("BtnEditRecord")) {
        data().SetSession(sessionName(), QString::number(id));
        manager().MarkReturnPoint();
        manager().ShowPage(pages::billingRateDetails(), true);
        return;
    }
    if (name != QLatin1String("BtnDelete"))
        return;
    if (!prompter().confirm(kCaption, QStringLiteral("Are you sure you wish to delete the selected rate?")))
        return;
    auto done = data().execute(QStringLiteral("DELETE FROM RATES WHERE RATES_ID = :id"), {{QStringLiteral(":id"), id}});
    if (!done) {
        prompter().error(kCaption, done.error());
        return;
    }
    // Read again from the database instead of removing one row, so the list also picks up what
    // else has changed there.
    fillRows();
    refresh();
}

// --- TBillingRateDetails

TBillingRateDetails::TBillingRateDetails(const PageContext &context) : SettingsFormPage(pages::billingRateDetails(), context)
{
    setTitle(QStringLiteral("  Billing Rate Details"));
    setButtons(QStringLiteral("Save"), images::Save, QStringLiteral("Cancel"), images::Cancel);
    addField({QStringLiteral("edRateName"), QStringLiteral("Rate Name:"), FieldType::Text, {}, {}, {}, {}, kGeneral});
    addField({QStringLiteral("edDescription"), QStringLiteral("Description:"), FieldType::Memo, {}, {}, {}, {}, kGeneral});
    addField({QStringLiteral("edCategory"), QStringLiteral("Category:"), FieldType::Choice, {}, {}, 0, {}, kGeneral});
    addField({QStringLiteral("edProduct"), QStringLiteral("Product:"), FieldType::Choice, {}, {}, 0, {}, kGeneral});
    // The order of these four choices is the order of rateTypes(), because the chosen position is
    // the index into it. applyRules() and store() also count on the last two, 2 and 3, being the
    // mapped kinds.
    addField({QStringLiteral("edRateType"), QStringLiteral("Rate based on:"), FieldType::Choice, {}, {}, 0,
              {QStringLiteral("Time (per hour)"), QStringLiteral("Material (per unit)"), QStringLiteral("Mapped Field-Time (per hour)"),
               QStringLiteral("Mapped Field-Material (per unit)")},
              kRate});
    addField({QStringLiteral("edAcctCode"), QStringLiteral("Accounting Code:"), FieldType::Text, {}, {}, {}, {}, kRate});
    addField({QStringLiteral("edRate"), QStringLiteral("Rate:"), FieldType::Text, {}, {}, {}, {}, kRate});
    addField({QStringLiteral("edMapping"), QStringLiteral("Value Mapping:"), FieldType::Text, {}, {}, {}, {}, kRate});
    addAction(QStringLiteral("btnMapping"), QStringLiteral("..."), kRate);
    // Starts at -1, with neither choice made. Position 0 means the mapped value is itself a rate,
    // 1 that it is looked up in the table of codes.
    addField({QStringLiteral("rbVariable"), QStringLiteral("Mapped value"), FieldType::Radio, {}, {}, -1,
              {QStringLiteral("Mapped value is a rate"), QStringLiteral("Mapped value is a code")}, kRate});
    addField({QStringLiteral("edDefaultRate"), QStringLiteral("Default:"), FieldType::Text, {}, {}, {}, {}, kRate});
    addField({QStringLiteral("lblUnit"), QStringLiteral("/ Hour"), FieldType::Note, {}, {}, {}, {}, kRate});
    addField({QStringLiteral("lvVariableCodeRates"), QStringLiteral("Codes"), FieldType::Choice, {}, {}, -1, {}, kRate});
    addAction(QStringLiteral("btnAddCode"), QStringLiteral("Add Rate"), kRate);
    addAction(QStringLiteral("btnEditCode"), QStringLiteral("Edit Rate"), kRate);
    addAction(QStringLiteral("btnDeleteCode"), QStringLiteral("Delete Rate"), kRate);
    // The positions carry meaning in loaded(), applyRules() and store(): 0 no limit, 1
    // supervisors, 2 one department, 3 one user. A new choice in the middle would shift them.
    addField({QStringLiteral("rgRestrictions"), QStringLiteral("Restrictions"), FieldType::Radio, {}, {}, 0,
              {QStringLiteral("No Restrictions"), QStringLiteral("Only allow Supervisors to use this rate"),
               QStringLiteral("Only allow users in the following department to use this rate"),
               QStringLiteral("Only allow the following user to use this rate")},
              kRestrictions});
    addField({QStringLiteral("cbDepartment"), QStringLiteral("Department:"), FieldType::Choice, {}, {}, 0, {}, kRestrictions});
    addField({QStringLiteral("cbUser"), QStringLiteral("User:"), FieldType::Choice, {}, {}, 0, {}, kRestrictions});
    addField({QStringLiteral("lblDefaults"),
              QStringLiteral("You can set this rate as the user default rate for any of the following users.  A user can only have one "
                             "default rate specified."),
              FieldType::Note, {}, {}, {}, {}, kDefaults});
    addField({QStringLiteral("clbUsers"), QStringLiteral("Users"), FieldType::CheckList, {}, {}, {}, {}, kDefaults});
    m_codesModel = new RateCodeListModel(this);
    // Runs when a line is checked in the users' list. The field's value is the list that store()
    // reads, so the click is written there; a list shorter than the clicked row is first padded
    // with unchecked entries.
    m_usersModel = new models::CheckListModel(
        [this](int row, bool on) {
            QVariantList checks = value(QStringLiteral("clbUsers")).toList();
            while (checks.size() <= row)
                checks << false;
            checks[row] = on;
            setValue(QStringLiteral("clbUsers"), checks);
        },
        this);
}

// Lists the products of one category. m_productIds runs parallel to the names, so a position in
// the list is also the position of its id. If the query fails, the entry for no product remains
// alone.
void TBillingRateDetails::fillProducts(int categoryIndex)
{
    QStringList names{kNoProduct};
    m_productIds = {0};
    // A position out of range counts as category id 0, the id paired with the entry for no
    // category.
    const qint64 categoryId = categoryIndex >= 0 && categoryIndex < m_categoryIds.size() ? m_categoryIds.at(categoryIndex) : 0;
    if (auto rs = data().query(QStringLiteral("SELECT PROD_ID, PRODDESC FROM PROD WHERE CATEGORY_ID = :c ORDER BY PRODDESC"),
                               {{QStringLiteral(":c"), categoryId}}))
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            m_productIds << (*rs)->value(0).toLongLong();
            names << (*rs)->value(1).toString();
        }
    setItems(QStringLiteral("edProduct"), names);
    // The old position belongs to the former list and could now point at another product, so the
    // choice goes back to the first entry.
    put(QStringLiteral("edProduct"), 0);
}

void TBillingRateDetails::loaded()
{
    // The lists are filled before the rate is read, because the rate's ids are turned into
    // positions by searching the id lists built here.
    QStringList categories{kNoCategory};
    m_categoryIds = {0};
    if (auto rs = data().query(QStringLiteral("SELECT CATEGORY_ID, CATNAME FROM CATEGORY ORDER BY CATNAME")))
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            m_categoryIds << (*rs)->value(0).toLongLong();
            categories << (*rs)->value(1).toString();
        }
    setItems(QStringLiteral("edCategory"), categories);
    QStringList depts;
    m_deptIds.clear();
    if (auto rs = data().query(QStringLiteral("SELECT DEPTS_ID, DEPTNAME FROM DEPTS ORDER BY DEPTNAME")))
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            m_deptIds << (*rs)->value(0).toLongLong();
            depts << (*rs)->value(1).toString();
        }
    setItems(QStringLiteral("cbDepartment"), depts);
    put(QStringLiteral("cbDepartment"), depts.isEmpty() ? -1 : 0); // the first one chosen
    QStringList users, defaults;
    QVariantList checks;
    m_userIds.clear();
    const QString rateKey = data().GetSession(TBillingRatesList::sessionName());
    if (auto rs = data().query(QStringLiteral("SELECT USERS_ID, OPERID, OPNAME, DEFAULT_RATE_ID FROM USERS ORDER BY OPERID")))
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            const QString oper = (*rs)->value(1).toString();
            // Users without an OPERID are passed over before anything is appended. That keeps
            // m_userIds, the names, the labels and the checks in step, so one index means the same
            // user in all four.
            if (oper.isEmpty())
                continue;
            m_userIds << (*rs)->value(0).toLongLong();
            users << oper;
            defaults << oper + QStringLiteral(" (") + (*rs)->value(2).toString() + QLatin1Char(')');
            const QVariant rate = (*rs)->value(3);
            // A user is checked when the stored default is this rate, compared as text. With the
            // key "-1" of a new rate, a user whose default is rate 12 stays unchecked.
            checks << QVariant(!rate.isNull() && rate.toString() == rateKey);
        }
    setItems(QStringLiteral("cbUser"), users);
    put(QStringLiteral("cbUser"), users.isEmpty() ? -1 : 0);
    setItems(QStringLiteral("clbUsers"), defaults);
    put(QStringLiteral("clbUsers"), checks);
    QList<models::CheckRow> lines;
    for (int i = 0; i < defaults.size(); ++i)
        lines << models::CheckRow{defaults.at(i), checks.at(i).toBool()};
    m_usersModel->setRows(lines);
    fillProducts(0);

    bool ok = false;
    // An empty or non-numeric session value counts as a new rate, the same as "-1".
    m_rateId = rateKey.toLongLong(&ok);
    if (!ok)
        m_rateId = -1;
    m_codes.clear();
    if (m_rateId != -1) {
        auto rs = data().query(QStringLiteral("SELECT * FROM RATES WHERE RATES_ID = :id"), {{QStringLiteral(":id"), m_rateId}});
        // The row may be gone by now, or the query may fail. The flag makes store() refuse to
        // save, so the form is not written to a rate that could not be read.
        if (!rs || (*rs)->eof()) {
            m_missing = true;
            prompter().error(kCaption, QStringLiteral("Object does not support IRates"));
            return;
        }
        auto &r = **rs;
        put(QStringLiteral("edRateName"), r.value(QStringLiteral("RATENAME")).toString());
        put(QStringLiteral("edDescription"), r.value(QStringLiteral("RATEDESCR")).toString());
        // indexOf() gives -1 for a category that is not in the list, which the max turns into 0,
        // the entry for no category. A NULL reads as 0 and finds that same entry, whose id is 0.
        const int category = std::max<int>(0, int(m_categoryIds.indexOf(r.value(QStringLiteral("CATEGORY_ID")).toLongLong())));
        put(QStringLiteral("edCategory"), category);
        // The products must be listed for this category before one is chosen: the call replaces
        // m_productIds and sets the choice back to 0.
        fillProducts(category);
        put(QStringLiteral("edProduct"), std::max<int>(0, int(m_productIds.indexOf(r.value(QStringLiteral("PROD_ID")).toLongLong()))));
        const QString type = r.value(QStringLiteral("RATETYPE")).toString().toUpper();
        put(QStringLiteral("edRateType"), std::max<int>(0, int(rateTypes().indexOf(type))));
        put(QStringLiteral("edAcctCode"), r.value(QStringLiteral("ACCTCODE")).toString());
        const QVariant value = r.value(QStringLiteral("RATEVALUE"));
        const QString valueText = value.isNull() ? QString() : fixed2(value.toString()).value_or(value.toString());
        if (type == QLatin1String("TIME") || type == QLatin1String("UNIT")) {
            put(QStringLiteral("edRate"), valueText);
        } else {
            put(QStringLiteral("edMapping"), r.value(QStringLiteral("RATEMAPPING")).toString());
            put(QStringLiteral("edDefaultRate"), valueText);
            const QString lookup = r.value(QStringLiteral("RATELOOKUP")).toString();
            // No column holds the kind of mapping; a filled RATELOOKUP means codes and an empty
            // one means that the mapped value is a rate.
            if (!lookup.isEmpty()) {
                m_codes = ParseRateCodeTable(lookup);
                put(QStringLiteral("rbVariable"), 1);
            } else {
                put(QStringLiteral("rbVariable"), 0);
            }
        }
        // The later checks win. A row with RATERESTRICTED set and a RATEUSERONLY of 7 first gives
        // 1 and ends as 3, restricted to that user.
        int restriction = 0;
        if (r.value(QStringLiteral("RATERESTRICTED")).toBool())
            restriction = 1;
        const QVariant dept = r.value(QStringLiteral("RATEDEPTONLY"));
        if (!dept.isNull() && !dept.toString().isEmpty()) {
            restriction = 2;
            put(QStringLiteral("cbDepartment"), std::max<int>(0, int(m_deptIds.indexOf(dept.toLongLong()))));
        }
        const QVariant user = r.value(QStringLiteral("RATEUSERONLY"));
        if (!user.isNull() && !user.toString().isEmpty()) {
            restriction = 3;
            put(QStringLiteral("cbUser"), std::max<int>(0, int(m_userIds.indexOf(user.toLongLong()))));
        }
        put(QStringLiteral("rgRestrictions"), restriction);
    }
    showCodes();
}

void TBillingRateDetails::showCodes()
{
    // Sorting m_codes itself, not a copy, keeps a row's position equal to its index in m_codes,
    // which selecting, editing and deleting rely on. The order is that of text, so "10" comes
    // before "9", and equal codes keep their order.
    std::stable_sort(m_codes.begin(), m_codes.end(), [](const RateCode &a, const RateCode &b) { return a.code < b.code; });
    QStringList items;
    for (const RateCode &c : m_codes)
        items << c.code + QStringLiteral("  ") + c.rate + (c.isDefault ? QStringLiteral("  (default)") : QString());
    setItems(QStringLiteral("lvVariableCodeRates"), items);
    m_codesModel->setRows(m_codes);
    // Sorting or a change of the table may have moved the entries, so an old index could name
    // another code. The selection is cleared both in the member and in the field.
    m_selectedCode = -1;
    put(QStringLiteral("lvVariableCodeRates"), -1);
}

// Goes through the field's value, from which changedBy() works out m_selectedCode, so field and
// member agree.
void TBillingRateDetails::selectCode(int index)
{
    setValue(QStringLiteral("lvVariableCodeRates"), index);
}

void TBillingRateDetails::changedBy(const QString &name)
{
    if (name == QLatin1String("edCategory")) {
        fillProducts(index(QStringLiteral("edCategory")));
    } else if (name == QLatin1String("lvVariableCodeRates")) {
        const int i = index(name);
        // A position outside the table becomes -1, which applyRules() reads as nothing selected
        // and so disables editing and deleting.
        m_selectedCode = i >= 0 && i < m_codes.size() ? i : -1;
    } else if (name == QLatin1String("clbUsers")) {
        // The check list shows the page's checks (it changes the lines that differ).
        const QVariantList checks = value(name).toList();
        QList<models::CheckRow> lines = m_usersModel->rows();
        // Lines beyond the end of the checks count as unchecked.
        for (int i = 0; i < lines.size(); ++i)
            lines[i].checked = i < checks.size() && checks.at(i).toBool();
        m_usersModel->setRows(lines);
    }
}

// Works out what is visible and enabled from the current choices alone, so it can be run again at
// any time. For type 2, for example, the unit reads "/ Hour", the fixed rate is hidden and the
// mapping fields are shown.
void TBillingRateDetails::applyRules()
{
    const int type = index(QStringLiteral("edRateType"));
    const bool mapped = type == 2 || type == 3;
    const bool perHour = type == 0 || type == 2;
    put(QStringLiteral("lblUnit"), perHour ? QStringLiteral("/ Hour") : QStringLiteral("/ Unit"));
    setVisible(QStringLiteral("edRate"), !mapped);
    for (const char *n : {"edMapping", "btnMapping", "rbVariable", "edDefaultRate", "lvVariableCodeRates", "btnAddCode", "btnEditCode",
                          "btnDeleteCode"})
        setVisible(QLatin1String(n), mapped);
    const int variable = index(QStringLiteral("rbVariable"));
    const bool isCode = variable == 1;
    setEnabled(QStringLiteral("edDefaultRate"), variable == 0);
    // The unit label serves the fixed rate and the default rate alike: it is enabled with a fixed
    // type, and with a mapped one while the default rate can be entered.
    setEnabled(QStringLiteral("lblUnit"), !mapped || variable == 0);
    for (const char *n : {"lvVariableCodeRates", "btnAddCode"})
        setEnabled(QLatin1String(n), isCode);
    setEnabled(QStringLiteral("btnEditCode"), isCode && m_selectedCode >= 0);
    setEnabled(QStringLiteral("btnDeleteCode"), isCode && m_selectedCode >= 0);
    const int restriction = index(QStringLiteral("rgRestrictions"));
    setEnabled(QStringLiteral("cbDepartment"), restriction == 2);
    setEnabled(QStringLiteral("cbUser"), restriction == 3);
    // Save stays enabled whatever the fields hold; store() checks them and names the one at fault.
    enableNext(true);
}

// Brings the rate of a code to two decimals, or shows an error and gives nullopt, so callers can
// just stop.
std::optional<QString> TBillingRateDetails::moneyText(const QString &rate)
{
    auto text = fixed2(rate);
    if (!text)
        prompter().error(kCaption, QStringLiteral("'%1' is not a valid floating point value").arg(rate));
    return text;
}

bool TBillingRateDetails::AddCode(const QString &code, const QString &rate, bool isDefault)
{
    // The amount is checked before the table is touched, so a refused entry leaves the codes and
    // their default mark as they were.
    const auto money = moneyText(rate);
    if (!money)
        return false;
    // At most one code is the default, so a new default takes the mark from the others.
    if (isDefault)
        for (RateCode &c : m_codes)
            c.isDefault = false;
    m_codes << RateCode{code, *money, isDefault};
    showCodes();
    refresh();
    return true;
}

bool TBillingRateDetails::EditCode(int i, const QString &code, const QString &rate, bool isDefault)
{
    if (i < 0 || i >= m_codes.size())
        return false;
    const auto money = moneyText(rate);
    if (!money)
        return false;
    // The mark is cleared from all entries, the edited one included, and the replacement below
    // brings it back. An edit that isn't the default leaves the other entries' marks alone, so the
    // table may end up with no default.
    if (isDefault)
        for (RateCode &c : m_codes)
            c.isDefault = false;
    m_codes[i] = RateCode{code, *money, isDefault};
    showCodes();
    refresh();
    return true;
}

void TBillingRateDetails::DeleteCode(int i)
{
    // A position of -1 ends here too, so the delete action can pass m_selectedCode on without a
    // check.
    if (i < 0 || i >= m_codes.size())
        return;
    m_codes.removeAt(i);
    showCodes();
    refresh();
}

void TBillingRateDetails::actionTriggered(const QString &name)
{
    if (name == QLatin1String("btnAddCode")) {
        // The dialog fills a local entry and the table changes only if it returns true, so
        // cancelling leaves no trace. With no dialog set, the action does nothing.
        RateCode entry;
        if (m_subRateDialog && m_subRateDialog(entry))
            AddCode(entry.code, entry.rate, entry.isDefault);
    } else if (name == QLatin1String("btnEditCode")) {
        if (m_selectedCode < 0 || m_selectedCode >= m_codes.size())
            return;
        // The index is kept apart from m_selectedCode, so the edit goes to the code that was
        // chosen when the dialog opened.
        const int selected = m_selectedCode;
        RateCode entry = m_codes.at(selected);
        if (m_subRateDialog && m_subRateDialog(entry))
            EditCode(selected, entry.code, entry.rate, entry.isDefault);
    } else if (name == QLatin1String("btnDeleteCode")) {
        DeleteCode(m_selectedCode);
    } else if (name == QLatin1String("btnMapping")) {
        PickMapping();
    }
    applyRules();
    Q_EMIT changed();
}

void TBillingRateDetails::PickMapping()
{
    auto link = data().LoadCurrentCMLink(true);
    if (!link) {
        prompter().error(kCaption, link.error());
        return;
    }
    // The model lives for this call alone and the dialog gets a reference to it, so the dialog
    // must be done with it when it returns.
    FieldPickerModel model(data().KelvaroDB());
    Result<void> ready = model.setLink(link.value());
    if (ready)
        ready = model.fill(TFieldSource::fsUserPickSource);
    if (!ready) {
        prompter().error(kCaption, ready.error());
        return;
    }
    const FieldPickerDialog &dialog = fieldPickerDialog();
    if (!dialog || !dialog(model, TFieldSource::fsUserPickSource))
        return;
    // A choice with neither table nor field clears the mapping. Otherwise both are joined by a
    // full stop, the form that store() asks for.
    if (model.TableName().isEmpty() && model.FieldName().isEmpty())
        setText(QStringLiteral("edMapping"), QString());
    else
        setText(QStringLiteral("edMapping"), model.TableName() + QLatin1Char('.') + model.FieldName());
}

// Records where the save failed and sends saveRefused() before the message, so a listener can
// bring up the field before the user reads the error.
bool TBillingRateDetails::fail(const QString &message, const QString &section, const QString &control)
{
    m_failedSection = section;
    m_failedControl = control;
    Q_EMIT saveRefused(section, control);
    prompter().error(kCaption, message);
    return false;
}

void TBillingRateDetails::store()
{
    // The marks of an earlier refused save are cleared, so after this attempt they tell about this
    // attempt.
    m_failedSection.clear();
    m_failedControl.clear();
    if (m_missing) {
        prompter().error(kCaption, QStringLiteral("Object does not support IRates"));
        return;
    }
    const QString name = text(QStringLiteral("edRateName"));
    // Clamped so that a choice of -1 reads as the first type instead of indexing outside
    // rateTypes().
    const int typeIndex = std::clamp(index(QStringLiteral("edRateType")), 0, 3);
    const QString type = rateTypes().at(typeIndex);
    const bool mapped = typeIndex >= 2;
    const int variable = index(QStringLiteral("rbVariable"));
    if (name.trimmed().isEmpty()) {
        fail(QStringLiteral("Unable to save rate.  Each rate must have a unique name."), kGeneral, QStringLiteral("edRateName"));
        return;
    }
    // fixed2() serves here as a check and its result is dropped: an entry of "12.5" passes and is
    // stored as "12.5".
    if (!mapped && !fixed2(text(QStringLiteral("edRate")))) {
        fail(QStringLiteral("Unable to save rate.  The rate value entered is not valid."), kRate, QStringLiteral("edRate"));
        return;
    }
    const QString mapping = text(QStringLiteral("edMapping")).trimmed();
    // Exactly one full stop is required, between table and field: "PROJ.RATE" passes, "RATE" and
    // "A.B.C" do not.
    if (mapped && (mapping.isEmpty() || mapping.count(QLatin1Char('.')) != 1)) {
        fail(QStringLiteral("Unable to save rate.  The rate value mapping entered is not valid."), kRate, QStringLiteral("edMapping"));
        return;
    }
    // The default is checked for choice 0 alone, because otherwise RATEVALUE is written as NULL
    // and the field is not used.
    if (mapped && variable == 0 && !fixed2(text(QStringLiteral("edDefaultRate")))) {
        fail(QStringLiteral("Unable to save rate.  The default rate value entered is not valid."), kRate, QStringLiteral("edDefaultRate"));
        return;
    }

    const int category = index(QStringLiteral("edCategory"));
    const int product = index(QStringLiteral("edProduct"));
    const int restriction = index(QStringLiteral("rgRestrictions"));
    const int dept = index(QStringLiteral("cbDepartment"));
    const int user = index(QStringLiteral("cbUser"));
    // The keys are column names, used below for both the insert and the update. At most one
    // restriction is written and the others are reset: with choice 2, the first department and
    // m_deptIds {5, 8}, RATEDEPTONLY is 5, RATEUSERONLY is NULL and RATERESTRICTED is false.
    db::Params values{{QStringLiteral("RATENAME"), name},
                      {QStringLiteral("RATEDESCR"), nullable(text(QStringLiteral("edDescription")))},
                      {QStringLiteral("CATEGORY_ID"), nullableId(category >= 0 && category < m_categoryIds.size() ? m_categoryIds.at(category) : 0)},
                      {QStringLiteral("PROD_ID"), nullableId(product >= 0 && product < m_productIds.size() ? m_productIds.at(product) : 0)},
                      {QStringLiteral("RATETYPE"), type},
                      {QStringLiteral("ACCTCODE"), text(QStringLiteral("edAcctCode"))},
                      {QStringLiteral("RATERESTRICTED"), restriction == 1},
                      {QStringLiteral("RATEDEPTONLY"), nullableId(restriction == 2 && dept >= 0 && dept < m_deptIds.size() ? m_deptIds.at(dept) : 0)},
                      {QStringLiteral("RATEUSERONLY"), nullableId(restriction == 3 && user >= 0 && user < m_userIds.size() ? m_userIds.at(user) : 0)}};
    // Money is stored exactly as typed, after the check that it is a number.
    if (!mapped) {
        // RATEMAPPING and RATELOOKUP are not among the values here, so an update leaves them as
        // they are; loaded() doesn't read them for a fixed type.
        values << qMakePair(QStringLiteral("RATEVALUE"), QVariant(text(QStringLiteral("edRate")).trimmed()));
    } else {
        values << qMakePair(QStringLiteral("RATEMAPPING"), QVariant(mapping));
        if (variable == 0) {
            values << qMakePair(QStringLiteral("RATEVALUE"), QVariant(text(QStringLiteral("edDefaultRate")).trimmed()));
            // The lookup must be cleared and not just left out, or an older table of codes would
            // make loaded() show this rate as one with codes.
            values << qMakePair(QStringLiteral("RATELOOKUP"), QVariant(QMetaType::fromType<QString>()));
        } else {
            values << qMakePair(QStringLiteral("RATELOOKUP"), QVariant(RateCodeTableXml(m_codes)));
            values << qMakePair(QStringLiteral("RATEVALUE"), QVariant(QMetaType::fromType<QString>()));
        }
    }

    auto &db = *data().connection();
    if (auto begun = db.beginTransaction(); !begun) {
        prompter().error(kCaption, begun.error());
        return;
    }
    // Rolls back before showing the message, so the transaction isn't held open while the user
    // reads it.
    auto abort = [&](const QString &error) {
        db.rollback();
        prompter().error(kCaption, error);
    };
    // The new id stays in a local until the commit. If a later step fails, m_rateId is still -1
    // and the next save inserts again instead of updating a row that was rolled back.
    qint64 id = m_rateId;
    if (id == -1) {
        auto inserted = db.insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"), values);
        if (!inserted)
            return abort(inserted.error());
        id = *inserted;
    } else {
        QStringList sets;
        db::Params params;
        for (const auto &v : values) {
            // Builds pairs such as "RATENAME = :RATENAME", so text and parameters come from the
            // same list and can't drift apart. Values are bound, not written into the statement.
            sets << v.first + QStringLiteral(" = :") + v.first;
            params << qMakePair(QLatin1Char(':') + v.first, v.second);
        }
        params << qMakePair(QStringLiteral(":id"), QVariant(id));
        auto done = db.execute(QStringLiteral("UPDATE RATES SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE RATES_ID = :id"),
                               params);
        if (!done)
            return abort(done.error());
    }
    // The users' default rate: checked users point here; unchecked users who
    // pointed here point nowhere; others are left alone.
    const QVariantList checks = value(QStringLiteral("clbUsers")).toList();
    for (int i = 0; i < m_userIds.size(); ++i) {
        const bool on = i < checks.size() && checks.at(i).toBool();
        const db::Params p{{QStringLiteral(":rate"), id}, {QStringLiteral(":user"), m_userIds.at(i)}};
        // A user has one default column, so checking a user here replaces whichever rate was the
        // default before.
        auto done = on ? db.execute(QStringLiteral("UPDATE USERS SET DEFAULT_RATE_ID = :rate WHERE USERS_ID = :user"), p)
                       : db.execute(QStringLiteral("UPDATE USERS SET DEFAULT_RATE_ID = NULL WHERE USERS_ID = :user AND DEFAULT_RATE_ID = :rate"), p);
        if (!done)
            return abort(done.error());
    }
    if (auto committed = db.commit(); !committed)
        return abort(committed.error());
    m_rateId = id;
    // The session now names the saved rate, so loading the details page again opens it and not a
    // new one.
    data().SetSession(TBillingRatesList::sessionName(), QString::number(id));
    if (manager().HasReturnPoint())
        manager().ReturnToMark();
    else
        manager().BackToPage(QStringLiteral("TBillingRatesList"));
}

// --- the rates report

namespace {

report::ReportObject reportText(double left, double top, double width, double height, const QString &content, bool bold = false,
                                double size = 9)
{
    return report::textObject(left, top, width, height, content, bold, size);
}

} // namespace

// Describes the report as data: a page header, a header for each rate type and one row per rate.
// Names in square brackets stand for values put in when the report is prepared.
report::ReportDesign RatesReportDesign()
{
    using report::Band;
    using report::BandKind;
    report::ReportDesign design;
    design.name = QStringLiteral("Rates Report");
    report::Dataset ds;
    ds.name = QStringLiteral("rates");
    // RATETYPE must come first in the order, since the group header depends on equal types
    // standing together; it gives TIME, UNIT, VARTIME, VARUNIT. The left joins keep rates that
    // have no product or category.
    ds.sql = QStringLiteral(
        "SELECT RATES.RATENAME, RATES.RATEVALUE, RATES.ACCTCODE, RATES.RATETYPE, PROD.PRODDESC AS PRODNAME, CATEGORY.CATNAME AS CATNAME, "
        "CASE RATES.RATETYPE WHEN 'TIME' THEN 'Fixed Time Billing Entries' "
        "WHEN 'VARTIME' THEN 'Fixed Time Billing Entries (Mapped Fields)' "
        "WHEN 'UNIT' THEN 'Material Billing Entries' "
        "WHEN 'VARUNIT' THEN 'Material Billing Entries (Mapped Fields)' "
        "ELSE 'Unknown Rate Type' END AS GROUPTITLE "
        "FROM (RATES LEFT JOIN PROD ON PROD.PROD_ID = RATES.PROD_ID) LEFT JOIN CATEGORY ON CATEGORY.CATEGORY_ID = RATES.CATEGORY_ID "
        "ORDER BY RATES.RATETYPE, RATES.RATENAME");
    design.datasets << ds;

    Band title;
    title.kind = BandKind::PageHeader;
    title.name = QStringLiteral("Header");
    title.height = 16;
    title.objects << reportText(0, 0, 180, 8, QStringLiteral("Quenlix Kelvaro Rates Report"), true, 14)
                  << reportText(0, 9, 180, 5, QStringLiteral("Printed [Date] [Time]"));
    design.bands << title;

    // Captions and values are both laid out from this table, so a changed width moves them
    // together. The columns start at 0, 50, 75, 111 and 146.
    const struct {
        const char *caption, *column;
        double width;
        const char *format;
    } columns[] = {{"Name", "RATENAME", 50, ""},
                   {"Rate Value", "RATEVALUE", 25, "%2.2f"},
                   {"Accounting Code", "ACCTCODE", 36, ""},
                   {"Category", "CATNAME", 35, ""},
                   {"Product", "PRODNAME", 35, ""}};
    Band group;
    group.kind = BandKind::GroupHeader;
    group.name = QStringLiteral("TypeHead");
    group.condition = QStringLiteral("RATETYPE");
    group.height = 13;
    group.objects << reportText(0, 1, 180, 6, QStringLiteral("[GROUPTITLE]"), true, 11);
    double left = 0;
    for (const auto &c : columns) {
        group.objects << reportText(left, 8, c.width, 5, QLatin1String(c.caption), true);
        left += c.width;
    }
    design.bands << group;

    Band row;
    row.kind = BandKind::Master;
    row.name = QStringLiteral("Row");
    row.dataset = QStringLiteral("rates");
    row.height = 5;
    // The running position starts again from the left edge, so the values stand under their
    // captions.
    left = 0;
    for (const auto &c : columns) {
        // One unit less than the column leaves a gap to the next value; the last one starts at
        // 146, is 34 wide and ends at 180, the width of the titles.
        report::ReportObject o = reportText(left, 0, c.width - 1, 5, QLatin1Char('[') + QLatin1String(c.column) + QLatin1Char(']'));
        o.format = QLatin1String(c.format);
        row.objects << o;
        left += c.width;
    }
    design.bands << row;
    return design;
}

// The engine needs the design and the connection before prepare(), which gives the finished pages
// or an error. The engine itself ends with this call, and the caller keeps the pages.
Result<report::PageModel> RatesReport(const std::shared_ptr<db::Connection> &connection, const FormatSettings &fs)
{
    report::ReportEngine engine;
    engine.setDesign(RatesReportDesign());
    engine.setConnection(connection);
    engine.setFormatSettings(fs);
    engine.setTitle(QStringLiteral("Rates Report"));
    return engine.prepare();
}

void registerBillingRatePages(PageRegistry &registry)
{
    // The names must be those used to move between the pages: the list opens the details by
    // pages::billingRateDetails(), and store() goes back to "TBillingRatesList" when no return
    // point is set.
    registry.addClass<TBillingRatesList>(QStringLiteral("TBillingRatesList"));
    registry.addClass<TBillingRateDetails>(pages::billingRateDetails());
}

} // namespace kv::config
