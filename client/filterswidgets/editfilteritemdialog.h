#pragma once
// The editor of one criterion: field, operation, value (a plain value, a
// variable or specific date, or a pick list), parentheses and the join to
// the next criterion.
#include <filters/criterionmodel.h>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;

namespace kv::prompt {
class Prompter;
}

namespace kv::filters {

class TEditFilterItemDialog : public QDialog {
    Q_OBJECT
public:
    // `prompter` shows a failing pick-list query (may be null).
    explicit TEditFilterItemDialog(prompt::Prompter *prompter, QWidget *parent = nullptr);

    void setPickListQuery(CriterionModel::PickListQuery query) { m_model.setPickListQuery(std::move(query)); }
    void SetFields(const QString &setTitle, const QString &fieldList);
    // Shows `criterion` modally; on OK writes the controls back and returns true.
    bool Execute(TCriteriaItem &criterion);
    // Loads `criterion` without showing the dialog (Execute does this first).
    void load(const TCriteriaItem &criterion);
    // What OK writes (Execute does this on OK).
    void writeTo(TCriteriaItem &criterion);

    CriterionModel &model() { return m_model; }
    QComboBox *fieldCombo() const { return m_field; }
    QComboBox *operationCombo() const { return m_operation; }
    QLineEdit *valueEdit() const { return m_value; }
    QComboBox *pickCombo() const { return m_pick; }
    QComboBox *variableDateCombo() const { return m_variable; }
    QRadioButton *variableDateButton() const { return m_rbVariable; }
    QRadioButton *specificDateButton() const { return m_rbSpecific; }
    QDateEdit *dateEdit() const { return m_date; }
    QComboBox *joinCombo() const { return m_join; }
    QCheckBox *openParenBox() const { return m_open; }
    QCheckBox *closeParenBox() const { return m_close; }
    QStackedWidget *pages() const { return m_pages; }
    QDialogButtonBox *buttons() const { return m_buttons; }

private:
    void showFields();
    void showState();
    void cbFieldChange(int index);
    void cbOperationChange(int index);
    void reportError(const Result<void> &result);
    void collect();

    CriterionModel m_model;
    prompt::Prompter *m_prompter;
    bool m_updating = false;
    QLabel *m_fieldLabel;
    QComboBox *m_field;
    QComboBox *m_operation;
    QLabel *m_valueLabel;
    QLineEdit *m_value;
    QStackedWidget *m_pages;
    QRadioButton *m_rbVariable;
    QRadioButton *m_rbSpecific;
    QComboBox *m_variable;
    QDateEdit *m_date;
    QComboBox *m_pick;
    QCheckBox *m_open;
    QCheckBox *m_close;
    QComboBox *m_join;
    QDialogButtonBox *m_buttons;
};

} // namespace kv::filters
