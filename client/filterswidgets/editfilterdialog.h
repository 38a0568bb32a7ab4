#pragma once
// The editor of one filter: its name, "Allow Quick Filter" (contacts only)
// and the criteria grid with Add / Edit / Delete Criteria. OK stays disabled
// while the name is empty or the parentheses do not balance.
#include <filters/criterionmodel.h>
#include <filters/filtereditmodel.h>

#include <QDialog>

#include <functional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kv::prompt {
class Prompter;
}

namespace kv::filters {

class TEditFilterItemDialog;

class TEditFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEditFilterDialog(prompt::Prompter *prompter, QWidget *parent = nullptr);

    void setPickListQuery(CriterionModel::PickListQuery query) { m_query = std::move(query); }
    void SetFields(const QString &setTitle, const QString &fieldList);
    void SetKind(FilterKind kind);
    // Edits `filter` modally; on OK writes its name, flag and filter text and
    // returns true. Criteria changes reach `filter` at once.
    bool Execute(TFilterItem &filter);
    // Starts editing without showing the dialog (Execute does this first).
    void begin(TFilterItem &filter);

    FilterEditModel &model() { return m_model; }
    QLineEdit *nameEdit() const { return m_name; }
    QCheckBox *quickFilterBox() const { return m_quick; }
    QTableView *grid() const { return m_grid; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *statusPanel() const { return m_status; }
    QPushButton *okButton() const;

    // Add Criteria, Edit Criteria, Delete Criteria.
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();

private:
    void showState();
    // Runs the criterion dialog on `criterion`; true on OK.
    bool editCriterion(TCriteriaItem &criterion);

    FilterEditModel m_model;
    prompt::Prompter *m_prompter;
    CriterionModel::PickListQuery m_query;
    QLineEdit *m_name;
    QCheckBox *m_quick;
    QTableView *m_grid;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QLabel *m_status;
    QDialogButtonBox *m_buttons;
};

} // namespace kv::filters
