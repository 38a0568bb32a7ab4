/*
 * Shows a ContactsPage as widgets: user actions are passed to the page object, and its `loaded`
 * signal brings the new columns, focus, status text and button states back to the screen. The page
 * object holds the data, the layout and the rules, while the widgets keep only what is needed to
 * display them. `m_filling` is set while code changes a widget, so that the widget's own signal
 * isn't taken for a user action and sent back to the page. `m_created` stays false until the page
 * object's `create` succeeds, and loading does nothing before that.
 */
#include "contactsform.h"

#include <prompter/prompter.h>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::client {

namespace {
// Serves both as the page heading and as the title of its error messages.
const QString kCaption = QStringLiteral("Contacts");
}

// The order matters: the page object first, then the widgets that use its model, then the
// connections, and `create` last, so that a load during creation would already find its handlers.
TfrmMainContacts::TfrmMainContacts(ContactsPageServices services, ContactsPrinting printing, QWidget *parent)
    : QWidget(parent), m_printing(std::move(printing))
{
    setObjectName(QStringLiteral("TfrmMainContacts"));
    // Measured on this widget's font, since the page object has no font of its own. If the font
    // reports no width, 7 pixels are used, which keeps the value positive.
    const int letterWidth = fontMetrics().horizontalAdvance(QLatin1Char('e'));
    services.letterWidth = letterWidth > 0 ? letterWidth : 7;
    // `services` is moved away here; from this point rights and services are reached through
    // `m_page`.
    m_page = std::make_unique<ContactsPage>(std::move(services));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lblContacts = new QLabel(kCaption, this);
    QFont big = lblContacts->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblContacts->setFont(big);
    lblContacts->setObjectName(QStringLiteral("lblContacts"));
    // QLabel has no double-click signal, so the event is caught in eventFilter.
    lblContacts->installEventFilter(this);
    top->addWidget(lblContacts);
    btnAdd = new QPushButton(QStringLiteral("Add Contact"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnEdit = new QPushButton(QStringLiteral("Edit Contact"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    cbFilter->setMinimumContentsLength(16);
    btnEMail = new QPushButton(QStringLiteral("EMail"), this);
    btnEMail->setObjectName(QStringLiteral("btnEMail"));
    top->addWidget(btnAdd);
    top->addWidget(btnEdit);
    top->addWidget(btnRefresh);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Filter"), this));
    top->addWidget(cbFilter);
    top->addWidget(btnEMail);
    layout->addLayout(top);

    pnlQuickFilter = new QWidget(this);
    pnlQuickFilter->setObjectName(QStringLiteral("pnlQuickFilter"));
    auto *quick = new QHBoxLayout(pnlQuickFilter);
    quick->setContentsMargins(0, 0, 0, 0);
    cbDisplay = new QComboBox(pnlQuickFilter);
    cbDisplay->setObjectName(QStringLiteral("cbDisplay"));
    cbDisplay->addItems(ContactsPage::limitTexts());
    cbWhere = new QComboBox(pnlQuickFilter);
    cbWhere->setObjectName(QStringLiteral("cbWhere"));
    cbWhere->setMinimumContentsLength(14);
    edContains = new QLineEdit(pnlQuickFilter);
    edContains->setObjectName(QStringLiteral("edContains"));
    quick->addWidget(new QLabel(QStringLiteral("Display"), pnlQuickFilter));
    quick->addWidget(cbDisplay);
    quick->addWidget(new QLabel(QStringLiteral("where"), pnlQuickFilter));
    quick->addWidget(cbWhere);
    quick->addWidget(new QLabel(QStringLiteral("contains"), pnlQuickFilter));
    quick->addWidget(edContains, 1);
    layout->addWidget(pnlQuickFilter);

    grdContacts = new QTableView(this);
    grdContacts->setObjectName(QStringLiteral("grdContacts"));
    // The view doesn't take ownership of the model, which stays with `m_page`; the destructor
    // depends on this.
    grdContacts->setModel(m_page->model());
    grdContacts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdContacts->setSelectionMode(QAbstractItemView::SingleSelection);
    grdContacts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdContacts->verticalHeader()->hide();
    grdContacts->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdContacts->horizontalHeader()->setSectionsMovable(true);
    grdContacts->horizontalHeader()->setSectionsClickable(true);
    grdContacts->horizontalHeader()->setSortIndicatorShown(true);
    grdContacts->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    grdContacts->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(grdContacts, 1);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(lblStatus);

    // Delays the reload while the user types. Each edit restarts the second, so three letters
    // typed at 0, 300 and 600 ms cause one load at about 1600 ms.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmMainContacts::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmMainContacts::btnEditClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmMainContacts::btnRefreshClick);
    connect(btnEMail, &QPushButton::clicked, this, &TfrmMainContacts::btnEMailClick);
    connect(cbFilter, &QComboBox::activated, this, &TfrmMainContacts::cbFilterChange);
    // The box index is cast straight to the enum, so the order of limitTexts() must match the
    // values of ContactsPage::Limit.
    connect(cbDisplay, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_page->setLimit(ContactsPage::Limit(index));
        loadContacts();
    });
    connect(cbWhere, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        // The column is stored in any case, but the list is reloaded only if there is a text to
        // look for; with an empty box the choice of column filters nothing.
        m_page->setQuickFilterColumn(cbWhere->itemData(index).toString());
        if (!edContains->text().isEmpty())
            loadContacts();
    });
    // textEdited is sent for typing but not for setText, so a change made by code doesn't start
    // the timer.
    connect(edContains, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_page->setQuickFilterValue(text);
        m_timer->start();
    });
    // Return loads at once, and stopping the timer prevents a second load for the same text.
    connect(edContains, &QLineEdit::returnPressed, this, [this] {
        m_timer->stop();
        m_page->setQuickFilterValue(edContains->text());
        loadContacts();
    });
    connect(m_timer, &QTimer::timeout, this, &TfrmMainContacts::loadContacts);
    // The dragged column order is stored before sorting, because a reload ends in showColumns,
    // which places the columns by the stored positions.
    connect(grdContacts->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        saveGeometryOfColumns();
        report(m_page->headerClick(section));
    });
    // showColumns resizes sections too; without the guard those sizes would be written back as if
    // the user had dragged them.
    connect(grdContacts->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_filling)
            m_page->columnResized(section, size);
    });
    // A single move shifts the columns between the old and the new place as well, so all positions
    // are saved, not just the moved one.
    connect(grdContacts->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_filling)
            saveGeometryOfColumns();
    });
    // logicalIndexAt gives -1 to the right of the last column; headerMenu then disables the items
    // that need a column.
    connect(grdContacts->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        headerMenu(grdContacts->horizontalHeader()->logicalIndexAt(pos))->popup(grdContacts->horizontalHeader()->mapToGlobal(pos));
    });
    connect(grdContacts, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { gridMenu()->popup(grdContacts->viewport()->mapToGlobal(pos)); });
    connect(grdContacts, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_page->canEdit())
            btnEditClick();
    });
    // Must come after setModel, which gives the view a new selection model. An invalid index means
    // that no row is current and is passed on as -1.
    connect(grdContacts->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (m_filling)
            return;
        m_page->setFocusedRow(current.isValid() ? current.row() : -1);
        updateButtons();
    });
    // The single place where a finished load reaches the widgets, so code that starts a load
    // needn't refresh them. Columns come before focus, so that scrolling works on the final
    // layout.
    connect(m_page.get(), &ContactsPage::loaded, this, [this] {
        showColumns();
        syncFocus();
        lblStatus->setText(m_page->statusText());
        updateButtons();
    });

    // Rights decide whether the buttons exist for the user at all; updateButtons later decides
    // only whether they are enabled.
    btnAdd->setVisible(m_page->rights().add);
    btnEdit->setVisible(m_page->rights().edit);
    if (!m_page->canMail())
        btnEMail->setToolTip(QStringLiteral("The e-mail composer is not available."));
    // If creation fails, the error is shown and the boxes stay unfilled; the page remains on
    // screen, but loading, activation and the criteria dialog do nothing.
    if (report(m_page->create())) {
        m_created = true;
        fillColumnBox();
        fillFilterBox();
        // Without the guard, selecting the initial limit would count as a user's choice and load
        // the list during construction.
        m_filling = true;
        cbDisplay->setCurrentIndex(ContactsPage::First100);
        m_filling = false;
    }
    updateButtons();
}

