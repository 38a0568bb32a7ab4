#pragma once

// "New Inquiry": find the caller, check the contact's values, then create an
// inquiry, open one of the contact's open inquiries or re-open a finished one
// (NewInquiryModel). It is the rule book's INewInquiryWindow; RelinkInquiry
// runs it in relink mode.

#include <newinquiry/newinquirylists.h>
#include <newinquiry/newinquirymodel.h>
#include <rules/inquiryseams.h>

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

class TfrmNewInquiry : public QDialog, public INewInquiryWindow {
    Q_OBJECT
public:
    explicit TfrmNewInquiry(NewInquiryServices services, QWidget *parent = nullptr);
    ~TfrmNewInquiry() override;

    // INewInquiryWindow
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    void SetSearchField(const QString &fieldName) override;
    QString SearchField() const override { return m_model.SearchField(); }
    void SearchByEmail(const QString &value) override;
    void SetSearchText(const QString &text) override;
    void SelectContact(const QString &contactId) override;
    ModalResult ShowModal() override;
    std::shared_ptr<data::IINQUIRY> CreatedInquiry() const override { return m_created; }
    std::shared_ptr<data::IINQUIRY> ChosenInquiry() const override { return m_chosen; }

    // Relink mode: true only when the operator confirmed and the inquiry now
    // points at the chosen contact (the caller saves it).
    bool RelinkInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry);

    NewInquiryModel &model() { return m_model; }
    QLineEdit *searchEdit() const { return m_searchText; }
    QTableView *vstResults() const { return m_results; }
    QPushButton *btnCreateInq() const { return m_create; }
    QComboBox *cbxConName() const { return m_conName; }
    ModalResult modalResult() const { return m_result; }
    QComboBox *cbxDatabase() const { return m_database; }
    QPushButton *rzbtnNewContact() const { return m_newContact; }
    QPushButton *rzbtnEditContact() const { return m_editContact; }
    QTableView *lvCurrent() const { return m_current; }
    QTableView *lvHistory() const { return m_history; }

public Q_SLOTS:
    void rzbtnSearchClick();
    void btnCreateInqClick();
    void btnReopenClick();
    void rzbtnReOpenClick();
    void rzbtnNewContactClick();
    void rzbtnEditContactClick();

private:
    void showResults();
    void showContact();
    void fillList(QTableView *table, InquiryListModel *list, const std::unique_ptr<db::RecordSet> &rows);
    static int inquiryIdAt(const QTableView *table);
    void finish(ModalResult result);
    ContactEdits edits() const;

    prompt::Prompter *m_prompter; // the model's; declared first, filled before the services move on
    NewInquiryModel m_model;
    QComboBox *m_method;
    QComboBox *m_field;
    QLineEdit *m_searchText;
    QLabel *m_count;
    QTableView *m_results;
    ContactResultsModel *m_resultModel;
    QComboBox *m_conName;
    QLineEdit *m_company, *m_phone, *m_fax, *m_email, *m_city, *m_state, *m_zip, *m_user1, *m_user2;
    QTabWidget *m_pages;
    QWidget *m_currentPage, *m_historyPage, *m_contractPage;
    QTableView *m_current, *m_history;
    InquiryListModel *m_currentModel, *m_historyModel;
    QPushButton *m_open, *m_reopen, *m_create;
    QLabel *m_contract;
    QTimer *m_timer;
    QComboBox *m_database = nullptr;
    QPushButton *m_newContact = nullptr;
    QPushButton *m_editContact = nullptr;
    void updateContactButtons();
    QString focusedContactId() const;
    bool m_fillingResults = false; // a search's rows choose no contact by themselves
    bool m_relink = false;
    std::shared_ptr<data::IINQUIRY> m_relinkInquiry;
    bool m_relinked = false;
    ModalResult m_result = ModalResult::None;
    std::shared_ptr<data::IINQUIRY> m_created;
    std::shared_ptr<data::IINQUIRY> m_chosen;
};

} // namespace kv::inquiry
