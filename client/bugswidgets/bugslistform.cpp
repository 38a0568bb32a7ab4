/*
 * Shows the known issues in a list that can be filtered, grouped, printed and edited. Rows pass
 * through three steps: actRefresh reads them from the database into m_rows under the condition in
 * m_filterText, actFilterRecords narrows them into m_list by the toolbar and the quick filter, and
 * fillGrid hands them to the grid model. A new condition or grouping therefore reads again, while
 * a type button or the quick filter works on the rows in memory. Constructing the window reads no
 * rows: the opener sets the inquiry, loads the settings, restores the quick filter and then
 * refreshes, in that order.
 */
#include "bugslistform.h"

#include "bugdetailsform.h"
#include "bugreportoptionsdlg.h"
#include "bugsoptionsform.h"

#include <bugs/bugdetails.h>
#include <bugs/buglinks.h>
#include <bugs/bugprint.h>
#include <bugs/bugsroles.h>

#include <filterswidgets/listfiltersdlg.h>
#include <reportpreview/reportpreviewwindow.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <prompter/prompter.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::bugs {

// The body works with m_context and m_asker, because the parameters have been moved from.
TBugsListForm::TBugsListForm(BugContext context, inquiry::NoteAsker asker, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_asker(std::move(asker))
{
    setObjectName(QStringLiteral("TBugsListForm"));
    setWindowTitle(QStringLiteral("Quenlix Kelvaro Known Issues"));
    auto *toolbar = new QHBoxLayout;
    // The position in this table is the index of the issue type: typeButtons, the loaded settings
    // and the list filter use the same index, so reordering the table alone would tie buttons to
    // the wrong types.
    const struct {
        const char *name;
        const char *hint;
        const char *label;
    } types[kIssueTypeCount] = {{"BtnBug", "Toggle filter view Bug items", "Bugs"},
                                {"BtnWizard", "Toggle filter view Wish items", "Wishes"},
                                {"BtnHammer", "Toggle filter view Enhancement items", "Enhancements"},
                                {"BtnBook", "Toggle filter view Documentation items", "Docs"},
                                {"BtnInfo", "Toggle filter view Information items", "Info"},
                                {"BtnHelp2", "Toggle filter view Other items", "Other"}};
    for (int i = 0; i < kIssueTypeCount; ++i) {
        auto *b = new QToolButton;
        b->setObjectName(QLatin1String(types[i].name));
        b->setToolTip(QLatin1String(types[i].hint));
        b->setText(QLatin1String(types[i].label));
        b->setCheckable(true);
        b->setChecked(true);
        // clicked, unlike toggled, is not emitted by setChecked, so actLoadSettings can set all
        // the type buttons without a filter run for each.
        connect(b, &QToolButton::clicked, this, &TBugsListForm::actFilterRecords);
        typeButtons[i] = b;
        toolbar->addWidget(b);
    }
    BtnUser = new QToolButton;
    BtnUser->setObjectName(QStringLiteral("BtnUser"));
    BtnUser->setText(QStringLiteral("My Issues"));
    BtnUser->setCheckable(true);
    connect(BtnUser, &QToolButton::clicked, this, &TBugsListForm::actFilterRecords);
    BtndbFilter = new QToolButton;
    BtndbFilter->setObjectName(QStringLiteral("BtndbFilter"));
    BtndbFilter->setText(QStringLiteral("Quick Filter"));
    BtndbFilter->setCheckable(true);
    BtnTreeview = new QToolButton;
    BtnTreeview->setObjectName(QStringLiteral("BtnTreeview"));
    BtnTreeview->setText(QStringLiteral("Group"));
    BtnTreeview->setToolTip(QStringLiteral("Toggle Group by Category/Product"));
    BtnTreeview->setCheckable(true);
    // toggled also fires when setGrouped changes the button, so both ways rebuild the list.
    connect(BtnTreeview, &QToolButton::toggled, this, [this] { actRefresh(); });
    auto *expand = new QToolButton;
    expand->setObjectName(QStringLiteral("actFullExpand"));
    expand->setText(QStringLiteral("Full Expand"));
    expand->setShortcut(Qt::Key_F8);
    connect(expand, &QToolButton::clicked, this, &TBugsListForm::actFullExpand);
    auto *collapse = new QToolButton;
    collapse->setObjectName(QStringLiteral("actFullCollapse"));
    collapse->setText(QStringLiteral("Full Collapse"));
    collapse->setShortcut(Qt::Key_F6);
    connect(collapse, &QToolButton::clicked, this, &TBugsListForm::actFullCollapse);
    toolbar->addWidget(BtnUser);
    toolbar->addWidget(BtndbFilter);
    toolbar->addWidget(BtnTreeview);
    toolbar->addWidget(expand);
    toolbar->addWidget(collapse);
    toolbar->addStretch();

    pnlQuickFilter = new QWidget;
    pnlQuickFilter->setObjectName(QStringLiteral("pnlQuickFilter"));
    cbxFilterSelector = new QComboBox;
    cbxFilterSelector->setObjectName(QStringLiteral("cbxFilterSelector"));
    cbxFilterSelector->setMinimumContentsLength(30);
    auto *selectorRow = new QHBoxLayout(pnlQuickFilter);
    selectorRow->setContentsMargins(0, 0, 0, 0);
    auto *display = new QLabel(QStringLiteral("&Display:"));
    display->setBuddy(cbxFilterSelector);
    selectorRow->addWidget(display);
    selectorRow->addWidget(cbxFilterSelector);
    selectorRow->addStretch();
    // Filling the selector changes its index too; the flag keeps that from counting as a choice by
    // the user.
    connect(cbxFilterSelector, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_fillingSelector)
            filterChosen();
    });

    pnlFilter = new QWidget;
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *filterRow = new QHBoxLayout(pnlFilter);
    cbFilterStatus = new QComboBox;
    cbFilterStatus->setObjectName(QStringLiteral("cbFilterStatus"));
    cbFilterStatus->addItems({QStringLiteral("All"), QStringLiteral("Open"), QStringLiteral("Closed")});
    cbFilterField = new QComboBox;
    cbFilterField->setObjectName(QStringLiteral("cbFilterField"));
    cbFilterField->addItems(quickFilterFields());
    // The starting field until actLoadSettings finds a usable default in the settings.
    cbFilterField->setCurrentText(QStringLiteral("Description"));
    edFilterValue = new QLineEdit;
    edFilterValue->setObjectName(QStringLiteral("edFilterValue"));
    btnApplyFilter = new QPushButton(QStringLiteral("Apply Filter"));
    btnApplyFilter->setObjectName(QStringLiteral("btnApplyFilter"));
    filterRow->addWidget(new QLabel(QStringLiteral("Show:")));
    filterRow->addWidget(cbFilterStatus);
    filterRow->addWidget(new QLabel(QStringLiteral("issues where")));
    filterRow->addWidget(cbFilterField);
    filterRow->addWidget(new QLabel(QStringLiteral("contains")));
    filterRow->addWidget(edFilterValue, 1);
    filterRow->addWidget(btnApplyFilter);
    pnlFilter->hide();
    connect(btnApplyFilter, &QPushButton::clicked, this, &TBugsListForm::actFilterRecords);
    connect(edFilterValue, &QLineEdit::returnPressed, this, &TBugsListForm::actFilterRecords);
    // toggled rather than clicked, because the button is also set from code (settings, session,
    // chosen filter) and the panel and the list must follow then as well.
    connect(BtndbFilter, &QToolButton::toggled, this, [this](bool on) {
        pnlFilter->setVisible(on);
        if (on)
            edFilterValue->setFocus();
        actFilterRecords();
    });

    vst = new QTreeView;
    vst->setObjectName(QStringLiteral("vst"));
    vst->setRootIsDecorated(false);
    vst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vst->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid = new BugListTreeModel(this);
    vst->setModel(m_grid);
    // The header gets its columns, and the view the selection model used below, from setModel, so
    // both steps have to come after it.
    for (int i = 0; i < BugListTreeModel::columns().size(); ++i)
        vst->setColumnWidth(i, BugListTreeModel::columns().at(i).width);
    connect(vst->selectionModel(), &QItemSelectionModel::currentChanged, this, &TBugsListForm::focusChanged);
    vst->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vst, &QTreeView::customContextMenuRequested, this, [this](const QPoint &at) {
        if (focusedBug() <= 0)
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Open"), this, &TBugsListForm::actEdit);
        if (m_context.rights.remove)
            menu.addAction(QStringLiteral("Delete"), this, &TBugsListForm::actDelete);
        QMenu *flags = menu.addMenu(QStringLiteral("Flag"));
        // Each action captures its own copy of the number, since the loop variable is gone by the
        // time an action fires.
        for (int flag = 1; flag <= 7; ++flag)
            flags->addAction(flagName(flag), this, [this, flag] { setFlag(flag); });
        flags->addSeparator();
        flags->addAction(QStringLiteral("Clear Flag"), this, [this] { setFlag(0); });
        // The position arrives in viewport coordinates, hence the viewport's mapping. exec blocks
        // until the menu closes, so the menu can live on the stack.
        menu.exec(vst->viewport()->mapToGlobal(at));
    });
    // The button's state serves as the check here: focusChanged enables it only while an issue has
    // the focus.
    connect(vst, &QTreeView::doubleClicked, this, [this] {
        if (BtnDbedit->isEnabled())
            actEdit();
    });

    auto button = [this](QPushButton *&b, const char *name, const char *caption) {
        b = new QPushButton(QLatin1String(caption));
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default, so without this Enter in another field could
        // press one of them.
        b->setAutoDefault(false);
    };
    button(BtnDbinsert, "BtnDbinsert", "&New");
    // The ampersand in the caption has already set Alt+N as the shortcut; this replaces it, so it
    // must come after the caption is set.
    BtnDbinsert->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    button(BtnDbedit, "BtnDbedit", "&Open");
    button(BtnDbdelete, "BtnDbdelete", "&Delete");
    button(BtnGoto, "BtnGoto", "&Goto Issue ...");
    button(BtnPrint, "BtnPrint", "&Print List");
    button(BtnOptions, "BtnOptions", "Op&tions");
    button(BtnRefresh, "BtnRefresh", "&Refresh");
    button(BtnClose, "BtnClose", "&Close");
    connect(BtnDbinsert, &QPushButton::clicked, this, &TBugsListForm::actNew);
    connect(BtnDbedit, &QPushButton::clicked, this, &TBugsListForm::actEdit);
    connect(BtnDbdelete, &QPushButton::clicked, this, &TBugsListForm::actDelete);
    connect(BtnGoto, &QPushButton::clicked, this, &TBugsListForm::actGotoBug);
    connect(BtnPrint, &QPushButton::clicked, this, &TBugsListForm::printList);
    connect(BtnOptions, &QPushButton::clicked, this, &TBugsListForm::actOptions);
    connect(BtnRefresh, &QPushButton::clicked, this, &TBugsListForm::actRefresh);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BtnDbinsert, BtnDbedit, BtnDbdelete, BtnGoto, BtnPrint, BtnOptions, BtnRefresh})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BtnClose);

    RzStatusPane1 = new QLabel;
    RzStatusPane1->setObjectName(QStringLiteral("RzStatusPane1"));
    RzStatusPane2 = new QLabel;
    RzStatusPane2->setObjectName(QStringLiteral("RzStatusPane2"));
    RzStatusPane3 = new QLabel;
    RzStatusPane3->setObjectName(QStringLiteral("RzStatusPane3"));
    auto *status = new QHBoxLayout;
    status->addWidget(RzStatusPane1);
    status->addWidget(RzStatusPane2);
    status->addWidget(RzStatusPane3);
    status->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(pnlQuickFilter);
    layout->addWidget(pnlFilter);
    layout->addWidget(vst, 1);
    layout->addLayout(buttons);
    layout->addLayout(status);
    resize(1000, 600);

    // New needs nextBugNumber to be set as well as the right to add; actNew tests both again.
    BtnDbinsert->setVisible(m_context.rights.add && bool(m_context.nextBugNumber));
    BtnDbdelete->setVisible(m_context.rights.remove);
    BtnOptions->setVisible(m_context.rights.supervisor);

    m_filterData = std::make_unique<filters::TFilterData>(m_context.serverFolder, m_context.rights.operId, m_context.prompter);
    m_filterData->SetFilterSet(bugFilterSet());
    // A failed load is reported but does not stop the window; the selector is then filled from
    // whatever m_filterData holds.
    if (auto loaded = m_filterData->LoadFilters(); !loaded)
        error(loaded.failure().message);
    FillFilterSelector();
    focusChanged();
}

