#pragma once

// The field view tabs of the inquiry window as the tab designer's dialogs edit
// them, without widgets: the fields of one view (FieldMap rows of a VIEWID)
// listed and cleared, and one field's mapping, prompt, editing and validation.
// Both write FieldMap at once. The validation codes offered depend on the
// configured contact-manager link module (CMLINK.GM, CMLINK.SA, ...).

#include "designersroles.h"

#include <fieldpicker/fieldpicker.h>
#include <core/result.h>
#include <itemmodels/rowtablemodel.h>

#include <QList>
#include <QString>

#include <utility>

namespace kv::db {
class Connection;
}

namespace kv::config {

// (code, description) pairs, in the order offered.
using ValidatorList = QList<std::pair<QString, QString>>;

struct ViewFieldRow {
    qint64 id = 0;
    int position = 0;
    QString prompt;
    QString fieldName;
    QString tableName;
    QString validator; // the stored code
    QString fieldType; // its description, " " when the code is not offered
    bool canModify = false;
};

// The fields of one view, in MAP_POSITION order.
class ViewTabFields {
public:
    ViewTabFields(db::Connection &connection, QString moduleKey);

    // The codes a view lists, by the link module.
    void LoadValidators();
    const ValidatorList &validators() const { return m_validators; }
    // The description of a code (without regard to case); " " when not offered.
    QString validatorText(const QString &code) const;

    int viewId() const { return m_viewId; }
    Result<void> LoadFields(int viewId);
    const QList<ViewFieldRow> &rows() const { return m_rows; }
    // Empties mapping, prompt and validation of the rows and sets CANMODIFY
    // to 0, all of them or none; then lists the view again.
    Result<void> clearFields(const QList<qint64> &ids);

private:
    db::Connection &m_connection;
    QString m_module;
    ValidatorList m_validators;
    int m_viewId = 0;
    QList<ViewFieldRow> m_rows;
};

// "Field #", "Prompt", "Field Name", "Table Name", "Field Type", "Can Modify"
// ("Yes"/"No", empty for a field without prompt).
class ViewFieldListModel : public models::RowTableModel<ViewFieldRow> {
    Q_OBJECT
public:
    explicit ViewFieldListModel(QObject *parent = nullptr);

protected:
    QVariant cell(const ViewFieldRow &row, int column, int role) const override;
};

// One field of a view, read by its FIELDMAP_ID.
class ViewFieldDetails {
public:
    ViewFieldDetails(db::Connection &connection, QString moduleKey);

    static QString missingRecord(const QString &id) { return QStringLiteral("Unable to locate FieldMap record \"%1\"").arg(id); }
    // Reads the row (NotFound with missingRecord when there is none) and
    // chooses the kind by its table.
    Result<void> load(const QString &fieldId);
    qint64 id() const { return m_id; }

    // The kind: an additional inquiry field or a contact-manager field.
    // Choosing one offers its codes again and takes editing and validation
    // from the row read.
    bool inquiryField() const { return m_inquiry; }
    void setInquiryField(bool inquiry);
    void LoadValidators();
    const ValidatorList &validators() const { return m_validators; }

    QString mapping() const { return m_mapping; }
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt) { m_prompt = prompt; }
    bool allowEdit() const { return m_allowEdit; }
    bool allowEditEnabled() const { return !m_inquiry; }
    void setAllowEdit(bool on);
    int validatorIndex() const { return m_validatorIndex; }
    void setValidatorIndex(int index);
    QString validatorCode() const;

    // The picker's mode for the kind, and its answer taken in: both parts
    // empty clear mapping and prompt.
    TFieldSource pickMode() const { return m_inquiry ? TFieldSource::fsUserDefinedInquiry : TFieldSource::fsContactManager; }
    void picked(const PickerRow &row);

    // TABLENAME and FIELDNAME of a mapping: an inquiry field is INQUIRY and
    // the text; a contact-manager path of three pieces keeps the first two as
    // the table; otherwise the first piece is the table and the last the field.
    static std::pair<QString, QString> splitMapping(const QString &mapping, bool inquiry);
    // Reads the row again and writes the field into it.
    Result<void> save();

private:
    db::Connection &m_connection;
    QString m_module;
    qint64 m_id = 0;
    QString m_idText;
    bool m_inquiry = false;
    bool m_rowCanModify = false;
    QString m_rowValidator;
    ValidatorList m_validators;
    QString m_mapping;
    QString m_prompt;
    bool m_allowEdit = false;
    int m_validatorIndex = -1;
};

} // namespace kv::config
