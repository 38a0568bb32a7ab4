/*
 * Builds the inquiry window's widgets and moves values between them and a TInquiryRecordModel,
 * which holds the record, the rules and the enable flags. A command normally runs in three steps:
 * readHeader copies the widgets into the model's header, the model acts, and showModel draws the
 * model back. The save, refer, finish and cancel paths go on through endWith, which stores the
 * result in m_windowResult and decides whether the dialog closes. While m_filling is set the
 * window is filling its own widgets, and the handlers that would take this for user input return
 * at once. LoadInquiry has to supply a record before the texts and commands that depend on one
 * come alive.
 */
#include "inquiryrecordform.h"

#include <rules/reporterrors.h>

#include <maindata/globaldata.h>
#include <picklist/picklistdata.h>
#include <picklist/widgets/orvlistedit.h>

#include <tables/kelvarodminterfaces.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::inquiry {

namespace {

// Rebuilds the list and selects the entry whose id is `selected`. An id that is not among the
// items leaves the box without a selection. Clearing and refilling emits currentIndexChanged, so
// callers set m_filling around this.
void fillCombo(QComboBox *box, const std::vector<ComboItem> &items, int selected)
{
    box->clear();
    for (const auto &i : items)
        box->addItem(i.text, i.id);
    // Qt selects the first item by itself when an empty box gets one. findData returns -1 for an
    // unknown id, and setting that index takes the automatic selection away again.
    box->setCurrentIndex(box->findData(selected));
}

// The id stored with the selected entry, or -1 when nothing is selected, so "no choice" travels
// into the header as -1.
int comboId(const QComboBox *box) { return box->currentIndex() < 0 ? -1 : box->currentData().toInt(); }

} // namespace

// `services` is read for the prompter and then moved into the model. Members are initialised in
// the order the class declares them, so m_prompter has to be declared ahead of m_model for this
// read not to see a moved-from object.
TfrmInqRec::TfrmInqRec(InquiryRecordServices services, QWidget *parent)
    : QDialog(parent), m_prompter(services.prompter), m_model(std::make_unique<TInquiryRecordModel>(std::move(services)))
{
    setObjectName(QStringLiteral("frmInqRec"));
    setWindowTitle(QStringLiteral("New Inquiry Record"));
    // The widgets take their pick lists and edit rights from the model, so the model must exist
    // before this call.
    buildUi();
    // A tab page changed the inquiry's notes (a task note appended to them).
    m_model->SetNotesReloadHandler([this] {
        // showModel overwrites the edits from the header, so what the user has typed is taken over
        // first and survives the redraw.
        readHeader();
        showModel();
    });
    // A tab page changed the time logs: the time worked as it now stands.
    m_model->SetTimeWorkedHandler([this] {
        // Refreshes just the two time fields instead of calling showModel, which leaves text being
        // typed elsewhere in the window alone. Without an inquiry there is no time to show.
        if (m_model->Inquiry()) {
            TimeOpenEdit->setText(m_model->TimeOpenText());
            TimeWrkEdit->setText(m_model->TimeWorkedText());
        }
    });
    // Fires once a second but is not started here: LoadInquiry starts it when the model's timer is
    // already running, and actTimerStartExecute when the user starts one.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &TfrmInqRec::Timer1Timer);
}

TfrmInqRec::~TfrmInqRec() = default;

