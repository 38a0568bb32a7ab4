/*
 * Shows time logs in a modal window with a header of inquiry fields, a log grid and a notes page,
 * all read from a model object that the window holds. Handlers change the model and then refresh()
 * copies its state into the widgets. The three entry functions keep one order: construct the
 * window, put the model into its mode (one inquiry, a list or a query), call refresh(), then
 * exec(). The dialog result carries the user's choice back, and only the queue command acts on it.
 */
#include "timelogbrowserform.h"

#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <queues/currentqueue.h>
#include <queueswidgets/currentqueueform.h>

#include <prompter/prompter.h>

#include <framework/framework.h>

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::timelog {

namespace {

QLineEdit *readOnlyEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TTimeLogFrm::TTimeLogFrm(TimeLogServices services, QWidget *parent)
    : QDialog(parent), m_model(services), m_prompter(services.dialog.prompter)
{
    setObjectName(QStringLiteral("TimeLogFrm"));
    setWindowTitle(m_model.Caption());
    resize(720, 520);
    edtContact = readOnlyEdit(QStringLiteral("edtContact"), this);
    edtCompany = readOnlyEdit(QStringLiteral("edtCompany"), this);
    edtPhone = readOnlyEdit(QStringLiteral("edtPhone"), this);
    edtPriority = readOnlyEdit(QStringLiteral("edtPriority"), this);
    edtCategory = readOnlyEdit(QStringLiteral("edtCategory"), this);
    edtProduct = readOnlyEdit(QStringLiteral("edtProduct"), this);
    auto *header = new QGridLayout;
    const std::pair<const char *, QLineEdit *> fields[] = {{"Cont&act", edtContact},   {"Co&mpany", edtCompany}, {"P&hone", edtPhone},
                                                           {"Pr&iority", edtPriority}, {"Cat&egory", edtCategory}, {"Pro&duct", edtProduct}};
    // Places the six pairs in two blocks of three rows, with labels in columns 0 and 2 and edits
    // in columns 1 and 3. For i = 4 (Category) the row is 4 % 3 = 1, the label column (4 / 3) * 2
    // = 2 and the edit column 3.
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(QLatin1String(fields[i].first), this);
        // The & shortcut in a label works only through its buddy: it moves the focus to that edit,
        // where the text can be selected and copied although it is read-only.
        label->setBuddy(fields[i].second);
        header->addWidget(label, i % 3, (i / 3) * 2);
        header->addWidget(fields[i].second, i % 3, (i / 3) * 2 + 1);
    }

    auto *tabs = new QTabWidget(this);
    auto *logPage = new QWidget(tabs);
    auto *logLayout = new QVBoxLayout(logPage);
    vstTimeLogs = new QTableView(logPage);
    vstTimeLogs->setObjectName(QStringLiteral("vstTimeLogs"));
    vstTimeLogs->setModel(m_model.Rows());
    vstTimeLogs->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstTimeLogs->setSelectionMode(QAbstractItemView::SingleSelection);
    vstTimeLogs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstTimeLogs->verticalHeader()->hide();
    vstTimeLogs->horizontalHeader()->setSortIndicatorShown(true);
    vstTimeLogs->horizontalHeader()->setStretchLastSection(true);
    // Runs after setModel(), since the header has no sections to hide before that. Visibility is
    // decided once here; refresh() does not look at it again.
    for (int c = 0; c < TimeLogBrowserModel::ColumnCount; ++c)
        vstTimeLogs->setColumnHidden(c, !m_model.ColumnShown(c));
    logLayout->addWidget(vstTimeLogs, 1);
    auto *below = new QHBoxLayout;
    btnEdit = new QPushButton(QStringLiteral("Properties"), logPage);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setEnabled(false);
    ckShowSystemEvents = new QCheckBox(QStringLiteral("Show System Events"), logPage);
    ckShowSystemEvents->setObjectName(QStringLiteral("ckShowSystemEvents"));
    ckShowSystemEvents->setVisible(m_model.SystemEventsBoxShown());
    // Set before toggled is connected further down, so showing the model's choice does not call
    // SetShowSystemEvents().
    ckShowSystemEvents->setChecked(m_model.ShowSystemEvents());
    below->addWidget(btnEdit);
    below->addWidget(ckShowSystemEvents);
    below->addStretch(1);
    logLayout->addLayout(below);
    tabs->addTab(logPage, QStringLiteral("Time &Logs"));
    auto *notesPage = new QWidget(tabs);
    auto *notesLayout = new QVBoxLayout(notesPage);
    memOrigProb = new QPlainTextEdit(notesPage);
    memOrigProb->setObjectName(QStringLiteral("memOrigProb"));
    memOrigProb->setReadOnly(true);
    memNotes = new QPlainTextEdit(notesPage);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->setReadOnly(true);
    notesLayout->addWidget(new QLabel(QStringLiteral("Ori&ginal Problem Notes:"), notesPage));
    notesLayout->addWidget(memOrigProb);
    notesLayout->addWidget(new QLabel(QStringLiteral("&Resolution Notes:"), notesPage));
    notesLayout->addWidget(memNotes);
    tabs->addTab(notesPage, QStringLiteral("&Notepads"));

    btnPrevious = new QPushButton(QStringLiteral("< &Previous"), this);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnOpen = new QPushButton(QStringLiteral("&Open Inquiry"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addStretch(1);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnClose);
    auto *root = new QVBoxLayout(this);
    root->addLayout(header);
    root->addWidget(tabs, 1);
    root->addLayout(buttons);

    // Close and Open differ only in the result of exec(): Rejected or Accepted. Opening the
    // inquiry is left to the caller, after the window has closed.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOpen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPrevious, &QPushButton::clicked, this, [this] { run([this] { m_model.Previous(); }); });
    connect(btnNext, &QPushButton::clicked, this, [this] { run([this] { m_model.Next(); }); });
    connect(ckShowSystemEvents, &QCheckBox::toggled, this, [this](bool on) { run([this, on] { m_model.SetShowSystemEvents(on); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { run([this] { m_model.Properties(currentRow()); }); });
    // Uses the row that was clicked, whereas the Properties button uses the focused row.
    connect(vstTimeLogs, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        run([this, row = index.row()] { m_model.Properties(row); });
    });
    // Keeps the Properties button right while the user moves through the grid, when no refresh()
    // runs. The selection model exists only once setModel() has been called, so the order matters.
    connect(vstTimeLogs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { btnEdit->setEnabled(current.isValid()); });
    connect(vstTimeLogs->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_model.TitleClick(column);
        refresh();
    });
    refresh();
}

// Shows a std::exception as a message so that it does not leave the Qt handler, then refreshes in
// both cases, because the model may have moved to another inquiry or changed its rows before the
// failure.
void TTimeLogFrm::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
    refresh();
}

// The buttons stay hidden for good, since refresh() changes only the enabled state of the two
// stepping buttons and not their visibility.
void TTimeLogFrm::SetSingleInquiry()
{
    btnOpen->hide();
    btnPrevious->hide();
    btnNext->hide();
}

// The header edits, notes and buttons are plain copies of the model's state. Whoever changes the
// model through model() must call this, or the window keeps showing the earlier inquiry.
void TTimeLogFrm::refresh()
{
    setWindowTitle(m_model.Caption());
    edtContact->setText(m_model.Contact());
    edtCompany->setText(m_model.Company());
    edtPhone->setText(m_model.Phone());
    edtPriority->setText(m_model.Priority());
    edtCategory->setText(m_model.Category());
    edtProduct->setText(m_model.Product());
    memOrigProb->setPlainText(m_model.OriginalProblem());
    memNotes->setPlainText(m_model.ResolutionNotes());
    btnPrevious->setEnabled(m_model.PreviousEnabled());
    btnNext->setEnabled(m_model.NextEnabled());
    // On a click the header moves its sort arrow by itself, so the arrow is set again from the
    // model, which decides the actual column and direction.
    vstTimeLogs->horizontalHeader()->setSortIndicator(m_model.SortColumn(),
                                                      m_model.SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    vstTimeLogs->resizeColumnsToContents();
    // A change of rows can take the focus away, so the button is derived again from the grid's
    // present state.
    btnEdit->setEnabled(currentRow() >= 0);
}

int TTimeLogFrm::currentRow() const
{
    const QModelIndex current = vstTimeLogs->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The window lives on the stack and exec() blocks, so window and model are gone on return. The
// result is ignored because the open button is hidden. An exception while loading the inquiry
// skips exec(), and the user sees only the message.
void ShowInquiryTimeLogs(const TimeLogServices &services, int inquiryId, QWidget *parent)
{
    try {
        TTimeLogFrm window(services, parent);
        window.SetSingleInquiry();
        window.model().OpenInquiry(inquiryId);
        window.refresh();
        window.exec();
    } catch (const std::exception &e) {
        services.dialog.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

void ShowInquiryList(const TimeLogServices &services, const QList<qint64> &inquiryIds, qint64 current, QWidget *parent)
{
    try {
        // Ids for which LoadObject() returns null are left out and the others keep their order:
        // with 5, 7 and 9, where 7 gives nothing, the user steps from 5 straight to 9.
        auto list = std::make_shared<data::IInterfaceList>();
        for (qint64 id : inquiryIds)
            if (auto inquiry = data::LoadObject(QStringLiteral("Inquiry"), int(id)))
                list->push_back(inquiry);
        TTimeLogFrm window(services, parent);
        // Stays disabled while the user steps through the list, because refresh() leaves this
        // button alone.
        window.openButton()->setEnabled(false);
        window.model().SetInquiryList(list);
        // Needs the list from the line above, as it picks the position within it.
        window.model().GotoInquiry(int(current));
        window.refresh();
        window.exec();
    } catch (const std::exception &e) {
        services.dialog.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

// The handler keeps a reference to the form, so the form must exist for as long as the action can
// fire. The services factory is stored and called on each trigger, not once at start-up.
void attachTimeLogBrowser(client::TMainForm &form, std::function<TimeLogServices()> services)
{
    form.actions().onTrigger(QStringLiteral("act_TimeLog"), [&form, services] {
        // The cast gives null when the current form is absent or of another type. In that case, or
        // with an id below 1, the command does nothing and shows no message.
        auto *queue = qobject_cast<queueswidgets::TfrmMainCurrentQueue *>(form.currentQueueForm());
        const int id = form.selectedInquiryId();
        if (!queue || id < 1)
            return;
        // Fetched outside the try block because the catch handler needs its prompter.
        const TimeLogServices s = services();
        try {
            TTimeLogFrm window(s, &form);
            window.model().OpenQuery(queue->page().lastSql(), id);
            window.refresh();
            if (window.exec() != QDialog::Accepted)
                return;
            // The id is read after exec() because the user may have stepped on: opened on 12 and
            // moved to 15, the queue grid has to select 15. The open action is triggered only if
            // the grid reports that it could select that id.
            if (queue->page().grid().SelectId(window.model().InquiryId()))
                form.actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
        } catch (const std::exception &e) {
            s.dialog.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        }
    });
}

} // namespace kv::timelog