// clear and the first addItem both change the current index (to -1, then to 0), and each change
// would otherwise run filterChosen with its database read. The flag holds that back, so the list
// is not reloaded here; filterChosen does it after calling this.
void TBugsListForm::FillFilterSelector()
{
    m_fillingSelector = true;
    cbxFilterSelector->clear();
    for (const FilterEntry &e : filterSelectorEntries(*m_filterData, m_context.rights.supervisor, true))
        cbxFilterSelector->addItem(e.caption, e.value);
    cbxFilterSelector->setCurrentIndex(0);
    m_fillingSelector = false;
}

// Chooses the entry that carries this value, with the same effect as a choice by the user; false
// when no entry carries it.
bool TBugsListForm::selectFilter(int value)
{
    const int index = cbxFilterSelector->findData(value);
    if (index < 0)
        return false;
    // Setting an index that is already current emits no signal, so the filter is applied directly
    // in that case; otherwise the signal leads to filterChosen.
    if (index == cbxFilterSelector->currentIndex())
        filterChosen();
    else
        cbxFilterSelector->setCurrentIndex(index);
    return true;
}

// Turns the chosen entry into m_filterText and reloads. An empty text stands for all issues.
void TBugsListForm::filterChosen()
{
    const int value = cbxFilterSelector->currentData().toInt();
    if (value == kEditFiltersEntry) {
        // This entry is a command and not a filter, so the selector goes back to its first entry
        // and the condition is dropped before the editor opens. The selector is then refilled, as
        // the edited set may offer other entries.
        m_fillingSelector = true;
        cbxFilterSelector->setCurrentIndex(0);
        m_fillingSelector = false;
        m_filterText.clear();
        EditFilters();
        FillFilterSelector();
    } else if (value == kAllIssuesEntry) {
        m_filterText.clear();
    } else {
        // The condition is built with the time of this choice. A later Refresh uses the same text
        // again until another entry is chosen.
        m_filterText = bugFilterCondition(*m_filterData, value, m_context.connection->sqlMode(), m_context.now(), m_context.formats);
        // The filter decides whether its list starts with the quick filter open.
        if (const filters::TFilterItem *f = m_filterData->FilterById(value); f && !BtndbFilter->isHidden())
            BtndbFilter->setChecked(f->UseQuickFilter);
    }
    // Setting the quick filter button may already have refiltered the old rows; this read replaces
    // them with the rows for the new condition.
    actRefresh();
}

