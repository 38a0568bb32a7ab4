#pragma once

// The form manager (TfrmIntakeFormManager) without widgets: the list of
// forms with category, product and status, and the commands New, Edit
// Properties, Copy (rows and headers copied, indented rows re-keyed to the
// copied parents), Delete (only with the IntakeDel settings group: the form,
// its layout, its headers, its filled-in forms and their answers) and Design.
// Also the properties dialog's model (TfrmIntakeFormEdit).

#include "intakebank.h"
#include "intakeservices.h"

#include <itemmodels/rowtablemodel.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::data {
class IINTAKEFORMS;
}

namespace kv::intake {

// The properties dialog's fields and check.
class IntakeFormEditModel {
public:
    explicit IntakeFormEditModel(IntakeServices services);

    void SetIntakeForm(const std::shared_ptr<data::IINTAKEFORMS> &form);
    std::shared_ptr<data::IINTAKEFORMS> form() const { return m_form; }
    CategoryProductPicker &picker() { return m_picker; }

    QString caption; // empty: none set
    QString createdBy, createdOn, modifiedBy, modifiedOn;
    QString name, description;
    bool active = true;

    // OK: an empty name is refused with its message; otherwise the record
    // receives the fields (the caller saves it).
    bool Accept();

private:
    IntakeServices m_services;
    std::shared_ptr<data::IINTAKEFORMS> m_form;
    CategoryProductPicker m_picker;
};

struct IntakeFormRow {
    std::shared_ptr<data::IINTAKEFORMS> form;
    int key = 0;
    QString name, category, product, active;
};

class IntakeFormListModel : public models::RowTableModel<IntakeFormRow> {
public:
    explicit IntakeFormListModel(QObject *parent = nullptr);

protected:
    QVariant cell(const IntakeFormRow &row, int column, int role) const override;
};

class IntakeFormManagerModel {
public:
    using PropertiesDialog = std::function<bool(IntakeFormEditModel &)>;
    // The designer over a form, shown modally.
    using Designer = std::function<void(const std::shared_ptr<data::IINTAKEFORMS> &)>;

    IntakeFormManagerModel(IntakeServices services, PropertiesDialog properties, Designer designer);

    static QStringList ColumnTitles();
    void LoadForms();
    IntakeFormListModel &list() { return m_list; }
    int RowCount() const { return int(m_list.rows().size()); }
    const IntakeFormRow &Row(int row) const { return m_list.row(row); }
    int rowOf(int formId) const;
    void headerClick(int column);

    // "&Delete Form" is offered only when the IntakeDel group exists.
    bool deleteOffered() const { return m_deleteOffered; }

    // The new form's key, or 0 when cancelled.
    int NewForm();
    bool EditProperties(int row);
    // The copy's key, or 0 when cancelled.
    int CopyForm(int row);
    bool DeleteForm(int row);
    void DesignForm(int row);

private:
    IntakeFormRow makeRow(const std::shared_ptr<data::IINTAKEFORMS> &form, int categoryId, int productId) const;
    void sortRows();

    IntakeServices m_services;
    PropertiesDialog m_properties;
    Designer m_designer;
    IntakeFormListModel m_list;
    bool m_deleteOffered = false;
    int m_sortColumn = -1;
    bool m_descending = false;
};

} // namespace kv::intake
