#pragma once
// The list of a set's saved filters with Add, Edit, Delete, Copy, Move Up and
// Move Down. OK writes the whole set (StoreFilters); Cancel writes nothing.
//
// The list windows use it in this order: LockFilters on their TFilterData;
// when that succeeds LoadFilters on the data, then on this dialog, SetKind,
// Execute, refill their filter choice from the data; and UnlockFilters
// always (editFilterSet() below does all of it).
#include <filters/criterionmodel.h>
#include <filters/filterlistmodel.h>

#include <QDialog>

class QDialogButtonBox;
class QListView;
class QPushButton;

namespace kv::prompt {
class Prompter;
}

namespace kv::filters {

class TFilterData;

class TListFiltersDlg : public QDialog {
    Q_OBJECT
public:
    explicit TListFiltersDlg(prompt::Prompter *prompter, QWidget *parent = nullptr);

    void setPickListQuery(CriterionModel::PickListQuery query) { m_query = std::move(query); }
    void LoadFilters(const QString &setTitle, const QString &fieldList, TFilterData &data);
    void SetKind(FilterKind kind);
    // Modal; on OK stores the filters and returns true (a failing save is
    // shown and returns false).
    bool Execute();
    [[nodiscard]] Result<void> StoreFilters();

    FilterListModel &model() { return m_model; }
    QListView *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *upButton() const { return m_up; }
    QPushButton *downButton() const { return m_down; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnCopyClick();

private:
    void showState();
    bool editFilter(TFilterItem &filter);

    FilterListModel m_model;
    prompt::Prompter *m_prompter;
    CriterionModel::PickListQuery m_query;
    TFilterData *m_data = nullptr;
    QListView *m_list;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_copy;
    QPushButton *m_up;
    QPushButton *m_down;
    QDialogButtonBox *m_buttons;
};

// The whole editing visit of a list window: lock, reload, the dialog, and
// unlock (also when cancelled). True when the user confirmed and the set was
// written; the caller then refills its filter choice from `data`.
bool editFilterSet(TFilterData &data, const QString &setTitle, const QString &fieldList, FilterKind kind,
                   prompt::Prompter *prompter, QWidget *parent,
                   CriterionModel::PickListQuery query = {});

} // namespace kv::filters