void TBugsListForm::EditFilters()
{
    // Guards the editor itself, whatever entries the selector offers.
    if (!m_context.rights.supervisor)
        return;
    // The choices of a pick-list field: the first column of its query, read
    // in the connection's read-only scope.
    auto pickList = [connection = m_context.connection](const QString &sql) -> Result<QStringList> {
        // The scope begins before the query and ends after the last row has been read. A failure
        // at any step, even at the end, is returned in place of the values.
        db::ReadOnlyScope scope(*connection);
        if (auto begun = scope.begin(30000); !begun)
            return begun.failure();
        auto rows = connection->queryReadOnly(sql);
        if (!rows)
            return rows.failure();
        QStringList values;
        for (db::RecordSet &r = **rows; !r.eof(); r.next())
            values << r.value(0).toString();
        if (auto ended = scope.end(); !ended)
            return ended.failure();
        return values;
    };
    filters::editFilterSet(*m_filterData, QStringLiteral("Bugs"), bugFieldCatalogue(), filters::FilterKind::KnownIssues,
                           m_context.prompter, this, pickList);
    // Loaded afresh, because filterChosen refills the selector from m_filterData right after this.
    if (auto loaded = m_filterData->LoadFilters(); !loaded)
        error(loaded.failure().message);
}

// Keeps the quick filter in the session, where restoreQuickFilter finds it. The child widgets can
// still be read here, since Qt deletes them in the base class destructor, which runs after this
// body.
TBugsListForm::~TBugsListForm()
{
    if (!m_context.sessionSet)
        return;
    const bool on = BtndbFilter->isChecked();
    // On is stored as -1 and off as 0; when off, an empty text replaces the stored one.
    m_context.sessionSet(QStringLiteral("bugs.filterinquiry"), on ? QStringLiteral("-1") : QStringLiteral("0"));
    m_context.sessionSet(QStringLiteral("bugs.filtertext"), on ? edFilterValue->text() : QString());
}