// The list goes before the page that holds its model.
TfrmMainContacts::~TfrmMainContacts()
{
    // C++ destroys the members, `m_page` among them, before the QWidget base deletes its children.
    // Left to that order, the view would for a while point to a destroyed model.
    delete grdContacts;
    grdContacts = nullptr;
}

// Returns true on success, so it can be used as a condition. Without a prompter a failure isn't
// displayed, but the caller still gets false.
bool TfrmMainContacts::report(const Result<void> &result)
{
    if (result)
        return true;
    if (m_page->prompter())
        m_page->prompter()->message(prompt::Kind::Error, kCaption, result.error());
    return false;
}

// The double click isn't consumed: the event goes on to the base class, and the label handles it
// as usual.
bool TfrmMainContacts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblContacts && event->type() == QEvent::MouseButtonDblClick && m_created)
        m_page->showCriteriaDialog();
    return QWidget::eventFilter(watched, event);
}

// The focus is set through a zero timer, once control is back in the event loop, so that the page
// switch in progress doesn't take it away again. The search box gets it when its panel is visible,
// otherwise the list does.
void TfrmMainContacts::activatePage()
{
    if (!m_created)
        return;
    loadContacts();
    if (pnlQuickFilter->isVisible())
        QTimer::singleShot(0, edContains, qOverload<>(&QWidget::setFocus));
    else
        QTimer::singleShot(0, grdContacts, qOverload<>(&QWidget::setFocus));
}

