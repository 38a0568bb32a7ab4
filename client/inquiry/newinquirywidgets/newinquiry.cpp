/*
 * Puts the contact search, the chosen contact's values and its inquiries into one dialog, while
 * NewInquiryModel keeps the search rows and the chosen contact. A search passes the combo choices
 * to the model, and showResults then reloads the grid and calls showContact, which rebuilds the
 * edits and the extra tabs. Moving to another result row reaches showContact too, but after a
 * short timer. The command buttons leave their outcome in m_created, m_chosen or m_relinked and
 * close through finish, whose result ShowModal returns. In relink mode the Create button moves an
 * existing inquiry instead of making one.
 */
#include "newinquiry.h"

#include <rules/reporterrors.h>

#include <tables/kelvarodminterfaces.h>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::inquiry {

namespace {

// Sorting is off by default because a row number of the results grid is used directly as an index
// into the model's rows(); a sorted view would have to keep that match. The constructor turns it
// on for the two inquiry lists, which find their inquiry by a role of the row instead.
QTableView *makeTable(QWidget *parent, const QString &name)
{
    auto *table = new QTableView(parent);
    table->setObjectName(name);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setSortingEnabled(false);
    return table;
}

} // namespace

// Members are initialised in the order of their declaration, not of this list. m_prompter must
// therefore be declared before m_model, whose initialiser moves services away, and the tab pages
// before the tables, buttons and label that take them as parent.
TfrmNewInquiry::TfrmNewInquiry(NewInquiryServices services, QWidget *parent)
    : QDialog(parent), m_prompter(services.dialog.prompter), m_model(std::move(services)), m_method(new QComboBox(this)), m_field(new QComboBox(this)),
      m_searchText(new QLineEdit(this)), m_count(new QLabel(this)), m_results(makeTable(this, QStringLiteral("vstResults"))),
      m_conName(new QComboBox(this)), m_company(new QLineEdit(this)), m_phone(new QLineEdit(this)), m_fax(new QLineEdit(this)),
      m_email(new QLineEdit(this)), m_city(new QLineEdit(this)), m_state(new QLineEdit(this)), m_zip(new QLineEdit(this)),
      m_user1(new QLineEdit(this)), m_user2(new QLineEdit(this)), m_pages(new QTabWidget(this)), m_currentPage(new QWidget(this)),
      m_historyPage(new QWidget(this)), m_contractPage(new QWidget(this)), m_current(makeTable(m_currentPage, QStringLiteral("lvCurrent"))),
      m_history(makeTable(m_historyPage, QStringLiteral("lvHistory"))), m_open(new QPushButton(QStringLiteral("&Open"), m_currentPage)),
      m_reopen(new QPushButton(QStringLiteral("Re-&Open"), m_historyPage)),
      m_create(new QPushButton(QStringLiteral("Create New &Inquiry"), this)), m_contract(new QLabel(m_contractPage)),
      m_timer(new QTimer(this))
{
    m_resultModel = new ContactResultsModel(m_model, m_results);
    m_results->setModel(m_resultModel);
    m_currentModel = new InquiryListModel(InquiryListModel::currentColumns(), m_current);
    m_current->setModel(m_currentModel);
    m_historyModel = new InquiryListModel(InquiryListModel::historyColumns(), m_history);
    m_history->setModel(m_historyModel);
    setWindowTitle(QStringLiteral("New Inquiry"));
    m_method->addItems(m_model.searchMethods());
    m_method->setCurrentIndex(m_model.methodIndex);
    m_field->addItems(m_model.searchableCaptions());
    // An index of -1 leaves the combo with no field chosen.
    m_field->setCurrentIndex(m_model.fieldIndex);
    m_count->setVisible(false);
    m_conName->setObjectName(QStringLiteral("cbxConName"));
    m_conName->setEditable(true);
    m_create->setObjectName(QStringLiteral("btnCreateInq"));
    // Create stays off until showContact takes its state from the model's createEnabled.
    m_create->setEnabled(false);
    m_open->setObjectName(QStringLiteral("btnReopen"));
    m_reopen->setObjectName(QStringLiteral("rzbtnReOpen"));
    auto *search = new QPushButton(QStringLiteral("&Search"), this);
    search->setObjectName(QStringLiteral("rzbtnSearch"));

    m_database = new QComboBox(this);
    m_database->setObjectName(QStringLiteral("cbxDatabase"));
    m_database->addItems(m_model.databaseNames());
    m_database->setCurrentIndex(m_model.databaseIndex());
    m_database->setVisible(m_model.databaseChooserVisible());
    m_newContact = new QPushButton(m_model.newContactCaption(), this);
    m_newContact->setObjectName(QStringLiteral("rzbtnNewContact"));
    m_editContact = new QPushButton(m_model.editContactCaption(), this);
    m_editContact->setObjectName(QStringLiteral("rzbtnEditContact"));
    m_newContact->setVisible(m_model.newContactVisible());
    m_editContact->setVisible(m_model.editContactVisible());
    // The results grid's columns as the saved layout describes them.
    for (int c = 0; c < m_model.resultLayout().lines.size(); ++c)
        m_results->setColumnWidth(c, m_model.resultLayout().width(c));
    // The inquiry lists sort by a header click (dates as dates).
    for (QTableView *list : {m_current, m_history}) {
        list->setSortingEnabled(true);
        list->horizontalHeader()->setSortIndicatorShown(true);
        // Section -1 shows no sort arrow, so no column is marked as sorted before the first header
        // click.
        list->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_database);
    searchRow->addWidget(m_method);
    searchRow->addWidget(m_field);
    searchRow->addWidget(m_searchText, 1);
    searchRow->addWidget(search);
    auto *searchPage = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(m_results, 1);
    searchLayout->addWidget(m_count);

    auto *currentLayout = new QVBoxLayout(m_currentPage);
    currentLayout->addWidget(m_current, 1);
    currentLayout->addWidget(m_open, 0, Qt::AlignRight);
    auto *historyLayout = new QVBoxLayout(m_historyPage);
    historyLayout->addWidget(m_history, 1);
    historyLayout->addWidget(m_reopen, 0, Qt::AlignRight);
    (new QVBoxLayout(m_contractPage))->addWidget(m_contract);
    // Owned by the window until a tab shows them.
    for (QWidget *page : {m_currentPage, m_historyPage, m_contractPage})
        page->hide();
    // The search page must stay at index 0: showContact removes the tabs from index 1 upwards.
    m_pages->addTab(searchPage, QStringLiteral("Search"));

    auto *contact = new QFormLayout;
    contact->addRow(QStringLiteral("Contact"), m_conName);
    contact->addRow(QStringLiteral("Company"), m_company);
    contact->addRow(QStringLiteral("Phone"), m_phone);
    contact->addRow(QStringLiteral("Fax"), m_fax);
    contact->addRow(QStringLiteral("E-mail"), m_email);
    contact->addRow(QStringLiteral("City"), m_city);
    contact->addRow(QStringLiteral("State"), m_state);
    contact->addRow(QStringLiteral("Zip"), m_zip);
    contact->addRow(m_model.userFieldCaption(1), m_user1);
    contact->addRow(m_model.userFieldCaption(2), m_user2);

    auto *contactButtons = new QHBoxLayout;
    contactButtons->addWidget(m_newContact);
    contactButtons->addWidget(m_editContact);
    contact->addRow(contactButtons);

    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_create);
    buttons->addWidget(cancel);
    auto *body = new QHBoxLayout;
    body->addWidget(m_pages, 3);
    body->addLayout(contact, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // Each start() begins the 50 ms again, so stepping through rows with a held arrow key loads a
    // contact only after the movement pauses.
    m_timer->setSingleShot(true);
    m_timer->setInterval(50);
    // A rule that raises (the contact link, the numbering, the defaults'
    // settings) leaves the window open with an error box.
    auto reported = [this](void (TfrmNewInquiry::*slot)()) {
        // The slot pointer is copied into both lambdas because the returned handler runs long
        // after this call has ended.
        return [this, slot] { RunReportingErrors(m_prompter, [this, slot] { (this->*slot)(); }); };
    };
    connect(search, &QPushButton::clicked, this, reported(&TfrmNewInquiry::rzbtnSearchClick));
    connect(m_searchText, &QLineEdit::returnPressed, this, reported(&TfrmNewInquiry::rzbtnSearchClick));
    connect(m_create, &QPushButton::clicked, this, reported(&TfrmNewInquiry::btnCreateInqClick));
    connect(m_open, &QPushButton::clicked, this, reported(&TfrmNewInquiry::btnReopenClick));
    connect(m_reopen, &QPushButton::clicked, this, reported(&TfrmNewInquiry::rzbtnReOpenClick));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(ModalResult::Cancel); });
    connect(m_newContact, &QPushButton::clicked, this, reported(&TfrmNewInquiry::rzbtnNewContactClick));
    connect(m_editContact, &QPushButton::clicked, this, reported(&TfrmNewInquiry::rzbtnEditContactClick));
    // The activated signal comes from the operator's choice and not from setCurrentIndex, so
    // setting the combo in code does not select a database again.
    connect(m_database, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        RunReportingErrors(m_prompter, [this, index] {
            m_model.selectDatabase(index);
            showResults();
        });
    });
    // This must follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(m_results->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // While showResults reloads the grid and selects its first row, the row changes are its
        // own and must not start a load.
        if (m_fillingResults)
            return;
        // Rows changing quickly load only the last contact.
        m_timer->stop();
        // Until the timer has fired, the model still holds the previous contact; with Create left
        // on, a quick click would make the inquiry for that one.
        m_create->setEnabled(false);
        if (current.isValid())
            m_timer->start();
    });
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The row is looked up again and checked against the rows, since the grid may have been
        // refilled while the timer was waiting.
        const int row = m_results->currentIndex().isValid() ? m_results->currentIndex().row() : -1;
        if (row >= 0 && row < m_model.rows().size()) {
            RunReportingErrors(m_prompter, [this, row] {
                m_model.SelectContact(m_model.rows().at(row).contactId);
                showContact();
            });
        }
    });
    // A double click does the same as the Create button, relinking included, and is ignored while
    // that button is off.
    connect(m_results, &QTableView::doubleClicked, this, [this] {
        if (m_create->isEnabled())
            RunReportingErrors(m_prompter, [this] { btnCreateInqClick(); });
    });
    // Reacts to the operator's choice alone; when showContact refills the list, this does not run
    // and the edits are not written twice.
    connect(m_conName, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_model.selectContactEntry(index);
        const TContact &c = m_model.contacts().at(index);
        m_company->setText(c.Company);
        m_phone->setText(c.Phone);
        m_fax->setText(c.Fax);
        m_email->setText(c.Email);
        m_city->setText(c.City);
        m_state->setText(c.State);
        m_zip->setText(c.Zip);
        m_user1->setText(c.UsrFld[0]);
        m_user2->setText(c.UsrFld[1]);
    });
    m_searchText->setFocus();
    updateContactButtons();
    // The outside tool's results file, once the window runs.
    if (!m_model.outsideTool().resultsDirectory.isEmpty())
        QTimer::singleShot(0, this, [this] {
            // The zero delay puts this off until the event loop runs, after the constructor has
            // finished, so that an error box or a search does not interrupt the building of the
            // window.
            RunReportingErrors(m_prompter, [this] {
                if (m_model.readToolResults())
                    showResults();
            });
        });
}

