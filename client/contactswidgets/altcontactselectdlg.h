#pragma once

#include <contacts/altcontactfieldsmodel.h>
#include <contacts/altcontactselection.h>

#include <QDialog>

class QListView;
class QStringListModel;
class QTableView;

namespace kv::client {

// "Select Linked Record": the company records linked to a contact on the
// left, the selected record's result fields on the right. A thin window over
// AltContactSelection.
//
// Calling order: SetContactManager, Execute(contactId), then SelectedId when
// Execute returned true.
class TAltContactSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAltContactSelectDlg(QWidget *parent = nullptr);

    void SetContactManager(cmlinks::LinkRef link);
    // false without showing anything when the link has no alternate level.
    bool Execute(const QString &contactId);
    QString SelectedId() const { return m_selection.SelectedId(); }

    // Loads the records and fills the window without showing it (what
    // Execute does before it shows the dialog).
    bool prepare(const QString &contactId);
    AltContactSelection &selection() { return m_selection; }
    QListView *companyList() const { return m_list; }
    QTableView *fieldGrid() const { return m_grid; }

public Q_SLOTS:
    void lbCompaniesClick();

private:
    void refreshGrid();
    int currentCompany() const;

    AltContactSelection m_selection;
    QListView *m_list = nullptr;
    QStringListModel *m_companies = nullptr;
    QTableView *m_grid = nullptr;
    AltContactFieldsModel *m_fields = nullptr;
    bool m_filling = false; // the list's own choice while it is filled
};

} // namespace kv::client
