#pragma once

// TfrmMainContacts: the main window's Contacts page, a thin widget over
// ContactsPage. Buttons and the filter box on top, the quick-filter panel,
// the list with its header menu and grid menu, the count below.

#include <contacts/contactspage.h>
#include <mainform/pageseams.h>

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace kv::client {

// What the page prints through (the report engine); empty: the print items are off.
struct ContactsPrinting {
    std::function<void(ContactsPage &page, QWidget *parent)> printContact;
    std::function<void(ContactsPage &page, QWidget *parent)> printList;
};

class TfrmMainContacts : public QWidget, public IPageForm {
    Q_OBJECT
public:
    TfrmMainContacts(ContactsPageServices services, ContactsPrinting printing, QWidget *parent = nullptr);
    ~TfrmMainContacts() override;

    ContactsPage &page() { return *m_page; }
    // IPageForm: reloads, keeping the focused contact.
    void activatePage() override;

    QTableView *grid() const { return grdContacts; }
    QComboBox *filterBox() const { return cbFilter; }
    QComboBox *limitBox() const { return cbDisplay; }
    QComboBox *columnBox() const { return cbWhere; }
    QLineEdit *valueBox() const { return edContains; }
    QWidget *quickFilterPanel() const { return pnlQuickFilter; }
    QLabel *statusLabel() const { return lblStatus; }
    QLabel *captionLabel() const { return lblContacts; }
    QPushButton *addButton() const { return btnAdd; }
    QPushButton *editButton() const { return btnEdit; }
    QPushButton *refreshButton() const { return btnRefresh; }
    QPushButton *mailButton() const { return btnEMail; }
    QTimer *quickFilterTimer() const { return m_timer; }
    // The header menu for header column `column` (-1: none), as it would open.
    QMenu *headerMenu(int column);
    // The grid's menu, as it would open.
    QMenu *gridMenu();
    // Selects a row of the list as a click does.
    void focusRow(int row);

public Q_SLOTS:
    void btnAddClick();
    void btnEditClick();
    void btnRefreshClick();
    void btnEMailClick();
    void cbFilterChange(int index);
    void loadContacts();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showColumns();
    void fillColumnBox();
    void fillFilterBox();
    void updateButtons();
    void syncFocus();
    bool report(const Result<void> &result);
    void saveGeometryOfColumns();

    std::unique_ptr<ContactsPage> m_page;
    ContactsPrinting m_printing;
    QLabel *lblContacts = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnEMail = nullptr;
    QComboBox *cbFilter = nullptr;
    QWidget *pnlQuickFilter = nullptr;
    QComboBox *cbDisplay = nullptr;
    QComboBox *cbWhere = nullptr;
    QLineEdit *edContains = nullptr;
    QTableView *grdContacts = nullptr;
    QLabel *lblStatus = nullptr;
    QTimer *m_timer = nullptr;
    QMenu *m_headerMenu = nullptr;
    QMenu *m_gridMenu = nullptr;
    bool m_filling = false;
    bool m_created = false;
};

} // namespace kv::client