TfrmNewInquiry::~TfrmNewInquiry() = default;

void TfrmNewInquiry::updateContactButtons()
{
    m_newContact->setEnabled(m_model.newContactEnabled());
    m_editContact->setEnabled(m_model.editContactEnabled());
}

// Empty when no row is current or the row lies outside the model's rows; the model's NewContact
// and EditContact take that empty id as their default too.
QString TfrmNewInquiry::focusedContactId() const
{
    const int row = m_results->currentIndex().isValid() ? m_results->currentIndex().row() : -1;
    return row >= 0 && row < m_model.rows().size() ? m_model.rows().at(row).contactId : QString();
}

void TfrmNewInquiry::rzbtnNewContactClick()
{
    const QString before = m_model.contactId();
    // The chosen contact can have changed even when NewContact answers false, so the id from
    // before is compared as well. With rows present the whole grid is reloaded, otherwise the
    // contact area alone.
    if (m_model.NewContact(focusedContactId()) || m_model.contactId() != before) {
        if (!m_model.rows().isEmpty())
            showResults();
        else
            showContact();
    }
    updateContactButtons();
}

void TfrmNewInquiry::rzbtnEditContactClick()
{
    // showContact overwrites the edits, so after an edit that changed nothing the values typed by
    // the operator stay.
    if (m_model.EditContact(focusedContactId()))
        showContact();
    updateContactButtons();
}