// The common way to reload, also used by the timer. It stops a waiting timer and takes the text
// from the box itself, so an edit still being delayed is included and not loaded twice.
void TfrmMainContacts::loadContacts()
{
    m_timer->stop();
    if (!m_created)
        return;
    m_page->setQuickFilterValue(edContains->text());
    report(m_page->LoadContacts());
}

// Applies the page's layout to the header. Logical indexes follow the order of shownColumns(),
// visual indexes the order on screen. Stored positions 2, 0, 1 give the logical order 1, 2, 0 from
// left to right.
void TfrmMainContacts::showColumns()
{
    m_filling = true;
    QHeaderView *header = grdContacts->horizontalHeader();
    const QList<ShownContactColumn> &shown = m_page->shownColumns();
    // Display positions as the layout keeps them.
    QList<int> byPosition;
    for (int i = 0; i < shown.size(); ++i)
        byPosition << i;
    // A stable sort keeps columns with equal positions in their list order, so the layout doesn't
    // vary between loads.
    std::stable_sort(byPosition.begin(), byPosition.end(), [&shown](int a, int b) { return shown.at(a).position < shown.at(b).position; });
    // Places are filled from the left, and each move takes a section from further right, so those
    // already placed stay put. For the order 1, 2, 0 the header goes from 0, 1, 2 to 1, 0, 2 and
    // then to 1, 2, 0.
    for (int visual = 0; visual < byPosition.size(); ++visual) {
        const int logical = byPosition.at(visual);
        const int from = header->visualIndex(logical);
        if (from != visual && from >= 0)
            header->moveSection(from, visual);
    }
    for (int i = 0; i < shown.size(); ++i)
        header->resizeSection(i, shown.at(i).width);
    // Stays -1 when the list is sorted by a column that isn't shown; the header then displays no
    // sort arrow.
    int sortSection = -1;
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).column == m_page->sortColumn())
            sortSection = i;
    header->setSortIndicator(sortSection, m_page->sortOrder());
    m_filling = false;
}

// Tells the page the screen position of each shown column. It is called before actions that change
// or store the layout, so that they start from what the user sees.
void TfrmMainContacts::saveGeometryOfColumns()
{
    QHeaderView *header = grdContacts->horizontalHeader();
    for (int i = 0; i < m_page->shownColumns().size(); ++i)
        m_page->columnMoved(i, header->visualIndex(i));
}

// Takes the focus from the page to the grid after a load. The guard stops the selection handler
// from reporting the same row back to the page.
void TfrmMainContacts::syncFocus()
{
    m_filling = true;
    const int row = m_page->focusedRow();
    if (row >= 0) {
        const QModelIndex index = m_page->model()->index(row, 0);
        grdContacts->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grdContacts->scrollTo(index);
    } else {
        grdContacts->selectionModel()->clearSelection();
    }
    m_filling = false;
}