// Has to follow actLoadSettings, which decides whether the button is hidden. isHidden asks about
// the button alone; isVisible would also be false merely because the window has not been shown
// yet.
void TBugsListForm::restoreQuickFilter()
{
    if (!m_context.sessionGet || BtndbFilter->isHidden())
        return;
    // A value other than the -1 written by the destructor counts as off.
    const bool on = m_context.sessionGet(QStringLiteral("bugs.filterinquiry")) == QLatin1String("-1");
    BtndbFilter->setChecked(on);
    pnlFilter->setVisible(on);
    // Setting the text starts no filter run, as only Enter and Apply Filter do, so it takes effect
    // with the actRefresh that the opener calls next.
    if (on)
        edFilterValue->setText(m_context.sessionGet(QStringLiteral("bugs.filtertext")));
}

void TBugsListForm::error(const QString &text)
{
    if (m_context.prompter)
        m_context.prompter->error(messageCaption(), text);
}

// actLoadSettings uses both values, so this has to be called before it. An id of 0 or less means
// that there is no inquiry.
void TBugsListForm::setInquiry(qint64 inquiryId, const QString &description)
{
    m_inquiryId = inquiryId;
    m_inquiryDescription = description;
}

// Applies the stored settings to the toolbar and the quick filter. When they cannot be read, the
// failure is returned before any widget has changed.
Result<void> TBugsListForm::actLoadSettings()
{
    auto row = loadBugSettings(*m_context.connection);
    if (!row)
        return row.failure();
    m_settings = row->settings;
    for (int i = 0; i < kIssueTypeCount; ++i)
        typeButtons[i]->setChecked(m_settings.typeShown[i]);
    // A stored field that is not among the choices is ignored, and the current choice stays.
    if (quickFilterFields().contains(m_settings.filterDefaultField))
        cbFilterField->setCurrentText(m_settings.filterDefaultField);
    BtndbFilter->setVisible(m_settings.quickFilter);
    // Unchecking runs the toggled handler, which closes the panel. A hidden button left checked
    // could not be switched off by the user.
    if (!m_settings.quickFilter && BtndbFilter->isChecked())
        BtndbFilter->setChecked(false);
    // With an inquiry, the settings decide whether its description becomes the search text and
    // whether the quick filter opens. The text goes in first, because checking the button filters
    // at once.
    if (m_inquiryId > 0 && m_settings.quickFilter) {
        if (m_settings.inquiryDescription)
            edFilterValue->setText(m_inquiryDescription);
        BtndbFilter->setChecked(m_settings.filterInquiry);
        pnlFilter->setVisible(m_settings.filterInquiry);
    }
    return {};
}