// Lays the window out from top to bottom: toolbar, header grid, state line, notes, tab area,
// status row and buttons. The signals of the category, product, priority and check boxes are
// connected at the end, when the widgets their handlers touch exist.
void TfrmInqRec::buildUi()
{
    auto *root = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    actInquirySave = tools->addAction(QStringLiteral("Save"), this, &TfrmInqRec::actInquirySaveExecute);
    actInquirySave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actRefer = tools->addAction(QStringLiteral("&Refer"), this, &TfrmInqRec::btnReferClick);
    actRefer->setObjectName(QStringLiteral("actRefer"));
    actRefer->setToolTip(QStringLiteral("Refer Inquiry"));
    actFinish = tools->addAction(QStringLiteral("&Finish"), this, &TfrmInqRec::btnFinishClick);
    actFinish->setObjectName(QStringLiteral("actFinish"));
    actFinish->setToolTip(QStringLiteral("Finish Inquiry"));
    tools->addSeparator();
    actTimerStart = tools->addAction(QStringLiteral("&Start Timer"), this, &TfrmInqRec::actTimerStartExecute);
    actTimerStop = tools->addAction(QStringLiteral("&Stop Timer"), this, &TfrmInqRec::actTimerStopExecute);
    actTimerStop->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    actTimerReset = tools->addAction(QStringLiteral("Reset Ti&mer"), this, &TfrmInqRec::actTimerResetExecute);
    actTimerReset->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    // Must run before the rest of the layout: the expand button, the company edit's trailing
    // action and the side panel below use the actions it creates.
    buildCommands(tools);
    root->addWidget(tools);

    auto *header = new QGridLayout;
    // The object name matters beyond styling: focusInvalidField finds the widget to focus by the
    // name the model returns.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtContactName = edit("edtContactName");
    RzbedCompany = edit("RzbedCompany");
    edtPhone = edit("edtPhone");
    edtExtension = edit("edtExtension");
    edtEmail = edit("edtEmail");
    // Description, status and line are pick-list edits over the lists the
    // model checks them against (their look-up on F2 or the button).
    const auto rights = m_model->Services().mainData->ListEditRightsOfCurrentUser();
    // The rights are read once, while the window is built, and the same flags go to all three
    // pick-list edits.
    const int permissions = picklist::permissionFlags({rights.add, rights.edit, rights.remove});
    auto listEdit = [this, permissions](const char *name, const QString &field, bool autoCreate) {
        auto *e = new picklist::TorvListEdit(m_model->PickLists(), *m_prompter, this);
        e->setObjectName(QLatin1String(name));
        e->setListTable(QStringLiteral("INQUIRY"));
        e->setListField(field);
        e->setAutoCreate(autoCreate);
        e->setLookupOnRightClick(false);
        e->SetPermissions(permissions);
        return e;
    };
    orvledDescription = listEdit("orvledDescription", QStringLiteral("DESCR"), true);
    ORVledStatus = listEdit("ORVledStatus", QStringLiteral("STATUS"), false);
    ORVledLine = listEdit("ORVledLine", QStringLiteral("LINE"), true);
    rzdteDueDate = edit("rzdteDueDate");
    cbxCategory = new QComboBox(this);
    cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
    cbxProducts = new QComboBox(this);
    cbxProducts->setObjectName(QStringLiteral("cbxProducts"));
    cbxPriority = new QComboBox(this);
    cbxPriority->setObjectName(QStringLiteral("cbxPriority"));
    chkBillable = new QCheckBox(QStringLiteral("Billable"), this);
    chkBillable->setObjectName(QStringLiteral("chkBillable"));
    cbWorkflow = new QCheckBox(QStringLiteral("Workflow"), this);
    cbWorkflow->setObjectName(QStringLiteral("cbWorkflow"));
    int row = 0;
    // Places two labelled widgets side by side and moves `row` on, so the order of the calls is
    // the order on screen.
    auto pair = [&](const QString &a, QWidget *wa, const QString &b, QWidget *wb) {
        header->addWidget(new QLabel(a, this), row, 0);
        header->addWidget(wa, row, 1);
        header->addWidget(new QLabel(b, this), row, 2);
        header->addWidget(wb, row, 3);
        ++row;
    };
    pair(QStringLiteral("Contact"), edtContactName, QStringLiteral("Category"), cbxCategory);
    pair(QStringLiteral("Company"), RzbedCompany, QStringLiteral("Product"), cbxProducts);
    pair(QStringLiteral("Phone"), edtPhone, QStringLiteral("Priority"), cbxPriority);
    pair(QStringLiteral("Extension"), edtExtension, QStringLiteral("Description"), orvledDescription);
    pair(QStringLiteral("E-mail"), edtEmail, QStringLiteral("Status"), ORVledStatus);
    pair(QStringLiteral("Due date"), rzdteDueDate, QStringLiteral("Line"), ORVledLine);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkBillable);
    checks->addWidget(cbWorkflow);
    checks->addStretch();
    RzmbnFlags = new QPushButton(QStringLiteral("F&lag"), this);
    RzmbnFlags->setObjectName(QStringLiteral("RzmbnFlags"));
    m_flagMenu = new QMenu(RzmbnFlags);
    RzmbnFlags->setMenu(m_flagMenu);
    checks->addWidget(RzmbnFlags);
    btnUserFields = new QPushButton(QStringLiteral("User Fields"), this);
    btnUserFields->setObjectName(QStringLiteral("btnUserFields"));
    connect(btnUserFields, &QPushButton::clicked, this, &TfrmInqRec::btnUserFieldsClick);
    checks->addWidget(btnUserFields);
    // The button shares the action's checked state, so unchecking actInquiryExpandNotes in
    // LoadInquiry also releases the button.
    auto *expand = new QToolButton(this);
    expand->setDefaultAction(actInquiryExpandNotes);
    expand->setToolButtonStyle(Qt::ToolButtonTextOnly);
    checks->addWidget(expand);
    RzbedCompany->addAction(actCompanyDetails, QLineEdit::TrailingPosition);
    // The six pairs above used rows 0 to 5, so the check boxes land in row 6, starting at column 1
    // and spanning the three columns to the right edge.
    header->addLayout(checks, row++, 1, 1, 3);
    root->addLayout(header);

    lblStateInfo = new QLabel(this);
    lblStateInfo->setObjectName(QStringLiteral("lblStateInfo"));
    root->addWidget(lblStateInfo);

    // The notes are written through their add-note commands (the buttons
    // beside the memos, or F2 in a memo): each note gets the operator's stamp.
    auto *notes = new QHBoxLayout;
    memOrigProbNotes = new QPlainTextEdit(this);
    memOrigProbNotes->setObjectName(QStringLiteral("memOrigProbNotes"));
    memOrigProbNotes->setReadOnly(true);
    ResolutionNotes = new QPlainTextEdit(this);
    ResolutionNotes->setObjectName(QStringLiteral("ResolutionNotes"));
    ResolutionNotes->setReadOnly(true);
    // Makes a button that runs a member function through RunReportingErrors, so that an error
    // raised while adding a note is reported and does not escape into Qt's event loop.
    auto noteButton = [this](const QString &caption, const QString &hint, const char *name, void (TfrmInqRec::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, [this, slot] { RunReportingErrors(m_prompter, [this, slot] { (this->*slot)(); }); });
        return b;
    };
    btnAddProbNote = noteButton(QStringLiteral("&Add Note"), QStringLiteral("Add Problem Note"), "btnAddProbNote",
                                &TfrmInqRec::actInquiryAddProbNoteExecute);
    btnAddResNote = noteButton(QStringLiteral("A&dd Note"), QStringLiteral("Add Resolution or Contact Notes"), "btnAddResNote",
                               &TfrmInqRec::actInquiryAddResNoteExecute);
    // The filter sees key presses before the memo does, which is how eventFilter gets hold of F2.
    memOrigProbNotes->installEventFilter(this);
    ResolutionNotes->installEventFilter(this);
    auto *left = new QVBoxLayout;
    auto *problemHead = new QHBoxLayout;
    auto *problemLabel = new QLabel(QStringLiteral("Original Problem Notes"), this);
    problemLabel->setBuddy(memOrigProbNotes);
    problemHead->addWidget(problemLabel);
    problemHead->addStretch();
    problemHead->addWidget(btnAddProbNote);
    left->addLayout(problemHead);
    left->addWidget(memOrigProbNotes);
    auto *right = new QVBoxLayout;
    auto *lowerHead = new QHBoxLayout;
    lblResolutionNotes = new QLabel(QStringLiteral("&Resolution Notes"), this);
    lblResolutionNotes->setBuddy(ResolutionNotes);
    rbResolutionNotes = new QRadioButton(QStringLiteral("&Resolution Notes"), this);
    rbResolutionNotes->setObjectName(QStringLiteral("rbResolutionNotes"));
    rbContactNotes = new QRadioButton(QStringLiteral("Contact &Notes"), this);
    rbContactNotes->setObjectName(QStringLiteral("rbContactNotes"));
    lowerHead->addWidget(lblResolutionNotes);
    lowerHead->addWidget(rbResolutionNotes);
    lowerHead->addWidget(rbContactNotes);
    lowerHead->addStretch();
    lowerHead->addWidget(btnAddResNote);
    right->addLayout(lowerHead);
    right->addWidget(ResolutionNotes);
    notes->addLayout(left);
    notes->addLayout(right);
    root->addLayout(notes, 1);
    // The two radio buttons share a parent and so exclude each other; one toggled signal therefore
    // reports a switch in either direction. showModel also sets these buttons, and the m_filling
    // check keeps that from calling back into the model.
    connect(rbContactNotes, &QRadioButton::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_model->ShowContactNotes(on);
        showModel();
    });

    // Holds the tabs and the side panel together, so that expanding the notes hides both with one
    // call. It has the same stretch as the notes row, and the notes take over its space while it
    // is hidden.
    m_tabArea = new QWidget(this);
    auto *tabRow = new QHBoxLayout(m_tabArea);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabStrip = new QTabWidget(m_tabArea);
    tabStrip->setObjectName(QStringLiteral("tabStrip"));
    connect(tabStrip, &QTabWidget::currentChanged, this, &TfrmInqRec::tabChanged);
    tabRow->addWidget(tabStrip, 1);
    // The side panel: hot tips, known issues, search, e-mail, print and Launch.
    auto *side = new QVBoxLayout;
    // Each button mirrors its action, including caption and enabled state, so updateCommands sets
    // the action and the button follows.
    for (QAction *a : {actInquiryHotTips, actInquiryIssues, actInquirySearch, actInquiryEmail, actInquiryPrint}) {
        auto *b = new QToolButton(m_tabArea);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        side->addWidget(b);
    }
    // Its menu stays empty until LoadInquiry calls buildLaunchMenu.
    rzmubInquiryLaunch = new QPushButton(QStringLiteral("La&unch"), m_tabArea);
    rzmubInquiryLaunch->setObjectName(QStringLiteral("rzmubInquiryLaunch"));
    m_launchMenu = new QMenu(rzmubInquiryLaunch);
    rzmubInquiryLaunch->setMenu(m_launchMenu);
    side->addWidget(rzmubInquiryLaunch);
    side->addStretch();
    tabRow->addLayout(side);
    root->addWidget(m_tabArea, 1);

    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Inquiry belongs to:"), this));
    lbl_OwnerView = new QLabel(this);
    lbl_OwnerView->setObjectName(QStringLiteral("lbl_OwnerView"));
    status->addWidget(lbl_OwnerView);
    status->addWidget(new QLabel(QStringLiteral("Open"), this));
    TimeOpenEdit = edit("TimeOpenEdit");
    TimeOpenEdit->setReadOnly(true);
    status->addWidget(TimeOpenEdit);
    status->addWidget(new QLabel(QStringLiteral("Worked"), this));
    TimeWrkEdit = edit("TimeWrkEdit");
    TimeWrkEdit->setReadOnly(true);
    status->addWidget(TimeWrkEdit);
    status->addStretch();
    lbl_Timer = new QLabel(QStringLiteral("00:00:00"), this);
    lbl_Timer->setObjectName(QStringLiteral("lbl_Timer"));
    lbl_Timer->setAutoFillBackground(true);
    status->addWidget(lbl_Timer);
    root->addLayout(status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // `this` is the context object of the connection, which lets sender() inside the slot return
    // the clicked button. btnReferClick and btnFinishClick depend on that to tell their button
    // from the toolbar action.
    auto button = [&](const QString &caption, const char *name, void (TfrmInqRec::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // A rule that raises leaves the window open with an error box.
        connect(b, &QPushButton::clicked, this, [this, slot] { RunReportingErrors(m_prompter, [this, slot] { (this->*slot)(); }); });
        buttons->addWidget(b);
        return b;
    };
    btnOk = button(QStringLiteral("&Ok"), "btnOk", &TfrmInqRec::btnOkClick);
    btnOk->setDefault(true);
    btnRefer = button(QStringLiteral("&Refer"), "btnRefer", &TfrmInqRec::btnReferClick);
    btnFinish = button(QStringLiteral("&Finish"), "btnFinish", &TfrmInqRec::btnFinishClick);
    btnCancel = button(QStringLiteral("&Cancel"), "btnCancel", &TfrmInqRec::btnCancelClick);
    root->addLayout(buttons);

    // A new category changes the products on offer. The header is read first, the model then
    // switches category, and the product box alone is refilled from it, so the other widgets keep
    // their contents.
    connect(cbxCategory, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        readHeader();
        m_model->SelectCategory(comboId(cbxCategory));
        // Refilling the product box changes its index several times; without the flag, its own
        // handler would write those passing ids into the header.
        m_filling = true;
        fillCombo(cbxProducts, m_model->Products(), m_model->Header().productId);
        m_filling = false;
    });
    // Tab pages that make records from the chosen product ask the model for it.
    connect(cbxProducts, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            m_model->Header().productId = comboId(cbxProducts);
    });
    // textEdited is emitted for the user's typing and not for setText, so this handler needs no
    // m_filling check.
    connect(edtContactName, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->Header().contactName = text; });
    // Choosing a priority can change the state text, so that label is refreshed on its own without
    // redrawing the window.
    connect(cbxPriority, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        m_model->SelectPriority(comboId(cbxPriority));
        lblStateInfo->setText(m_model->StateInfo().text);
    });
    // This handler and the workflow one below also fire while showModel fills the window. They
    // then hand the model the value it has just supplied, so neither checks m_filling.
    connect(chkBillable, &QCheckBox::toggled, this, [this](bool on) { m_model->Header().billable = on; });
    connect(cbWorkflow, &QCheckBox::toggled, this, [this](bool on) { m_model->SetWorkflowChecked(on); });
}