// Leaves `m_filling` alone on purpose: the selection handler has to run, so that the page's
// focused row and the buttons follow as they do after a click.
void TfrmMainContacts::focusRow(int row)
{
    const QModelIndex index = m_page->model()->index(row, 0);
    grdContacts->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Refills the box after the set of columns may have changed. The page's own column is preferred,
// then the text selected before, then the first entry; an empty list selects nothing.
void TfrmMainContacts::fillColumnBox()
{
    m_filling = true;
    const QString previous = cbWhere->currentText();
    cbWhere->clear();
    for (const auto &[prompt, name] : m_page->quickFilterColumns())
        cbWhere->addItem(prompt, name);
    int index = cbWhere->findData(m_page->quickFilterColumn());
    if (!previous.isEmpty() && cbWhere->findText(previous) >= 0 && index < 0)
        index = cbWhere->findText(previous);
    cbWhere->setCurrentIndex(index >= 0 ? index : (cbWhere->count() > 0 ? 0 : -1));
    // The change handler is off during filling, so the column finally selected is handed to the
    // page here. Otherwise box and page could disagree after a fallback.
    if (cbWhere->currentIndex() >= 0)
        m_page->setQuickFilterColumn(cbWhere->currentData().toString());
    m_filling = false;
}

void TfrmMainContacts::fillFilterBox()
{
    m_filling = true;
    cbFilter->clear();
    for (const auto &[text, value] : m_page->filterBoxEntries())
        cbFilter->addItem(text, value);
    // If the chosen filter isn't in the list, findData gives -1 and qMax turns it into 0, the
    // first entry.
    cbFilter->setCurrentIndex(qMax(0, cbFilter->findData(m_page->chosenFilter())));
    m_filling = false;
}

// Connected to `activated`, which is sent for a user's pick even when the same entry is chosen
// again, so a filter can be applied a second time.
void TfrmMainContacts::cbFilterChange(int index)
{
    if (m_filling || index < 0)
        return;
    const int value = cbFilter->itemData(index).toInt();
    auto quickVisible = m_page->chooseFilter(value);
    // The edit entry is a command rather than a filter. Refilling picks up changed filters and
    // moves the box back to the filter in force, and it comes before the error check so that it
    // happens after a failure too.
    if (value == ContactsPage::editFiltersIndex)
        fillFilterBox();
    // This tests whether the call succeeded; the bool inside the result, read below, says whether
    // the quick-filter panel belongs to the chosen filter.
    if (!quickVisible) {
        report(quickVisible.failure());
        return;
    }
    pnlQuickFilter->setVisible(*quickVisible);
}

// The menu is built anew for each opening, so its items match the current columns. The previous
// one is deleted first, so a returned pointer is good only until the next call.
QMenu *TfrmMainContacts::headerMenu(int column)
{
    delete m_headerMenu;
    m_headerMenu = new QMenu(this);
    m_headerMenu->setObjectName(QStringLiteral("pmHeader"));
    const bool onColumn = column >= 0 && column < m_page->shownColumns().size();
    QAction *asc = m_headerMenu->addAction(QStringLiteral("Sort Ascending"), this, [this, column] { report(m_page->sortBy(column, Qt::AscendingOrder)); });
    asc->setObjectName(QStringLiteral("mnuSortAsc"));
    asc->setEnabled(onColumn);
    QAction *desc = m_headerMenu->addAction(QStringLiteral("Sort Decending"), this, [this, column] { report(m_page->sortBy(column, Qt::DescendingOrder)); });
    desc->setObjectName(QStringLiteral("mnuSortDesc"));
    desc->setEnabled(onColumn);
    QAction *remove = m_headerMenu->addAction(QStringLiteral("Remove This Column"), this, [this, column] {
        // The order on screen is saved before the column goes, while the section numbers still
        // match shownColumns(). The column box is refilled afterwards.
        saveGeometryOfColumns();
        report(m_page->removeColumn(column));
        fillColumnBox();
    });
    remove->setObjectName(QStringLiteral("mnuRemoveColumn"));
    remove->setEnabled(onColumn);
    QMenu *add = m_headerMenu->addMenu(QStringLiteral("Add Column"));
    add->setObjectName(QStringLiteral("mnuAddColumn"));
    // Here `i` counts the whole catalogue, unlike `column`, which is a header section. Columns
    // already shown are listed but disabled, so none can be added twice from this menu.
    for (int i = 0; i < m_page->catalogue().count(); ++i) {
        QAction *item = add->addAction(m_page->catalogue().at(i).prompt, this, [this, i] {
            saveGeometryOfColumns();
            // The result carries a value on success, so only its failure is passed to report,
            // which takes a result without one.
            auto added = m_page->addColumn(i);
            if (!added)
                report(added.failure());
            fillColumnBox();
        });
        item->setObjectName(QStringLiteral("mnuAdd_") + m_page->catalogue().at(i).name);
        item->setEnabled(!m_page->isShown(i));
    }
    m_headerMenu->addSeparator();
    // Saving first makes the default include column moves seen on screen.
    QAction *setDefault = m_headerMenu->addAction(QStringLiteral("Set as Default"), this, [this] {
        saveGeometryOfColumns();
        report(m_page->setAsDefault());
    });
    setDefault->setObjectName(QStringLiteral("mnuSetAsDefault"));
    return m_headerMenu;
}

// Built anew on each call like the header menu, with the same limit on the returned pointer.
// Missing rights hide an item, while a state that doesn't allow the action only disables it.
QMenu *TfrmMainContacts::gridMenu()
{
    delete m_gridMenu;
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("pmGrid"));
    QAction *add = m_gridMenu->addAction(QStringLiteral("Add Contact"), this, &TfrmMainContacts::btnAddClick);
    add->setObjectName(QStringLiteral("mnuAddContact"));
    add->setVisible(m_page->rights().add);
    add->setEnabled(btnAdd->isEnabled());
    QAction *edit = m_gridMenu->addAction(QStringLiteral("Edit Contact"), this, &TfrmMainContacts::btnEditClick);
    edit->setObjectName(QStringLiteral("mnuEditContact"));
    edit->setVisible(m_page->rights().edit);
    edit->setEnabled(m_page->canEdit());
    QAction *remove = m_gridMenu->addAction(QStringLiteral("Delete Contact"), this, [this] {
        auto deleted = m_page->deleteContact();
        if (!deleted)
            report(deleted.failure());
        // Deleting may leave no contact in focus, so the buttons are checked again whatever the
        // outcome.
        updateButtons();
    });
    remove->setObjectName(QStringLiteral("mnuDeleteContact"));
    remove->setVisible(m_page->rights().remove);
    remove->setEnabled(m_page->canDelete());
    m_gridMenu->addSeparator();
    QAction *printOne = m_gridMenu->addAction(QStringLiteral("Print Contact"), this, [this] { m_printing.printContact(*m_page, this); });
    printOne->setObjectName(QStringLiteral("mnuPrintContact"));
    // Also checks that the callback is set, because calling an empty std::function throws; a
    // disabled item can't be triggered by the user.
    printOne->setEnabled(m_page->canPrintContact() && bool(m_printing.printContact));
    QAction *printList = m_gridMenu->addAction(QStringLiteral("Print Contact List"), this, [this] { m_printing.printList(*m_page, this); });
    printList->setObjectName(QStringLiteral("mnuPrintContactList"));
    printList->setEnabled(m_page->canPrintList() && bool(m_printing.printList));
    return m_gridMenu;
}

