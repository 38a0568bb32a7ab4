#pragma once

// The field picker's list: one data field chosen out of the linked contact
// manager's fields, the user-defined inquiry fields, the inquiry's contact
// columns or the inquiry status columns. It answers with the field's name,
// its table and its prompt. The dialog that shows it (pickfieldwidgets) is
// installed by the window side (setFieldPickerDialog); without one nothing
// can be picked. KvConfig's pages and the client's question editor share it.

#include <contract/orvunknown.h>
#include <core/result.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kv::db {
class Connection;
}

namespace kv::cmlinks {

class TKelvaroData;

enum class TFieldSource { fsContactManager, fsUserDefinedInquiry, fsInquiryFields, fsInquiryStatusFields, fsUserPickSource };

struct PickerRow {
    QString prompt;
    QString fieldName;
    QString tableName;
};

class FieldPickerModel {
public:
    explicit FieldPickerModel(db::Connection &connection) : m_connection(connection) {}

    // The contact-manager link the first source reads; a null link disables
    // that source. A link without the contact-manager interface is refused.
    Result<void> setLink(const cmlinks::LinkRef &link);
    bool hasLink() const { return m_link != nullptr; }

    // Fills the list from the source (fsUserPickSource: empty); rows sorted by prompt.
    Result<void> fill(TFieldSource source);
    const QList<PickerRow> &rows() const { return m_rows; }
    void select(int row) { m_selected = row >= 0 && row < m_rows.size() ? row : -1; }
    int selected() const { return m_selected; }

    // The selected row's parts; empty when no row is selected.
    QString FieldName() const { return m_selected < 0 ? QString() : m_rows.at(m_selected).fieldName; }
    QString TableName() const { return m_selected < 0 ? QString() : m_rows.at(m_selected).tableName; }
    QString Caption() const { return m_selected < 0 ? QString() : m_rows.at(m_selected).prompt; }
    QString SelectedField() const { return m_selected < 0 ? QString() : TableName() + QLatin1Char('.') + FieldName(); }

    // The dialog's caption for a mode.
    static QString captionFor(TFieldSource mode);
    // One line of a link's field list ("path=type,length,label") as a row.
    static PickerRow linkFieldRow(const QString &line);
    // The user-defined inquiry fields with their default prompts, in order.
    static const QList<std::pair<QString, QString>> &userInquiryFields();
    static QString notSupported() { return QStringLiteral("Expected interface IOrvContactManager is not supported"); }

private:
    db::Connection &m_connection;
    cmlinks::LinkRef m_link;
    QList<PickerRow> m_rows;
    int m_selected = -1;
};

// Shows the picker modally in `mode` over the filled model; true when closed with OK.
using FieldPickerDialog = std::function<bool(FieldPickerModel &model, TFieldSource mode)>;
void setFieldPickerDialog(FieldPickerDialog dialog);
const FieldPickerDialog &fieldPickerDialog();

} // namespace kv::cmlinks