BugListFilter TBugsListForm::filter() const
{
    BugListFilter f;
    for (int i = 0; i < kIssueTypeCount; ++i)
        f.typeShown[i] = typeButtons[i]->isChecked();
    f.myIssues = BtnUser->isChecked();
    f.operId = m_context.rights.operId;
    f.deptKey = m_context.rights.deptKey;
    // A hidden button means that the settings rule out the quick filter, whatever its checked
    // state.
    f.quickFilter = !BtndbFilter->isHidden() && BtndbFilter->isChecked();
    f.status = cbFilterStatus->currentText();
    f.field = cbFilterField->currentText();
    f.text = edFilterValue->text();
    return f;
}

void TBugsListForm::actRefresh()
{
    auto rows = queryBugRows(*m_context.connection, m_filterText);
    // After a failed read the list keeps its old rows.
    if (!rows) {
        error(rows.failure().message);
        return;
    }
    m_rows = *rows;
    // Highest name first, compared as text: 99 comes before 1000, because the character 9 is
    // greater than 1.
    std::sort(m_rows.begin(), m_rows.end(), [](const BugRow &a, const BugRow &b) {
        return a.value(QStringLiteral("BUGNAME")).toString() > b.value(QStringLiteral("BUGNAME")).toString();
    });
    actFilterRecords();
    // This pane gets the number of rows read, before the toolbar filters; RzStatusPane2 gets the
    // number left after them.
    RzStatusPane1->setText(displayPaneText(int(m_rows.size()), cbxFilterSelector->currentText()));
}

