#pragma once

#include <contacts/altcontactselection.h>

#include <QDialog>

class QListWidget;
class QTableWidget;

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
    QListWidget *companyList() const { return m_list; }
    QTableWidget *fieldGrid() const { return m_grid; }

public Q_SLOTS:
    void lbCompaniesClick();

private:
    void refreshGrid();

    AltContactSelection m_selection;
    QListWidget *m_list = nullptr;
    QTableWidget *m_grid = nullptr;
};

} // namespace kv::client