void TfrmNewInquiry::SetSearchField(const QString &fieldName)
{
    m_model.SelectSearchField(fieldName);
    // A caption that is not found leaves the model's index at none, and the combo then shows no
    // field.
    m_field->setCurrentIndex(m_model.fieldIndex);
}

void TfrmNewInquiry::SearchByEmail(const QString &value)
{
    m_model.SearchByEmail(value);
    // Here the combos follow the model after its search, the reverse of rzbtnSearchClick, where
    // the operator's choices go to the model first.
    m_method->setCurrentIndex(m_model.methodIndex);
    m_field->setCurrentIndex(m_model.fieldIndex);
    showResults();
}

void TfrmNewInquiry::SetSearchText(const QString &text) { m_searchText->setText(text); }

// Shows a contact directly, without a search; the results grid keeps its rows.
void TfrmNewInquiry::SelectContact(const QString &contactId)
{
    m_model.SelectContact(contactId);
    showContact();
}

void TfrmNewInquiry::rzbtnSearchClick()
{
    // Changing a combo does not inform the model, so both indexes have to be handed over before
    // Search runs.
    m_model.methodIndex = m_method->currentIndex();
    m_model.fieldIndex = m_field->currentIndex();
    m_model.Search(m_searchText->text());
    showResults();
}