void TBugsListForm::actFilterRecords()
{
    // Taken before the refill, which can lose the current row, and kept as an id, because the
    // issue's position may change.
    const qint64 focused = focusedBug();
    m_list = filterBugRows(m_rows, filter());
    fillGrid();
    RzStatusPane2->setText(shownPaneText(int(m_list.rows.size())));
    RzStatusPane3->setText(effortPaneText(m_list.effortRemaining));
    if (focused > 0)
        selectBug(focused);
    // Run in any case: the focused issue may have been filtered out, and Open and Delete must then
    // go off.
    focusChanged();
}

void TBugsListForm::fillGrid()
{
    // The group nodes take room in the first column.
    const int first = BugListTreeModel::columns().at(0).width;
    vst->setColumnWidth(0, grouped() ? first + 60 : first);
    vst->setRootIsDecorated(grouped());
    // The rows the model gives back replace m_list.rows, and printList builds its report from
    // them.
    m_list.rows = m_grid->setRows(m_list.rows, grouped());
    if (!grouped())
        return;
    // A group's caption spans the row.
    std::function<void(const QModelIndex &)> span = [&](const QModelIndex &parent) {
        for (int row = 0; row < m_grid->rowCount(parent); ++row) {
            const QModelIndex index = m_grid->index(row, 0, parent);
            // Only group rows are spanned and searched further; issue rows are treated as leaves.
            if (!index.data(BugGroupRole).toBool())
                continue;
            vst->setFirstColumnSpanned(row, parent, true);
            span(index);
        }
    };
    span(QModelIndex());
    // Each filter run comes through here, so groups the user had collapsed open again.
    vst->expandAll();
}

// Works through the toggled signal: a change reloads and regroups the list, while setting the
// present state again does nothing.
void TBugsListForm::setGrouped(bool on) { BtnTreeview->setChecked(on); }

bool TBugsListForm::grouped() const { return BtnTreeview->isChecked(); }

void TBugsListForm::actFullExpand() { vst->expandAll(); }

void TBugsListForm::actFullCollapse() { vst->collapseAll(); }

// Callers take a value above 0 as an issue and anything else as no issue.
qint64 TBugsListForm::focusedBug() const
{
    const QModelIndex i = vst->currentIndex();
    return m_grid->bugAt(i);
}

// False when the grid does not hold the issue, for example because the filters leave it out; the
// current row is then not touched.
bool TBugsListForm::selectBug(qint64 bugsId)
{
    const QModelIndex found = m_grid->indexOfBug(bugsId, 2);
    if (!found.isValid())
        return false;
    vst->setCurrentIndex(found);
    return true;
}

void TBugsListForm::focusChanged()
{
    const bool focused = focusedBug() > 0;
    BtnDbedit->setEnabled(focused);
    BtnDbdelete->setEnabled(focused && m_context.rights.remove);
}