// Asks the page afresh each time, so it has to be called after whatever can change the focus or
// the state: a load, a new row, or an add, edit or delete. Mail also needs a successful creation.
void TfrmMainContacts::updateButtons()
{
    btnAdd->setEnabled(m_page->canAdd());
    btnEdit->setEnabled(m_page->canEdit());
    btnEMail->setEnabled(m_page->canMail() && m_created);
}

// Serves both the button and the menu item. Only a failure is reported; other outcomes need no
// message.
void TfrmMainContacts::btnAddClick()
{
    auto added = m_page->addContact();
    if (!added)
        report(added.failure());
    updateButtons();
}

// Reached from the button, the menu and a double click; the double click checks canEdit first, as
// no disabled button stands in its way.
void TfrmMainContacts::btnEditClick()
{
    auto edited = m_page->editContact();
    if (!edited)
        report(edited.failure());
    updateButtons();
}

void TfrmMainContacts::btnRefreshClick()
{
    loadContacts();
    // The click moved the focus to the button; giving it to the list lets the user go on with the
    // keyboard.
    grdContacts->setFocus();
}

void TfrmMainContacts::btnEMailClick()
{
    // The page picks the recipients; the form only shows an error if there is one.
    report(m_page->bulkMail());
}

} // namespace kv::client