void TfrmInqRec::SetReadOnly(bool readOnly)
{
    m_model->SetReadOnly(readOnly);
    showModel();
}

// Shows a record in the window. The model loads it first, because the widgets, the tabs and the
// launch menu are all rebuilt from the model afterwards.
void TfrmInqRec::LoadInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    m_model->LoadInquiry(inquiry);
    actInquiryExpandNotes->setChecked(false);
    // setChecked does not emit triggered, the signal actInquiryExpandNotes is connected to, so the
    // tab area has to be shown again explicitly.
    m_tabArea->setVisible(true);
    showModel();
    showTabs();
    buildLaunchMenu();
    if (m_model->Timer().Running())
        m_tick->start();
    // The task is opened 100 ms later from the event loop, for instance the one ShowModal runs,
    // and not in the middle of loading. With `this` as context the call is dropped if the window
    // is destroyed before then.
    if (m_model->HasPendingTask())
        QTimer::singleShot(100, this, [this] {
            m_model->OpenPendingTask();
            tabStrip->setCurrentIndex(m_model->CurrentTab());
        });
}

void TfrmInqRec::AddLink(const std::shared_ptr<data::ILINKS> &link) { m_model->AddLink(link); }

// The return value of exec knows just accepted and rejected. The finer result is in
// m_windowResult, set by endWith or closeEvent, and that is what gets converted for the caller.
ModalResult TfrmInqRec::ShowModal()
{
    exec();
    return ToRulesResult(m_windowResult);
}