void TBugsListForm::openBug(qint64 bugsId)
{
    // Declared before the window, which keeps a reference to it, so that it is destroyed after the
    // window.
    BugDetailsModel model(m_context);
    model.setInquiry(m_inquiryId);
    auto opened = model.open(bugsId);
    if (!opened) {
        error(opened.failure().message);
        return;
    }
    // An issue that is read-only because the lock is not held gets its reason shown first; the
    // window still opens.
    if (model.readOnly() && !model.holdsLock() && m_context.prompter)
        m_context.prompter->error(messageCaption(), model.readOnlyReason());
    TfrmBugDetails window(model, m_asker, this);
    if (window.exec() == QDialog::Accepted)
        actRefresh();
    // When called from actGotoBug, the focused row may be another issue, so the opened one is
    // looked up by its id.
    selectBug(bugsId);
}

// The starting values come from the inquiry when the user agrees to that, or, without an inquiry,
// from the category and product remembered in the session. Answering no leaves the seed empty.
void TBugsListForm::actNew()
{
    if (!m_context.rights.add || !m_context.nextBugNumber)
        return;
    BugSeed seed;
    if (m_inquiryId > 0) {
        if (m_context.prompter && m_context.prompter->confirm(messageCaption(), populateQuestion())) {
            auto filled = seedFromInquiry(*m_context.connection, m_inquiryId);
            if (!filled) {
                error(filled.failure().message);
                return;
            }
            seed = *filled;
        }
    } else if (m_context.sessionGet) {
        const QString catName = m_context.sessionGet(QStringLiteral("LASTBUG.CATNAME"));
        if (!catName.isEmpty()) {
            seed.values.catName = catName;
            seed.values.prodName = m_context.sessionGet(QStringLiteral("LASTBUG.PRODNAME"));
        }
    }
    BugDetailsModel model(m_context);
    model.setInquiry(m_inquiryId);
    auto opened = model.openNew(seed);
    if (!opened) {
        error(opened.failure().message);
        return;
    }
    TfrmBugDetails window(model, m_asker, this);
    const bool accepted = window.exec() == QDialog::Accepted;
    if (!model.isNew()) {
        // Stored by OK (or by Save before a Cancel).
        actRefresh();
        // actRefresh puts the focus back on the issue that had it before, so the new one has to be
        // selected separately.
        selectBug(model.bugsId());
    }
    // Only OK updates the remembered pair, and it does so for an inquiry too; the session branch
    // above reads it for a later new issue.
    if (accepted && m_context.sessionSet) {
        m_context.sessionSet(QStringLiteral("LASTBUG.CATNAME"), model.values().catName);
        m_context.sessionSet(QStringLiteral("LASTBUG.PRODNAME"), model.values().prodName);
    }
}

void TBugsListForm::actEdit()
{
    const qint64 id = focusedBug();
    if (id > 0)
        openBug(id);
}

void TBugsListForm::actDelete()
{
    const qint64 id = focusedBug();
    if (id <= 0 || !m_context.rights.remove)
        return;
    if (m_context.prompter && !m_context.prompter->confirm(messageCaption(), QStringLiteral("Delete known issue(s)?")))
        return;
    auto done = m_context.connection->execute(QStringLiteral("DELETE FROM Bugs WHERE Bugs_ID = :Bugs_ID"), {{QStringLiteral(":Bugs_ID"), id}});
    if (!done) {
        error(done.failure().message);
        return;
    }
    // The grid still holds the deleted row at this point. The reload drops it, the search for its
    // id then fails, and the buttons are set anew.
    actRefresh();
}

