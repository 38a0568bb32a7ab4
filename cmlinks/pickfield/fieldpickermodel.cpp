/*
 * Builds the list of fields a user can choose from and remembers which row was chosen. A source is
 * read by fill, which replaces the rows, sorts them and drops the selection, so select has to come
 * after it. Contact manager fields arrive as text lines from the link, the other sources come from
 * the database connection. The installed dialog is one function shared by the whole program.
 */
#include "fieldpickermodel.h"

#include <contract/istrings.h>
#include <contract/linkinterfaces.h>
#include <db/connection.h>
#include <standalone/tablecolumns.h>

#include <algorithm>

namespace kv::cmlinks {

namespace {
// Built on first use, so installing a dialog does not depend on the start order of other static
// objects. Until then the function is empty, and calling it would throw.
FieldPickerDialog &installed()
{
    static FieldPickerDialog dialog;
    return dialog;
}

// The n-th piece (from 1) of text cut at delimiter; empty when there are fewer.
QString token(const QString &text, QChar delimiter, int n)
{
    const QStringList pieces = text.split(delimiter);
    return n >= 1 && n <= pieces.size() ? pieces.at(n - 1) : QString();
}
} // namespace

void setFieldPickerDialog(FieldPickerDialog dialog) { installed() = std::move(dialog); }
const FieldPickerDialog &fieldPickerDialog() { return installed(); }

Result<void> FieldPickerModel::setLink(const cmlinks::LinkRef &link)
{
    // A null link passes, since it only turns the source off. A refused link leaves the former one
    // in place.
    if (link && !cmlinks::queryInterface<cmlinks::IOrvContactManager>(link))
        return makeError(notSupported());
    m_link = link;
    return {};
}

QString FieldPickerModel::captionFor(TFieldSource mode)
{
    switch (mode) {
    case TFieldSource::fsContactManager: return QStringLiteral("Contact Manager Fields");
    case TFieldSource::fsUserDefinedInquiry: return QStringLiteral("User Defined Inquiry Fields");
    case TFieldSource::fsInquiryFields:
    case TFieldSource::fsInquiryStatusFields: return QStringLiteral("Inquiry Fields");
    case TFieldSource::fsUserPickSource: break;
    }
    return QStringLiteral("Select Field Mapping");
}

PickerRow FieldPickerModel::linkFieldRow(const QString &line)
{
    // A line such as "Contacts.City=24,30,Town" is cut at the first equals sign: the path gives
    // table "Contacts" and field "City", the third piece after the sign gives prompt "Town".
    // Without an equals sign the prompt stays empty.
    const int eq = line.indexOf(QLatin1Char('='));
    const QString path = eq >= 0 ? line.left(eq) : line;
    const QString rest = eq >= 0 ? line.mid(eq + 1) : QString();
    PickerRow row;
    row.prompt = token(rest, QLatin1Char(','), 3);
    const QStringList pieces = path.split(QLatin1Char('.'));
    // A bare name is filed under "Contact"; "a.b.c" becomes table "a.b" and field "c". Splitting
    // yields at least one piece, so the last branch has two or more to read.
    if (pieces.size() == 1) {
        row.fieldName = path;
        row.tableName = QStringLiteral("Contact");
    } else if (pieces.size() == 3) {
        row.fieldName = pieces.at(2);
        row.tableName = pieces.at(0) + QLatin1Char('.') + pieces.at(1);
    } else {
        row.fieldName = pieces.at(1);
        row.tableName = pieces.at(0);
    }
    return row;
}

const QList<std::pair<QString, QString>> &FieldPickerModel::userInquiryFields()
{
    static const QList<std::pair<QString, QString>> fields = [] {
        QList<std::pair<QString, QString>> all;
        // The number is padded to two digits in the field name but not in the prompt:
        // USERFLD_TEXT01 goes with "User Text 1". The memo fields below have no padding in either.
        for (int i = 1; i <= 10; ++i)
            all.append({QStringLiteral("USERFLD_TEXT%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("User Text %1").arg(i)});
        for (int i = 1; i <= 5; ++i)
            all.append({QStringLiteral("USERFLD_DATE%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("User Date %1").arg(i)});
        for (int i = 1; i <= 5; ++i)
            all.append({QStringLiteral("USERFLD_NUM%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("User Num %1").arg(i)});
        for (int i = 1; i <= 4; ++i)
            all.append({QStringLiteral("USERFLD_MEMO%1").arg(i), QStringLiteral("User Memo %1").arg(i)});
        return all;
    }();
    return fields;
}

Result<void> FieldPickerModel::fill(TFieldSource source)
{
    // Cleared before anything can fail, so rows of the former source never remain after an error.
    m_rows.clear();
    m_selected = -1;
    switch (source) {
    case TFieldSource::fsContactManager: {
        if (!m_link)
            break;
        // Not tested for null because setLink has already refused a link without this interface.
        auto *cm = cmlinks::queryInterface<cmlinks::IOrvContactManager>(m_link);
        auto list = cm->GetFieldList();
        if (!list)
            return list.failure();
        for (const QString &line : cmlinks::copyStrings(list.value()).value_or(QStringList()))
            if (!line.trimmed().isEmpty())
                m_rows << linkFieldRow(line);
        break;
    }
    case TFieldSource::fsUserDefinedInquiry:
        for (const auto &[field, prompt] : userInquiryFields()) {
            auto rs = m_connection.query(QStringLiteral("SELECT CAPTION FROM FieldMap WHERE TableName = 'Inquiry' AND FieldName = :f"),
                                         {{QStringLiteral(":f"), field}});
            if (!rs)
                return rs.failure();
            (*rs)->first();
            // The default prompt stands in only when FieldMap has no row for the field; a stored
            // caption is taken as it is, even an empty one.
            const QString caption = (*rs)->eof() ? prompt : (*rs)->value(0).toString();
            m_rows << PickerRow{caption, field, QStringLiteral("Inquiry")};
        }
        break;
    case TFieldSource::fsInquiryFields:
    case TFieldSource::fsInquiryStatusFields: {
        // The flag picks the table and the name filter together. Inquiry columns are read from
        // INQUIRY but reported under VIEWINQUIRY, while status columns keep the table they were
        // read from.
        const bool status = source == TFieldSource::fsInquiryStatusFields;
        cmlinks::TableColumns columns(m_connection);
        auto list = columns.columns(status ? QStringLiteral("USERINQFIELDS") : QStringLiteral("INQUIRY"));
        if (!list)
            return list.failure();
        for (const cmlinks::TableColumn &c : list.value())
            if (c.name.toUpper().contains(status ? QLatin1String("USER") : QLatin1String("CON")))
                m_rows << PickerRow{c.name, c.name, status ? QStringLiteral("USERINQFIELDS") : QStringLiteral("VIEWINQUIRY")};
        break;
    }
    case TFieldSource::fsUserPickSource:
        break;
    }
    // Stable, so rows whose prompts differ only in case keep the order of their source.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const PickerRow &a, const PickerRow &b) { return a.prompt.compare(b.prompt, Qt::CaseInsensitive) < 0; });
    return {};
}

} // namespace kv::cmlinks