// Draws the model's present state into the widgets, apart from the tab pages and the launch menu.
// Text typed since the last readHeader is overwritten, which is why runCommand and the save paths
// read the header first.
void TfrmInqRec::showModel()
{
    m_filling = true;
    auto &h = m_model->Header();
    setWindowTitle(m_model->Inquiry() ? m_model->Caption() : QStringLiteral("New Inquiry Record"));
    edtContactName->setText(h.contactName);
    RzbedCompany->setText(h.company);
    edtPhone->setText(h.phone);
    edtExtension->setText(h.extension);
    edtEmail->setText(h.email);
    fillCombo(cbxCategory, m_model->Categories(), h.categoryId);
    fillCombo(cbxProducts, m_model->Products(), h.productId);
    fillCombo(cbxPriority, m_model->Priorities(), h.priorityId);
    orvledDescription->setText(h.description);
    ORVledStatus->setText(h.status);
    ORVledLine->setText(h.line);
    rzdteDueDate->setText(h.dueDate);
    chkBillable->setChecked(h.billable);
    memOrigProbNotes->setPlainText(h.origProb);
    // The lower memo serves two kinds of notes; the model returns the text of the one currently
    // chosen with the radio buttons.
    ResolutionNotes->setPlainText(m_model->LowerNotes());
    const bool contactNotes = m_model->ContactNotesOffered();
    lblResolutionNotes->setVisible(!contactNotes);
    rbResolutionNotes->setVisible(contactNotes);
    rbContactNotes->setVisible(contactNotes);
    // Both calls are needed. Qt ignores setChecked(false) on the checked button of an exclusive
    // pair, so going from contact notes back to resolution notes happens in the second call:
    // checking rbResolutionNotes unchecks this one.
    rbContactNotes->setChecked(m_model->LowerShowsContactNotes());
    rbResolutionNotes->setChecked(!m_model->LowerShowsContactNotes());
    btnAddProbNote->setEnabled(m_model->Inquiry() && m_model->ProblemNoteEnabled());
    btnAddResNote->setEnabled(m_model->Inquiry() && m_model->LowerNoteEnabled());
    // A sample date in the model's own format tells the user how to type one. With 31 as the day
    // and 12 as the month, their order cannot be misread.
    rzdteDueDate->setPlaceholderText(m_model->FormatDate(QDate(2026, 12, 31)));
    cbWorkflow->setVisible(m_model->WorkflowVisible());
    cbWorkflow->setChecked(m_model->WorkflowChecked());
    const bool ro = m_model->ReadOnly();
    for (QLineEdit *e : {edtContactName, RzbedCompany, edtPhone, edtExtension, edtEmail, orvledDescription, ORVledStatus, ORVledLine,
                         rzdteDueDate})
        e->setReadOnly(ro);
    cbxCategory->setEnabled(!ro);
    cbxProducts->setEnabled(!ro);
    // Priority and billable have enable flags of their own and do not simply follow the read-only
    // state as the fields above do.
    const auto &en = m_model->Enables();
    cbxPriority->setEnabled(en.priorityEditable);
    chkBillable->setEnabled(en.billable);
    btnOk->setEnabled(en.save);
    actInquirySave->setEnabled(en.save);
    btnRefer->setEnabled(en.refer);
    actRefer->setEnabled(en.refer);
    btnFinish->setEnabled(en.finish);
    actFinish->setEnabled(en.finish);
    // Start and Stop are offered in turn: one needs the timer at rest, the other needs it running.
    actTimerStart->setEnabled(en.timer && !m_model->Timer().Running());
    actTimerStop->setEnabled(en.timer && m_model->Timer().Running());
    actTimerReset->setEnabled(en.timer);
    // These texts are taken from the record, so they are left alone while no inquiry is loaded.
    if (m_model->Inquiry()) {
        lbl_OwnerView->setText(m_model->OwnerText());
        lblStateInfo->setVisible(m_model->StateInfo().visible);
        lblStateInfo->setText(m_model->StateInfo().text);
        lblStateInfo->setStyleSheet(m_model->StateInfo().red ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
        TimeOpenEdit->setText(m_model->TimeOpenText());
        TimeWrkEdit->setText(m_model->TimeWorkedText());
    }
    lbl_Timer->setText(m_model->Timer().PaneText());
    updateCommands();
    m_filling = false;
}

// Replaces the tab strip's contents with one empty holder per model tab, in the model's order. The
// real page is put into its holder by tabChanged when the tab is first selected.
void TfrmInqRec::showTabs()
{
    m_filling = true;
    // Deleting a holder also takes it out of the tab strip, so the count falls until the loop
    // ends. A page widget still sitting in a holder is destroyed along with it, as its Qt child.
    while (tabStrip->count())
        delete tabStrip->widget(0);
    for (const auto &t : m_model->Tabs()) {
        auto *holder = new QWidget(tabStrip);
        holder->setLayout(new QVBoxLayout);
        tabStrip->addTab(holder, t.caption);
    }
    m_filling = false;
    if (m_model->CurrentTab() >= 0)
        tabStrip->setCurrentIndex(m_model->CurrentTab());
    // Called directly because setCurrentIndex emits nothing when the index stays the same. If the
    // model wants tab 0, that tab became current when it was added, while m_filling held
    // tabChanged back. If it wants tab 2, tabChanged has already run once, and the second run
    // finds the holder filled.
    tabChanged(tabStrip->currentIndex());
}

// Tells the model which tab is chosen and puts its page in the holder the first time. The index
// serves for both the model's list and the tab strip, so showTabs has to keep the two in the same
// order. An index of -1, an empty strip, is ignored.
void TfrmInqRec::tabChanged(int index)
{
    if (m_filling || index < 0)
        return;
    // A page that is no IWidgetTab, or no page at all, gives null here and the holder stays blank.
    auto *page = dynamic_cast<IWidgetTab *>(m_model->SelectTab(index));
    QWidget *holder = tabStrip->widget(index);
    if (page && holder && holder->layout()->count() == 0)
        holder->layout()->addWidget(page->PageWidget());
}

// The counterpart of showModel: a new editable header field needs a line in both, or the next
// redraw loses what was typed. The notes are absent because the memos are read-only, and the
// workflow box because its toggled handler tells the model directly. The due date goes over as
// plain text.
void TfrmInqRec::readHeader()
{
    auto &h = m_model->Header();
    h.contactName = edtContactName->text();
    h.company = RzbedCompany->text();
    h.phone = edtPhone->text();
    h.extension = edtExtension->text();
    h.email = edtEmail->text();
    h.categoryId = comboId(cbxCategory);
    h.productId = comboId(cbxProducts);
    h.priorityId = comboId(cbxPriority);
    h.description = orvledDescription->text();
    h.status = ORVledStatus->text();
    h.line = ORVledLine->text();
    h.dueDate = rzdteDueDate->text();
    h.billable = chkBillable->isChecked();
}

bool TfrmInqRec::eventFilter(QObject *watched, QEvent *event)
{
    // F2 in a memo runs its add-note command.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2
        && (watched == memOrigProbNotes || watched == ResolutionNotes)) {
        // The lower memo has one command for both kinds of notes; the model decides which of them
        // the new note joins.
        auto slot = watched == memOrigProbNotes ? &TfrmInqRec::actInquiryAddProbNoteExecute : &TfrmInqRec::actInquiryAddResNoteExecute;
        RunReportingErrors(m_prompter, [this, slot] { (this->*slot)(); });
        // The key is used up here, so the memo does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInqRec::focusInvalidField()
{
    // A refused save names the field in its message and puts the caret there.
    const QString name = m_model->FocusControl();
    if (name.isEmpty()) {
        // A tab page refused the save: its tab is shown.
        if (m_model->CurrentTab() >= 0 && m_model->CurrentTab() != tabStrip->currentIndex())
            tabStrip->setCurrentIndex(m_model->CurrentTab());
        return;
    }
    // The name has to match an object name given in buildUi; an unknown one moves no focus. Line
    // edits also get their text selected, so typing replaces the refused value, while a combo box
    // just receives the focus.
    if (auto *w = findChild<QWidget *>(name)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
    }
}

// The header is read before the model is asked, because a note that was added leads to a full
// redraw from the header. When the model returns false, the widgets are left as they are.
void TfrmInqRec::actInquiryAddProbNoteExecute()
{
    readHeader();
    if (m_model->AddProblemNote())
        showModel();
}

void TfrmInqRec::actInquiryAddResNoteExecute()
{
    readHeader();
    if (m_model->AddLowerNote())
        showModel();
}

// The common end of OK, save, refer, finish and cancel. mrNone means refused: the window stays and
// the field at fault gets the focus. mrOk and mrCancel stop the tick and close the dialog. Other
// results, such as mrKeepOpen, are remembered while the window stays open.
void TfrmInqRec::endWith(int result)
{
    m_windowResult = result;
    // Comes before focusInvalidField, since the setText calls in here would drop the selection
    // made there.
    showModel();
    if (result == mrNone)
        focusInvalidField();
    if (result == mrOk || result == mrCancel) {
        m_tick->stop();
        done(result == mrOk ? QDialog::Accepted : QDialog::Rejected);
    }
}

void TfrmInqRec::btnOkClick()
{
    readHeader();
    endWith(m_model->Ok());
}

// Shared by the toolbar action and the button in the bottom row. The button alone presets mrRetry,
// and does so before Refer() runs, so the model can tell the two apart. btnFinishClick works the
// same way with mrYes.
void TfrmInqRec::btnReferClick()
{
    readHeader();
    if (sender() == btnRefer)
        m_model->SetModalResult(mrRetry);
    endWith(m_model->Refer());
}

void TfrmInqRec::btnFinishClick()
{
    readHeader();
    if (sender() == btnFinish)
        m_model->SetModalResult(mrYes);
    endWith(m_model->Finish());
}

// Unlike OK this goes through the model's SaveShortcut, and the result it returns decides in
// endWith whether the window stays open.
void TfrmInqRec::actInquirySaveExecute()
{
    if (m_model->ReadOnly())
        return;
    readHeader();
    endWith(m_model->SaveShortcut());
}

// The header is not read, so what was typed since the last readHeader never reaches the model.
void TfrmInqRec::btnCancelClick()
{
    m_model->Cancel();
    endWith(mrCancel);
}

void TfrmInqRec::reject()
{
    // Already ended (OK, or Cancel through the close box): only the dialog closes.
    if (m_windowResult == mrOk || m_windowResult == mrCancel) {
        QDialog::reject();
        return;
    }
    btnCancelClick();
}

void TfrmInqRec::closeEvent(QCloseEvent *event)
{
    // The close box is Cancel; a window kept open by a save path stays.
    if (m_windowResult == mrKeepOpen) {
        // The refusal uses the mark up: if nothing sets another result in between, the next
        // attempt to close finds mrNone and counts as Cancel.
        m_windowResult = mrNone;
        event->ignore();
        return;
    }
    if (m_windowResult != mrOk)
        m_model->Cancel();
    // Has to be settled before the base class runs, because QDialog::closeEvent calls reject() on
    // a visible dialog. With mrOk or mrCancel already stored, reject() just closes and does not
    // cancel the model a second time.
    m_windowResult = m_windowResult == mrOk ? mrOk : mrCancel;
    QDialog::closeEvent(event);
}

// The model's timer keeps the time and m_tick merely drives it. The model's timer is started ahead
// of showModel, which reads Running() to swap the Start and Stop actions.
void TfrmInqRec::actTimerStartExecute()
{
    m_model->Timer().Start();
    m_tick->start();
    showModel();
}

void TfrmInqRec::actTimerStopExecute()
{
    m_model->Timer().Stop();
    m_tick->stop();
    showModel();
}

void TfrmInqRec::actTimerResetExecute()
{
    m_model->ResetTimer();
    showModel();
}

void TfrmInqRec::Timer1Timer()
{
    // m_tick is separate from the model's timer and may still fire when that one no longer runs;
    // such a tick is dropped.
    if (!m_model->Timer().Running())
        return;
    m_model->Timer().Tick();
    // Updates the one label, as a full showModel each second would overwrite the text the user is
    // typing.
    lbl_Timer->setText(m_model->Timer().PaneText());
}

// The frame for the window's commands. Reading the header inside the error handler lets a command
// work with unsaved edits. The redraw stands outside it, so the window also shows the model's
// state after a command whose error was reported.
void TfrmInqRec::runCommand(const std::function<void()> &command)
{
    RunReportingErrors(m_prompter, [this, &command] {
        readHeader();
        command();
    });
    showModel();
}

// Creates the command actions that buildUi, updateCommands and the side panel share. The helper
// covers those in the toolbar; the last two actions are built by hand because they are shown
// elsewhere.
void TfrmInqRec::buildCommands(QToolBar *tools)
{
    auto action = [this, tools](const QString &caption, const QString &hint, const char *name, const char *shortcut,
                                std::function<void()> run) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        if (shortcut)
            a->setShortcut(QKeySequence(QLatin1String(shortcut)));
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] { runCommand(run); });
        // Registered with the window as well as with the toolbar, so the shortcut belongs to the
        // window too.
        addAction(a);
        tools->addAction(a);
        return a;
    };
    tools->addSeparator();
    actInquiryHotTips = action(QStringLiteral("&Hot Tips"), {}, "actInquiryHotTips", "Ctrl+H", [this] {
        // The seam is called without a test, and calling an empty std::function throws. The action
        // therefore has to be disabled while its seam is unset, which updateCommands does
        // according to CommandEnabled. The same goes for the other actions that call
        // Services().commands directly. The description passed on is the one runCommand has just
        // read from its edit.
        m_model->Services().commands.hotTips(m_model->Inquiry(), m_model->Header().description);
    });
    actInquiryEmail = action(QStringLiteral("&E-mail"), {}, "actInquiryEmail", "Ctrl+E", [this] { m_model->Email(); });
    actInquirySearch = action(QStringLiteral("&Search"), {}, "actInquirySearch", "Ctrl+Alt+S",
                              [this] { m_model->Services().commands.search(m_model->Inquiry()); });
    actInquiryIssues = action(QStringLiteral("Known &Issues"), {}, "actInquiryIssues", "Ctrl+K",
                              [this] { m_model->Services().commands.knownIssues(m_model->Inquiry()); });
    actInquiryPrint = action(QStringLiteral("&Print"), QStringLiteral("Print Inquiry"), "actInquiryPrint", "Ctrl+P", [this] { m_model->Print(); });
    actInquirySchedule =
        action(QStringLiteral("&Schedule"), QStringLiteral("Schedule Inquiry"), "actInquirySchedule", "Ctrl+U", [this] { m_model->Schedule(); });
    actShowCatProdList = action(QStringLiteral("Category/Product List"), {}, "actShowCatProdList", "Ctrl+L", [this] {
        m_model->Services().commands.categoryProductList();
        // The editor may have changed the lists, so the model reloads them before runCommand
        // redraws the category and product boxes.
        m_model->ReloadCategories();
    });
    actInquiryCreateRMA =
        action(QStringLiteral("Create RM&A"), QStringLiteral("Create RMA"), "actInquiryCreateRMA", "Ctrl+A", [this] { m_model->CreateRma(); });
    actInquiryCopy = action(QStringLiteral("Cop&y"), QStringLiteral("Copy Inquiry to Clipboard"), "actInquiryCopy", "Ctrl+Alt+C", [this] {
        // The text is fetched before the clipboard is cleared, so an error while composing it
        // leaves the old clipboard contents in place.
        const QString text = m_model->Copy();
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(text);
    });
    act_AddStickyNote = action(QStringLiteral("Add Sticky Note"), {}, "act_AddStickyNote", nullptr,
                               [this] { m_model->Services().commands.addStickyNote(m_model->Inquiry()); });
    // Changes nothing but the view, so it bypasses runCommand and neither reads the header nor
    // redraws the window.
    actInquiryExpandNotes = new QAction(QStringLiteral("E&xpand Notes"), this);
    actInquiryExpandNotes->setObjectName(QStringLiteral("actInquiryExpandNotes"));
    actInquiryExpandNotes->setToolTip(QStringLiteral("Expand Note Area"));
    actInquiryExpandNotes->setCheckable(true);
    connect(actInquiryExpandNotes, &QAction::triggered, this, &TfrmInqRec::actInquiryExpandNotesExecute);
    actCompanyDetails = new QAction(QStringLiteral("..."), this);
    actCompanyDetails->setObjectName(QStringLiteral("actCompanyDetails"));
    actCompanyDetails->setToolTip(QStringLiteral("Extended Company Information"));
    connect(actCompanyDetails, &QAction::triggered, this, [this] { runCommand([this] { m_model->CompanyDetails(); }); });
}