void TBugsListForm::actGotoBug()
{
    if (!m_context.prompter)
        return;
    auto text = m_context.prompter->askText(QStringLiteral("Goto Known Issue"), QStringLiteral("Known Issue #"));
    if (!text)
        return;
    const QString number = text->trimmed();
    bool whole = false;
    // Accepts only a whole number that fits 64 bits; 12a or an empty entry ends silently. The
    // search below uses the text and not the converted number, so 007 keeps its zeros.
    number.toLongLong(&whole);
    if (!whole)
        return;
    // The greatest number (in text order) that contains the text.
    auto rows = m_context.connection->query(QStringLiteral("SELECT BUGS_ID FROM Bugs WHERE BUGNAME LIKE :pattern ORDER BY BUGNAME DESC"),
                                            {{QStringLiteral(":pattern"), QLatin1Char('%') + number + QLatin1Char('%')}});
    if (!rows) {
        error(rows.failure().message);
        return;
    }
    if ((*rows)->eof()) {
        error(QStringLiteral("Unable to locate a known issue containing the number ") + number);
        return;
    }
    // For the entry 12 with issues 12, 112 and 1200, the descending text order is 1200, 12, 112,
    // so 1200 is opened.
    const qint64 id = (*rows)->value(0).toLongLong();
    openBug(id);
    // openBug reloads only after OK; this also covers Cancel, and the focus openBug has set is
    // kept by id.
    actRefresh();
}

// Stores the flag first and then changes the copy in m_rows, so the list needs no new read. When
// storing fails, the list stays as it was.
void TBugsListForm::setFlag(int flag)
{
    const qint64 id = focusedBug();
    if (id <= 0)
        return;
    auto done = setBugFlag(*m_context.connection, id, flag);
    if (!done) {
        error(done.failure().message);
        return;
    }
    // A cleared flag becomes an empty value in the row, not the number 0.
    for (BugRow &r : m_rows)
        if (r.value(QStringLiteral("BUGS_ID")).toLongLong() == id)
            r.insert(QStringLiteral("USERFLAG"), flag == 0 ? QVariant() : QVariant(flag));
    actFilterRecords();
}

void TBugsListForm::actOptions()
{
    if (!m_context.rights.supervisor)
        return;
    auto shown = TBugsOptionsForm::Show(*m_context.connection, this);
    if (!shown) {
        error(shown.failure().message);
        return;
    }
    // The settings are read back from the database, whatever the user did in the form.
    auto loaded = actLoadSettings();
    if (!loaded)
        error(loaded.failure().message);
}

// Builds the report from the rows left by all the filters and opens it in a preview, with the
// selector's current entry as the title.
void TBugsListForm::printList()
{
    TBugReportOptionsDlg options(this);
    if (options.exec() != QDialog::Accepted)
        return;
    BugReportSetup setup;
    setup.options = options.options();
    setup.title = cbxFilterSelector->currentText();
    if (grouped())
        setup.grouping = BugReportGrouping::CategoryProduct;
    setup.quickFilterLine = quickFilterLine(filter());
    if (BtnUser->isChecked())
        setup.userFilterLine = userFilterLine(m_context.rights.operId);
    auto model = bugListReport(m_context.connection, m_list.rows, setup, m_context.formats);
    if (!model) {
        error(model.failure().message);
        return;
    }
    // The preview is built with a dereferenced prompter, so there is no preview without one.
    if (!m_context.prompter)
        return;
    // An earlier preview closes first, and WA_DeleteOnClose makes a closed preview delete itself.
    if (m_preview)
        m_preview->close();
    m_preview = new report::ReportPreviewWindow(*m_context.prompter, this);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    report::PdfInfo info;
    info.title = setup.title;
    m_preview->setReport(*model, info);
    m_preview->show();
}

void ShowKnownIssues(const BugContext &context, inquiry::NoteAsker asker, QWidget *parent)
{
    // The id 0 stands for no inquiry, which leaves out the inquiry steps in actLoadSettings and
    // actNew.
    ShowKnownIssuesForInquiry(context, std::move(asker), 0, QString(), parent);
}

void ShowKnownIssuesForInquiry(const BugContext &context, inquiry::NoteAsker asker, qint64 inquiryId, const QString &description,
                               QWidget *parent)
{
    TBugsListForm window(context, std::move(asker), parent);
    window.setInquiry(inquiryId, description);
    auto loaded = window.actLoadSettings();
    if (!loaded) {
        if (context.prompter)
            context.prompter->error(messageCaption(), loaded.failure().message);
        return;
    }
    window.restoreQuickFilter();
    // The first read of rows; filter runs set off by the steps above have worked on an empty
    // m_rows.
    window.actRefresh();
    window.exec();
}

} // namespace kv::bugs