void TfrmNewInquiry::showResults()
{
    // Covers the reload and selectRow(0), both of which can change the current row. The contact
    // area is then filled at once by showContact from the contact the model holds, without the
    // timer.
    m_fillingResults = true;
    m_resultModel->reload();
    m_count->setText(m_model.recordCountText());
    m_count->setVisible(m_model.recordCountVisible());
    updateContactButtons();
    if (!m_model.rows().isEmpty()) {
        m_results->selectRow(0);
        m_results->setFocus();
    }
    m_fillingResults = false;
    showContact();
}

void TfrmNewInquiry::fillList(QTableView *table, InquiryListModel *list, const std::unique_ptr<db::RecordSet> &rows)
{
    list->load(rows.get());
    // Selecting the first row gives inquiryIdAt a current row, so Open and Re-Open work without a
    // click in the list.
    if (list->rowCount() > 0)
        table->selectRow(0);
}

// Answers -1 when no row is current, which the two open commands turn into a null inquiry. The id
// comes from the row's role, so it stays right after sorting.
int TfrmNewInquiry::inquiryIdAt(const QTableView *table)
{
    const QModelIndex current = table->currentIndex();
    return current.isValid() ? current.data(int(InquiryListRole::InquiryId)).toInt() : -1;
}

void TfrmNewInquiry::showContact()
{
    // removeTab takes a page out without deleting it, so the same three pages are hidden here and
    // added again below when the new contact needs them.
    while (m_pages->count() > 1) {
        QWidget *page = m_pages->widget(1);
        m_pages->removeTab(1);
        page->hide();
    }
    m_conName->clear();
    for (const TContact &c : m_model.contacts())
        m_conName->addItem(c.text);
    const int selected = m_model.selectedContact();
    // With no selected entry (-1) an empty TContact clears all the edits, so no value of the
    // previous contact remains.
    const TContact c = selected >= 0 ? m_model.contacts().at(selected) : TContact{};
    m_conName->setCurrentIndex(selected);
    m_company->setText(c.Company);
    m_phone->setText(c.Phone);
    m_fax->setText(c.Fax);
    m_email->setText(c.Email);
    m_city->setText(c.City);
    m_state->setText(c.State);
    m_zip->setText(c.Zip);
    m_user1->setText(c.UsrFld[0]);
    m_user2->setText(c.UsrFld[1]);
    m_create->setEnabled(m_model.createEnabled());
    updateContactButtons();
    // Without a contact the search tab stays alone and no inquiries are queried.
    if (m_model.contactId().isEmpty())
        return;
    // Relinking needs a contact and not another inquiry, so the Current and History tabs are left
    // out in that mode; the Contract tab can still appear.
    if (m_model.currentVisible() && !m_relink) {
        fillList(m_current, m_currentModel, m_model.currentInquiries());
        m_open->setEnabled(m_currentModel->rowCount() > 0);
        m_pages->addTab(m_currentPage, QStringLiteral("Current"));
    }
    if (m_model.historyVisible() && !m_relink) {
        fillList(m_history, m_historyModel, m_model.historyInquiries());
        m_reopen->setEnabled(m_historyModel->rowCount() > 0);
        m_pages->addTab(m_historyPage, QStringLiteral("History"));
    }
    if (m_model.contractVisible()) {
        const ContractInfo info = m_model.contractInfo();
        // All five texts go in through one arg call, so a percent sign followed by a digit in a
        // type name is not taken for a placeholder. A counted contract with 10, 4 and 6 adds the
        // line Purchased 10, used 4, balance 6; others add nothing.
        m_contract->setText(QStringLiteral("%1\nStart: %2\nEnd: %3\nModified: %4%5")
                                .arg(info.typeName, info.startDate, info.endDate, info.modifiedDate,
                                     info.counted ? QStringLiteral("\nPurchased %1, used %2, balance %3").arg(info.purchased).arg(info.used).arg(info.balance)
                                                  : QString()));
        m_pages->addTab(m_contractPage, QStringLiteral("Contract"));
    }
}

