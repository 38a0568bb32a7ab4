/*
 * Implements three list windows that share one cycle: a user action calls the list model, then
 * fill() shows its rows again in a TLinksTable. The dialog holds its model as a member, while the
 * two tabs inherit theirs and pass themselves to the table. Because the table sends no row change
 * while it is being filled, the tabs' fill() reports the focused row to the model itself and then
 * renews the buttons. Setters that change the data call the model's version first and fill
 * afterwards.
 */
#include "linksforms.h"

#include <tables/kelvarodminterfaces.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace kv::links {

namespace {

QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Captions and values are paired by position, so filterValues() needs an entry for every caption.
QComboBox *filterCombo(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbFilter"));
    const QStringList captions = filterCaptions(), values = filterValues();
    for (int i = 0; i < captions.size(); ++i)
        box->addItem(captions[i], values[i]);
    return box;
}

// The list controls both links tabs share: sorting by a title, the type
// filter and drops, each followed by the list filled again.
template <typename Page>
void connectListControls(QWidget *owner, Page *page, TLinksTable *table, QComboBox *filter, std::function<void()> refill)
{
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionClicked, owner, [page, refill](int column) {
        page->TitleClick(column);
        refill();
    });
    QObject::connect(filter, &QComboBox::currentIndexChanged, owner, [page, refill](int index) {
        page->SetFilterIndex(index);
        refill();
    });
    table->setDropHandler([page, refill](const QList<TKVDragNDropLink> &items) {
        page->StoreDroppedItems(items);
        refill();
    });
}

} // namespace

// ---- TfrmLinks ----

TfrmLinks::TfrmLinks(const LinkServices &services, QWidget *parent) : QDialog(parent), m_model(services)
{
    setObjectName(QStringLiteral("frmLinks"));
    setWindowTitle(QStringLiteral("Links"));
    auto *root = new QVBoxLayout(this);
    auto *radios = new QHBoxLayout;
    rbInquiry = new QRadioButton(QStringLiteral("Links for Inquiry"), this);
    rbInquiry->setObjectName(QStringLiteral("rbInquiry"));
    rbInquiry->setChecked(true);
    rbContact = new QRadioButton(QStringLiteral("Links for Contact"), this);
    rbContact->setObjectName(QStringLiteral("rbContact"));
    radios->addWidget(rbInquiry);
    radios->addWidget(rbContact);
    radios->addStretch(1);
    root->addLayout(radios);
    lvLinks = new TLinksTable(LinksDialogModel::ColumnTitles(), this);
    lvLinks->setObjectName(QStringLiteral("lvLinks"));
    root->addWidget(lvLinks, 1);
    auto *buttons = new QHBoxLayout;
    btnProperties = button(QStringLiteral("&Properties"), QStringLiteral("btnProperties"), this);
    btnClose = button(QStringLiteral("&Close"), QStringLiteral("btnClose"), this);
    buttons->addWidget(btnProperties);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    // The two radio buttons share a parent and exclude each other, so the toggled signal of this
    // one reports a switch in either direction.
    connect(rbContact, &QRadioButton::toggled, this, [this](bool on) {
        m_model.SetForContact(on);
        fill();
    });
    connect(btnProperties, &QPushButton::clicked, this, &TfrmLinks::btnPropertiesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvLinks, &TLinksTable::rowDoubleClicked, this, &TfrmLinks::btnPropertiesClick);
    connect(lvLinks->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_model.TitleClick(column);
        fill();
    });
    resize(560, 360);
}

void TfrmLinks::SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    m_model.SetInquiry(inquiry);
    fill();
}

// Starts again at the first row after each change, or with no current row when the list is empty.
void TfrmLinks::fill()
{
    lvLinks->fill(m_model, m_model.RowCount() > 0 ? 0 : -1);
}

void TfrmLinks::btnPropertiesClick()
{
    // The row is -1 when none is current; it is passed on to the model as it is.
    m_model.Properties(lvLinks->currentRow());
}

// ---- TInqTab_Links ----