void TfrmInqRec::buildLaunchMenu()
{
    m_launchMenu->clear();
    bool found = false;
    const auto items = m_model->LaunchPadItems(&found);
    for (const auto &item : items) {
        QAction *a = m_launchMenu->addAction(item.caption);
        // Each connection keeps its own copy of the item, because `items` is gone once this method
        // returns. The inner reference points at that copy, which lives as long as runCommand
        // needs it.
        connect(a, &QAction::triggered, this, [this, item] { runCommand([this, &item] { m_model->RunLaunchItem(item); }); });
    }
    if (m_model->LaunchPadConfigurable()) {
        m_launchMenu->addSeparator();
        m_launchMenu->addAction(QStringLiteral("Configure Launch Pad"), this, [this] {
            runCommand([this] { m_model->ConfigureLaunchPad(); });
            buildLaunchMenu();
        });
    }
    // Both conditions count. With `found` set and no items, a user who may configure still gets
    // the button for its configure entry, while other users see none. With `found` false the
    // button is hidden for everyone.
    rzmubInquiryLaunch->setVisible(found && !m_launchMenu->actions().isEmpty());
}

// Brings the commands in line with the model; showModel calls it on every redraw. A new action
// needs a row in the table below, or its enabled state never follows the model.
void TfrmInqRec::updateCommands()
{
    using Command = TInquiryRecordModel::Command;
    const struct {
        QAction *action;
        Command command;
    } actions[] = {{actInquiryHotTips, Command::HotTips},     {actInquiryEmail, Command::Email},
                   {actInquirySearch, Command::Search},       {actInquiryIssues, Command::KnownIssues},
                   {actInquiryPrint, Command::Print},         {actInquirySchedule, Command::Schedule},
                   {actShowCatProdList, Command::CategoryProductList}, {actInquiryCreateRMA, Command::CreateRma},
                   {actInquiryCopy, Command::Copy},           {act_AddStickyNote, Command::StickyNote},
                   {actCompanyDetails, Command::CompanyDetails}};
    for (const auto &a : actions)
        a.action->setEnabled(m_model->CommandEnabled(a.command));
    actInquiryExpandNotes->setEnabled(m_model->Inquiry() != nullptr);
    // A suspended message shows as the e-mail command in bold.
    QFont font = actInquiryEmail->font();
    font.setBold(m_model->EmailSuspended());
    actInquiryEmail->setFont(font);
    btnUserFields->setEnabled(m_model->CommandEnabled(Command::UserFields));
    RzmbnFlags->setEnabled(m_model->CommandEnabled(Command::Flag));
    // The flag button shows the inquiry's flag in its colour.
    static const Qt::GlobalColor flagColours[] = {Qt::transparent, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::gray, Qt::white, Qt::red};
    // Flags 1 to 7 index the colour table, so 3 gives a cyan square and 7 a red one. Zero, a
    // missing inquiry or a value outside that range removes the icon, and the range check also
    // keeps the index inside the table.
    const int flag = m_model->Inquiry() ? m_model->Inquiry()->USERFLAG().AsInteger() : 0;
    if (flag >= 1 && flag <= 7) {
        QPixmap swatch(12, 12);
        swatch.fill(flagColours[flag]);
        RzmbnFlags->setIcon(QIcon(swatch));
    } else {
        RzmbnFlags->setIcon(QIcon());
    }
    // The menu is filled once, on the first redraw with an inquiry loaded, and is kept from then
    // on.
    if (m_flagMenu->isEmpty() && m_model->Inquiry()) {
        const QStringList items = m_model->FlagItems();
        for (int i = 0; i < items.size(); ++i) {
            // Entries count from 1, except that the last one stands for 0, no flag. With eight
            // entries, the first sets flag 1, the seventh flag 7 and the eighth flag 0, which also
            // takes the coloured icon away.
            const int item = i + 1 < items.size() ? i + 1 : 0;
            QAction *a = m_flagMenu->addAction(items[i]);
            a->setObjectName(QStringLiteral("actFlag%1").arg(item));
            connect(a, &QAction::triggered, this, [this, item] { runCommand([this, item] { m_model->SetFlag(item); }); });
        }
    }
}

// Like the two methods below, this triggers the action itself, so a call from code takes the same
// way through runCommand as a click or the shortcut.
void TfrmInqRec::actInquiryCopyExecute() { actInquiryCopy->trigger(); }

void TfrmInqRec::actInquiryScheduleExecute() { actInquirySchedule->trigger(); }

void TfrmInqRec::actInquiryPrintExecute() { actInquiryPrint->trigger(); }

void TfrmInqRec::actInquiryExpandNotesExecute()
{
    // The notes fill the window while the tab area is hidden.
    m_tabArea->setVisible(!actInquiryExpandNotes->isChecked());
}

void TfrmInqRec::btnUserFieldsClick() { runCommand([this] { m_model->UserFields(); }); }

// Returns a factory that calls `services` anew for each window, so every window gets its own set.
// The windows are made without a Qt parent, and the returned unique_ptr is their owner.
std::function<std::unique_ptr<IInquiryWindow>()> MakeInquiryWindowFactory(std::function<InquiryRecordServices()> services)
{
    return [services = std::move(services)] { return std::make_unique<TfrmInqRec>(services()); };
}

} // namespace kv::inquiry