ContactEdits TfrmNewInquiry::edits() const
{
    // The order must follow the fields of ContactEdits. All ten are strings, so two swapped values
    // would still compile and end up in the wrong fields.
    return {m_conName->currentText(), m_company->text(), m_phone->text(), m_fax->text(), m_email->text(),
            m_city->text(),           m_state->text(),   m_zip->text(),   m_user1->text(), m_user2->text()};
}

void TfrmNewInquiry::btnCreateInqClick()
{
    if (m_relink) {
        // The window closes with Ok even when the operator answers No; m_relinked keeps the real
        // answer for RelinkInquiry.
        m_relinked = m_model.Relink(m_relinkInquiry, m_company->text());
        finish(ModalResult::Ok);
        return;
    }
    m_created = m_model.Create(edits());
    // A null inquiry means the contract check refused it, and the window stays open with the
    // values still in the edits.
    if (m_created)
        finish(ModalResult::Ok);
}

void TfrmNewInquiry::btnReopenClick()
{
    const int id = inquiryIdAt(m_current);
    // The window closes even when no row was current, so the caller must expect a null inquiry
    // along with the result Yes.
    m_chosen = id >= 0 ? m_model.Open(id) : nullptr;
    finish(ModalResult::Yes);
}

void TfrmNewInquiry::rzbtnReOpenClick()
{
    const int id = inquiryIdAt(m_history);
    m_chosen = id >= 0 ? m_model.Open(id) : nullptr;
    // YesToAll is what tells a re-opened finished inquiry from an open one, which ends with Yes.
    finish(ModalResult::YesToAll);
}

void TfrmNewInquiry::finish(ModalResult result)
{
    // Stored before done, which ends the exec call in ShowModal. QDialog's own code merely
    // separates Cancel from the rest, so the exact result travels in m_result.
    m_result = result;
    done(result == ModalResult::Cancel ? QDialog::Rejected : QDialog::Accepted);
}

ModalResult TfrmNewInquiry::ShowModal()
{
    // Escape or the title bar's close button does not pass through finish; this preset makes such
    // a close count as Cancel, also when the window is shown a second time.
    m_result = ModalResult::Cancel;
    exec();
    return m_result;
}

bool TfrmNewInquiry::RelinkInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    // Must be set before the window is shown, because the Create button and the tabs depend on it.
    // Nothing here resets it, so the window stays in relink mode afterwards.
    m_relink = true;
    m_relinkInquiry = inquiry;
    m_create->setText(QStringLiteral("Relink Inquiry"));
    ShowModal();
    // Ok alone is not enough, since it is also the result after a No to the relink question.
    return m_result == ModalResult::Ok && m_relinked;
}

} // namespace kv::inquiry