TInqTab_Links::TInqTab_Links(const LinkServices &services, QWidget *parent) : QWidget(parent), InqLinksTabModel(services)
{
    setObjectName(QStringLiteral("InqTab_Links"));
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    rbInquiry = new QRadioButton(QStringLiteral("Inquiry"), this);
    rbInquiry->setObjectName(QStringLiteral("rbInquiry"));
    rbInquiry->setChecked(true);
    rbContact = new QRadioButton(QStringLiteral("Contact ID"), this);
    rbContact->setObjectName(QStringLiteral("rbContact"));
    top->addWidget(rbInquiry);
    top->addWidget(rbContact);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Filter"), this));
    cbFilter = filterCombo(this);
    top->addWidget(cbFilter);
    root->addLayout(top);
    lvLinks = new TLinksTable(ColumnTitles(), this);
    lvLinks->setObjectName(QStringLiteral("lvLinks"));
    root->addWidget(lvLinks, 1);
    auto *buttons = new QHBoxLayout;
    btnLaunch = button(QStringLiteral("&Launch"), QStringLiteral("btnLaunch"), this);
    btnNew = button(QStringLiteral("&New"), QStringLiteral("btnNew"), this);
    btnProperties = button(QStringLiteral("Properti&es"), QStringLiteral("btnProperties"), this);
    btnDelete = button(QStringLiteral("Delete"), QStringLiteral("btnDelete"), this);
    for (auto *b : {btnLaunch, btnNew, btnProperties, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    root->addLayout(buttons);

    connect(btnLaunch, &QPushButton::clicked, this, &TInqTab_Links::btnLaunchClick);
    connect(btnNew, &QPushButton::clicked, this, &TInqTab_Links::btnNewClick);
    connect(btnProperties, &QPushButton::clicked, this, &TInqTab_Links::btnPropertiesClick);
    connect(btnDelete, &QPushButton::clicked, this, &TInqTab_Links::btnDeleteClick);
    connect(lvLinks, &TLinksTable::rowDoubleClicked, this, &TInqTab_Links::btnLaunchClick);
    // Handles moves made by the user. The model must learn the row before showButtons() asks it
    // which actions are enabled.
    connect(lvLinks, &TLinksTable::currentRowChanged, this, [this](int row) {
        SetFocusedRow(row);
        showButtons();
    });
    connect(rbContact, &QRadioButton::toggled, this, [this](bool on) {
        SetContactView(on);
        fill();
    });
    // This also installs the drop handler, so the tab takes drops from the start until
    // SetReadOnly(true) removes it.
    connectListControls(this, static_cast<InqLinksTabModel *>(this), lvLinks, cbFilter, [this] { fill(); });
    fill();
}

void TInqTab_Links::showButtons()
{
    btnLaunch->setEnabled(LaunchEnabled());
    btnNew->setEnabled(NewEnabled());
    btnProperties->setEnabled(PropertiesEnabled());
    btnDelete->setEnabled(DeleteEnabled());
}

// Shows the rows again and picks the current one. A negative argument keeps the present row
// number, limited to the rows that remain: with row 4 current and 3 rows left, min(max(4, 0), 2)
// gives 2. With no current row it gives 0, and for an empty list it stays -1.
void TInqTab_Links::fill(int current)
{
    if (!lvLinks)
        return;
    // The old row has to be read before the table is filled below, since filling reloads the rows.
    if (current < 0 && RowCount() > 0)
        current = std::min(std::max(lvLinks->currentRow(), 0), RowCount() - 1);
    lvLinks->fill(*this, current);
    SetFocusedRow(current);
    showButtons();
}

void TInqTab_Links::SetInquiry(const data::IInterfacePtr &inquiry)
{
    InqLinksTabModel::SetInquiry(inquiry);
    fill();
}

void TInqTab_Links::SetLinks(const inquiry::RecordList &list)
{
    InqLinksTabModel::SetLinks(list);
    fill();
}

void TInqTab_Links::SetDeletedLinks(const inquiry::RecordList &list)
{
    InqLinksTabModel::SetDeletedLinks(list);
    fill();
}

void TInqTab_Links::SetReadOnly(bool value)
{
    InqLinksTabModel::SetReadOnly(value);
    // Read-only removes the handler, which makes the table refuse drops. Otherwise the same
    // store-and-refill steps that the constructor installed are put back.
    lvLinks->setDropHandler(value ? nullptr : std::function<void(const QList<TKVDragNDropLink> &)>([this](const QList<TKVDragNDropLink> &items) {
        StoreDroppedItems(items);
        fill();
    }));
    fill();
}

void TInqTab_Links::RefreshList()
{
    InqLinksTabModel::RefreshList();
    fill();
}

void TInqTab_Links::btnLaunchClick()
{
    Launch(lvLinks->currentRow());
}

void TInqTab_Links::btnNewClick()
{
    // New() runs first and its result becomes the current row. A negative result makes fill() keep
    // the row that was current.
    fill(New());
}

void TInqTab_Links::btnPropertiesClick()
{
    // The row is noted before Properties() runs, so the same position is current again after the
    // refill.
    const int row = lvLinks->currentRow();
    Properties(row);
    fill(row);
}

// Serves both the button and the Delete key. The key does not pass through the button, so the
// enabled state is checked here.
void TInqTab_Links::btnDeleteClick()
{
    if (!btnDelete->isEnabled())
        return;
    const int row = lvLinks->currentRow();
    if (Delete(row))
        fill(std::min(row, RowCount() - 1));
}

// Qt passes a key press up to this widget when the focused child leaves it unhandled, so Delete
// works from the list. It ends here even if deletion is disabled; other keys go on to QWidget.
void TInqTab_Links::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        btnDeleteClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- TContactTabLinks ----

TContactTabLinks::TContactTabLinks(const LinkServices &services, QWidget *parent) : QWidget(parent), ContactLinksTabModel(services)
{
    setObjectName(QStringLiteral("ContactTabLinks"));
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Filter"), this));
    cbFilter = filterCombo(this);
    top->addWidget(cbFilter);
    root->addLayout(top);
    grdLinks = new TLinksTable(ColumnTitles(), this);
    grdLinks->setObjectName(QStringLiteral("grdLinks"));
    // Must be set before the first fill(), which would otherwise size the columns to their
    // contents and lose the widths below.
    grdLinks->setFixedColumnWidths(true);
    grdLinks->setColumnWidth(0, 128);
    grdLinks->setColumnWidth(1, 90);
    grdLinks->setColumnWidth(2, 225);
    grdLinks->setColumnWidth(3, 100);
    root->addWidget(grdLinks, 1);
    auto *buttons = new QHBoxLayout;
    btnLaunch = button(QStringLiteral("&Launch"), QStringLiteral("btnLaunch"), this);
    btnNew = button(QStringLiteral("&New"), QStringLiteral("btnNew"), this);
    btnProperties = button(QStringLiteral("Properti&es"), QStringLiteral("btnProperties"), this);
    btnDelete = button(QStringLiteral("Delete"), QStringLiteral("btnDelete"), this);
    for (auto *b : {btnLaunch, btnNew, btnProperties, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    root->addLayout(buttons);
    auto current = [this] { return grdLinks->currentRow(); };
    connect(btnLaunch, &QPushButton::clicked, this, [this, current] { Launch(current()); });
    // The result of New() is not used, so the refill makes the first row current, unlike in the
    // inquiry tab.
    connect(btnNew, &QPushButton::clicked, this, [this] {
        New();
        fill();
    });
    connect(btnProperties, &QPushButton::clicked, this, [this, current] {
        const int row = current();
        Properties(row);
        fill(row);
    });
    connect(btnDelete, &QPushButton::clicked, this, [this, current] {
        const int row = current();
        // As in the inquiry tab, the row after the deleted one moves up into its place, and the
        // new last row is used when the last was deleted.
        if (Delete(row))
            fill(std::min(row, RowCount() - 1));
    });
    // A double-click does not go through the Launch button, so the enabled state is asked for
    // here.
    connect(grdLinks, &TLinksTable::rowDoubleClicked, this, [this](int row) {
        if (LaunchEnabled())
            Launch(row);
    });
    connect(grdLinks, &TLinksTable::currentRowChanged, this, [this](int row) {
        SetFocusedRow(row);
        btnLaunch->setEnabled(LaunchEnabled());
        btnProperties->setEnabled(PropertiesEnabled());
        btnDelete->setEnabled(DeleteEnabled());
    });
    connectListControls(this, static_cast<ContactLinksTabModel *>(this), grdLinks, cbFilter, [this] { fill(); });
    fill();
}

void TContactTabLinks::SetContactId(const QString &id)
{
    ContactLinksTabModel::SetContactId(id);
    fill();
}

// A negative argument selects the first row and does not keep the present one, so sorting,
// filtering and drops return to the top. The focused row is set before the buttons are renewed, as
// their states are asked of the model afterwards.
void TContactTabLinks::fill(int current)
{
    if (current < 0 && RowCount() > 0)
        current = 0;
    grdLinks->fill(*this, current);
    SetFocusedRow(current);
    btnLaunch->setEnabled(LaunchEnabled());
    btnNew->setEnabled(NewEnabled());
    btnProperties->setEnabled(PropertiesEnabled());
    btnDelete->setEnabled(DeleteEnabled());
}

} // namespace kv::links
