/*
 * Takes the user from login through tip selection and page creation to the run's summary, one
 * dialog at a time. A dialog creates its successor on the stack and hands it to the WindowSteps
 * object that all of them share through PublisherContext; the outcome then decides whether the
 * earlier window closes or is shown again. The tips and tags live in the selection window's
 * TipSelection, so they survive a trip to the creation window and back. The caller must load the
 * tips before showing the selection window, and must prepare the creation window with the report
 * rows before it is shown.
 */
#include "publisherwindows.h"

#include <pageswidgets/loginfields.h>
#include <richtext/rtfreader.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::tippublisher {

namespace {
// Caption of the prompter's messages and questions; the windows set their own titles.
const QString kCaption = QStringLiteral("KvTipPublisher");

} // namespace

// Ends in one of three ways: Finish accepts, Back sets m_back and rejects, and Escape or the close
// box rejects with m_back still false. The caller looks at backChosen() and not at the dialog
// result, so closing the summary counts as finishing.
TfrmFinished::TfrmFinished(const PublishSummary &summary, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Hot Tips Publisher Finished"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Finished!"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(tr("Results:"), this));
    m_results = new QPlainTextEdit(this);
    m_results->setReadOnly(true);
    m_results->setStyleSheet(QStringLiteral("color: #000080;"));
    QString text = summary.text();
    // replace() changes the local copy, so the summary itself keeps its CR LF line ends.
    m_results->setPlainText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    layout->addWidget(m_results);
    auto *buttons = new QHBoxLayout;
    auto *back = new QPushButton(tr("&Back"), this);
    back->setToolTip(tr("Click Back to edit your selections."));
    auto *finish = new QPushButton(tr("&Finish"), this);
    finish->setToolTip(tr("Click Quit to quit."));
    buttons->addStretch();
    buttons->addWidget(back);
    buttons->addWidget(finish);
    layout->addLayout(buttons);
    connect(back, &QPushButton::clicked, this, [this] {
        // Set before reject(), because the result code alone cannot tell Back from Escape.
        m_back = true;
        reject();
    });
    connect(finish, &QPushButton::clicked, this, &QDialog::accept);
}

// Builds the widgets with neutral defaults; stored values come later, from prepare() and
// showEvent(). Both models are children of their views and are deleted with them.
TfrmCreateDoc::TfrmCreateDoc(PublisherContext context, QWidget *parent) : QDialog(parent), m_context(std::move(context))
{
    setWindowTitle(tr("Hot Tips Publisher Creation"));
    auto *layout = new QVBoxLayout(this);
    auto *links = new QGroupBox(tr("Attachment links"), this);
    auto *linkLayout = new QGridLayout(links);
    m_defaultLink = new QRadioButton(tr("Attachments are published beside the web pages"), links);
    m_specifyLink = new QRadioButton(tr("Attachments are published at this address:"), links);
    m_link = new QLineEdit(links);
    linkLayout->addWidget(m_defaultLink, 0, 0, 1, 2);
    linkLayout->addWidget(m_specifyLink, 1, 0);
    linkLayout->addWidget(m_link, 1, 1);
    // The two radio buttons exclude each other because they have the same parent, the group box.
    // Moving one to another parent would let both be checked.
    m_defaultLink->setChecked(true);
    auto *folders = new QGroupBox(tr("Folders"), this);
    auto *form = new QFormLayout(folders);
    m_pageFolder = new QLineEdit(folders);
    m_attachFolder = new QLineEdit(folders);
    m_tipsPerPage = new QSpinBox(folders);
    // The spin box clamps to this range, so a stored 5000 would show as 1000.
    m_tipsPerPage->setRange(1, 1000);
    m_tipsPerPage->setValue(15);
    form->addRow(tr("Web pages folder:"), m_pageFolder);
    form->addRow(tr("Attachments folder:"), m_attachFolder);
    form->addRow(tr("Tips per index page:"), m_tipsPerPage);
    auto *splitter = new QSplitter(this);
    m_tree = new QTreeView(splitter);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeModel = new PublishTreeModel(m_tree);
    m_tree->setModel(m_treeModel);
    m_report = new QTableView(splitter);
    m_reportModel = new PublishReportModel(m_report);
    m_report->setModel(m_reportModel);
    m_report->horizontalHeader()->setStretchLastSection(true);
    m_progress = new QProgressBar(this);
    m_status = new QLabel(tr("Progress:"), this);
    auto *create = new QPushButton(tr("&Create"), this);
    create->setDefault(true);
    connect(create, &QPushButton::clicked, this, &TfrmCreateDoc::btnCreateClick);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status);
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(create);
    layout->addWidget(links);
    layout->addWidget(folders);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
}

// Runs at each show, including the show() after Back in the summary, so both folder fields are
// filled again from the settings read at that moment. The tips per page are left to prepare().
void TfrmCreateDoc::showEvent(QShowEvent *event)
{
    // The "at this address" choice wins if either the window or the stored settings have it:
    // checked here but not stored, it stays checked; stored but not checked here, it becomes
    // checked.
    const PublishSettings s = PublishSettings::read(m_context.programFolder, m_context.serverFolder);
    (m_specifyLink->isChecked() || s.specifyLink ? m_specifyLink : m_defaultLink)->setChecked(true);
    // Without a stored link choice the field is left alone, so an address typed before the window
    // was hidden is still there when it returns.
    if (s.specifyLink)
        m_link->setText(s.attachLink);
    m_pageFolder->setText(s.htmlFolder);
    m_attachFolder->setText(s.attachFolder);
    // No widget shows this value. It is kept so that settings() can pass it on to the run; before
    // the first show it is empty.
    m_formatString = s.formatString;
    // mkpath() also creates missing parents and succeeds on a folder that exists, so repeating it
    // at each show does no harm.
    QDir().mkpath(s.htmlFolder);
    QDir().mkpath(s.attachFolder);
    QDialog::showEvent(event);
}

// Fills what showEvent() leaves out: the link text whatever the link choice, the tips per page and
// both report views. It belongs before the window is shown, since showEvent() then adds the
// folders and the link choice.
void TfrmCreateDoc::prepare(const QList<ReportRow> &report)
{
    const PublishSettings s = PublishSettings::read(m_context.programFolder, m_context.serverFolder);
    m_link->setText(s.attachLink);
    // toInt() gives 0 for empty or non-numeric text, so "", "abc" and "-3" all end as 15, while
    // "40" gives 40.
    m_tipsPerPage->setValue(s.tipsPerPage.toInt() > 0 ? s.tipsPerPage.toInt() : 15);
    m_treeModel->setReport(report);
    m_reportModel->setRows(report);
    // Must follow setReport(), because expandAll() opens just the nodes the model has at that
    // time.
    m_tree->expandAll();
}

// Reads the widgets afresh at each call, so edits made after prepare() count. The folders lose
// surrounding blanks but the link is passed as typed, and it is filled in even when specifyLink is
// false.
PublishSettings TfrmCreateDoc::settings() const
{
    PublishSettings s;
    s.htmlFolder = m_pageFolder->text().trimmed();
    s.attachFolder = m_attachFolder->text().trimmed();
    s.specifyLink = m_specifyLink->isChecked();
    s.attachLink = m_link->text();
    s.tipsPerPage = QString::number(m_tipsPerPage->value());
    s.formatString = m_formatString;
    return s;
}

// Runs the publishing synchronously on the GUI thread; the progress callback keeps the window
// painted. A failed run leaves the window open with its fields as they are, so the user can change
// them and press Create again.
void TfrmCreateDoc::btnCreateClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PublishRun run(m_context.connection, m_context.programFolder, m_context.serverFolder, *m_context.prompter,
                   [this](const QString &status, int value, int maximum) {
                       // The callback can update any part alone: an empty status keeps the text,
                       // and a negative number keeps the maximum or the value. A maximum of 0 does
                       // get through and turns the bar into a busy indicator.
                       if (!status.isEmpty())
                           m_status->setText(status);
                       // The maximum goes first because QProgressBar ignores a value outside its
                       // range: with the old maximum at 100, a value of 150 out of 200 would be
                       // dropped.
                       if (maximum >= 0)
                           m_progress->setMaximum(maximum);
                       if (value >= 0)
                           m_progress->setValue(value);
                       // Without this the label and bar would not repaint until the run returned.
                       QCoreApplication::processEvents();
                   });
    auto summary = run.run(settings());
    // Restored before the result is looked at, so the message box and the summary do not appear
    // under the wait cursor. Override cursors stack, so one restore must match the one set above.
    QApplication::restoreOverrideCursor();
    if (!summary) {
        m_context.prompter->error(kCaption, summary.error());
        return;
    }
    TfrmFinished finished(*summary, this);
    m_context.steps->runInPlaceOf(*this, finished, pages::WindowSteps::Place::Position);
    // Back brings this window up again for another run, and show() passes through showEvent() once
    // more. Any other way out of the summary accepts, which makes btnNextClick() accept the
    // selection window in turn.
    if (finished.backChosen()) {
        m_progress->setValue(0);
        m_status->setText(tr("Progress:"));
        show();
        return;
    }
    accept();
}

// Shows three rows with a button each and records which was pressed. What is enabled is worked out
// once, here, so the dialog suits a single use; Cancel leaves the choice at None.
TfrmTagAll::TfrmTagAll(bool untag, const TipSelection &selection, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(untag ? tr("Untag All...") : tr("Tag All..."));
    auto *layout = new QGridLayout(this);
    const QString button = untag ? tr("Untag All") : tr("Tag All");
    const QStringList rows = untag ? QStringList{tr("Hot Tips Only"), tr("Attachments Only"), tr("Hot Tips AND Attachments")}
                                   : QStringList{tr("Hot Tips Only"), tr("Attachments of Tagged Hot Tips"), tr("Hot Tips AND Attachments")};
    // The order must match both the captions above and the Choice enum. Untagging tips is offered
    // even when none is tagged, as clearing an empty list changes nothing.
    const bool enabled[3] = {untag ? true : selection.canTagAllTips(),
                             untag ? selection.canUntagAttachments() : selection.canTagAttachmentsOfTagged(),
                             untag ? selection.canUntagTipsAndAttachments() : selection.canTagTipsAndAttachments()};
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(new QLabel(rows[i], this), i, 0);
        auto *b = new QPushButton(button, this);
        b->setEnabled(enabled[i]);
        // i is captured by value because the loop variable no longer exists when the button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, i] {
            // Choice starts with None at 0, hence the added 1: the second row has i = 1 and gives
            // Choice(2), which is Attachments.
            m_choice = Choice(i + 1);
            accept();
        });
        layout->addWidget(b, i, 1);
    }
    auto *cancel = new QPushButton(tr("&Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel, 3, 1);
}

// The context is copied and not moved, because the initializer of m_selection still reads the
// parameter afterwards. The constructor loads the stored tags but no tips; those come with
// loadTips(), so the tags are there before the first rows appear.
TfrmMainForm::TfrmMainForm(PublisherContext context, QWidget *parent)
    : QDialog(parent), m_context(context), m_selection(context.connection, context.programFolder)
{
    setWindowTitle(tr("Hot Tips Publisher Selection"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Find Keywords"), this));
    m_find = new QLineEdit(this);
    m_find->setToolTip(tr("Enter Hot Tip Keywords to search for."));
    m_findButton = new QPushButton(tr("&Find"), this);
    m_findButton->setDefault(true);
    m_findButton->setToolTip(tr("Click Find to find selected Hot Tip Keywords."));
    top->addWidget(m_find, 1);
    top->addWidget(m_findButton);
    layout->addLayout(top);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    m_tips = new QTreeView(splitter);
    m_tips->setObjectName(QStringLiteral("lvTips"));
    m_tips->setRootIsDecorated(false);
    m_tips->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tipModel = new TipListModel(m_selection, m_tips);
    m_tips->setModel(m_tipModel);
    for (const auto &[column, width] : {std::pair{0, 25}, {1, 100}, {2, 280}, {3, 120}, {4, 110}, {5, 160}})
        m_tips->setColumnWidth(column, width);
    auto *lower = new QSplitter(splitter);
    m_text = new QTextBrowser(lower);
    m_attachments = new QTreeView(lower);
    m_attachments->setObjectName(QStringLiteral("lvAttachments"));
    m_attachments->setRootIsDecorated(false);
    m_attachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_attachmentModel = new TipAttachmentsModel(m_selection, m_attachments);
    m_attachments->setModel(m_attachmentModel);
    layout->addWidget(splitter, 1);
    auto *buttons = new QHBoxLayout;
    auto *tagAll = new QPushButton(tr("&Tag All"), this);
    tagAll->setToolTip(tr("Click Tag All to select all Hot Tips."));
    auto *untagAll = new QPushButton(tr("&Untag All"), this);
    auto *next = new QPushButton(tr("&Next"), this);
    next->setToolTip(tr("Click Next to continue."));
    auto *quit = new QPushButton(tr("&Quit"), this);
    quit->setToolTip(tr("Click Quit to quit."));
    buttons->addWidget(tagAll);
    buttons->addWidget(untagAll);
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    connect(m_findButton, &QPushButton::clicked, this, &TfrmMainForm::btnFindClick);
    connect(next, &QPushButton::clicked, this, &TfrmMainForm::btnNextClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(tagAll, &QPushButton::clicked, this, &TfrmMainForm::btnTagAllClick);
    connect(untagAll, &QPushButton::clicked, this, &TfrmMainForm::btnUntagAllClick);
    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(m_tips->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showTip(); });
    connect(m_tips, &QTreeView::doubleClicked, m_tipModel, &TipListModel::toggle);
    // Gives the focus back to the tip list after an attachment is tagged, so the Space key works
    // on tips again.
    connect(m_attachmentModel, &TipAttachmentsModel::tagChanged, this, [this] { m_tips->setFocus(); });
    m_tips->installEventFilter(this);
    // Tip ID, Description and Product sort; a second click on the same column reverses it.
    m_tips->header()->setSectionsClickable(true);
    // The order starts as ascending on column 1, so a first click on Tip ID sorts descending. A
    // click on column 2 then sorts ascending, and a second one there descending. Clicks on columns
    // 0, 4 and 5 are ignored.
    connect(m_tips->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column < 1 || column > 3)
            return;
        m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        // Stored after the order is worked out, since the line above compares the click with the
        // previous column.
        m_sortColumn = column;
        m_tipModel->sort(column, m_sortOrder);
        if (m_tipModel->rowCount() > 0)
            m_tips->setCurrentIndex(m_tipModel->index(0, 0));
        else
            showTip();
    });
    // Text with "://" is opened as a URL, anything else as a local file. The split is needed
    // because QUrl would take the drive letter of C:\docs\a.pdf for a scheme.
    connect(m_attachments, &QTreeView::doubleClicked, this, [](const QModelIndex &index) {
        const QString path = index.data(int(TipAttachmentRole::FilePath)).toString();
        QDesktopServices::openUrl(path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    });
    // A failure is reported but does not keep the window from opening.
    if (auto tags = m_selection.loadTags(); !tags)
        m_context.prompter->error(kCaption, tags.error());
}

// Takes both halves of a Space keystroke away from the tree view, so its own handling of the key
// does not run as well. Other keys and other watched objects go on to QDialog.
bool TfrmMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Space tags or untags the focused tip and moves on to the next one.
    if (watched == m_tips && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        if (const QModelIndex current = m_tips->currentIndex(); current.isValid()) {
            m_tipModel->toggle(current);
            const int next = current.row() + 1;
            // On the last row the current tip stays: with 5 rows, row 4 gives next = 5 and nothing
            // moves, so another Space toggles the same tip back.
            if (next < m_tipModel->rowCount())
                m_tips->setCurrentIndex(m_tipModel->index(next, 0));
        }
        return true;
    }
    if (watched == m_tips && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)
        return true; // the release does the work
    return QDialog::eventFilter(watched, event);
}

// Fills the window for the first time. On failure it returns before the list is refilled and
// leaves it to the caller to show the error.
Result<void> TfrmMainForm::loadTips()
{
    auto loaded = m_selection.loadTips();
    if (!loaded)
        return loaded;
    fillTips();
    return {};
}

// Brings the list in line with m_selection after a load, a search or a bulk tag change, and puts
// the current row back at the top. With rows present the details follow through currentRowChanged;
// an empty list has no row to select, so showTip() is called directly to clear them.
void TfrmMainForm::fillTips()
{
    m_tipModel->reload();
    if (m_tipModel->rowCount() > 0)
        m_tips->setCurrentIndex(m_tipModel->index(0, 0));
    else
        showTip();
}

void TfrmMainForm::showTip()
{
    // Cleared first, so the text of the previous tip does not remain when there is no current tip
    // or its row is not found.
    m_text->clear();
    const QString tipId = m_tipModel->tipId(m_tips->currentIndex());
    if (const TipRow *row = tipId.isEmpty() ? nullptr : m_selection.row(tipId)) {
        QTextDocument *doc = m_text->document();
        richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(row->memo), *doc);
    }
    // Called with an empty id too, so the attachment list follows when no tip is current.
    m_attachmentModel->showTip(tipId);
}

// Searches synchronously. The cursor and the button are put back before the result is checked, so
// both outcomes leave them usable; after an error the list is not refilled.
void TfrmMainForm::btnFindClick()
{
    m_findButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto found = m_selection.find(m_find->text());
    QApplication::restoreOverrideCursor();
    m_findButton->setEnabled(true);
    if (!found) {
        m_context.prompter->error(kCaption, found.error());
        return;
    }
    fillTips();
}

// Changes tags only after two steps: a choice in the dialog and a yes to the question that matches
// it.
void TfrmMainForm::btnTagAllClick()
{
    TfrmTagAll dialog(false, m_selection, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto choice = dialog.choice();
    // The last branch stands for Both. None cannot get here, because the dialog accepts only after
    // a button has set the choice.
    const QString question = choice == TfrmTagAll::TipsOnly      ? tr("Select all Hot Tips for web publishing?")
                             : choice == TfrmTagAll::Attachments ? tr("Select ALL Attachments for web publishing?")
                                                                 : tr("Select ALL Hot Tips AND Attachments for web publishing?");
    if (!m_context.prompter->confirm(kCaption, question))
        return;
    // Tips come first because the attachment step works from the tagged tips. For Both, the
    // reverse order would miss the attachments of tips tagged just now.
    if (choice == TfrmTagAll::TipsOnly || choice == TfrmTagAll::Both)
        (void)m_selection.tagAllTips();
    if (choice == TfrmTagAll::Attachments || choice == TfrmTagAll::Both)
        (void)m_selection.tagAttachmentsOfTagged();
    fillTips();
}

// Mirrors btnTagAllClick(), but the order of the two steps is free here, as each one clears its
// own list. Choosing tips alone therefore leaves the attachment tags in place.
void TfrmMainForm::btnUntagAllClick()
{
    TfrmTagAll dialog(true, m_selection, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto choice = dialog.choice();
    const QString question = choice == TfrmTagAll::TipsOnly      ? tr("Unselect ALL Hot Tips?")
                             : choice == TfrmTagAll::Attachments ? tr("Unselect ALL Attachments?")
                                                                 : tr("Unselect ALL Hot Tips AND Attachments?");
    if (!m_context.prompter->confirm(kCaption, question))
        return;
    if (choice == TfrmTagAll::Attachments || choice == TfrmTagAll::Both)
        m_selection.untagAllAttachments();
    if (choice == TfrmTagAll::TipsOnly || choice == TfrmTagAll::Both)
        m_selection.untagAllTips();
    fillTips();
}

// Makes sure the Publish folder exists, gets the report rows from the selection and passes them to
// the creation window. A failure in either of the first two steps keeps this window open with its
// tags.
void TfrmMainForm::btnNextClick()
{
    if (!QDir().mkpath(QDir(m_context.serverFolder).filePath(QStringLiteral("Publish")))) {
        m_context.prompter->error(kCaption, tr("Cannot create the folder %1.").arg(QDir(m_context.serverFolder).filePath(QStringLiteral("Publish"))));
        return;
    }
    auto report = m_selection.next();
    if (!report) {
        m_context.prompter->error(kCaption, report.error());
        return;
    }
    // Given this window's own parent and not this window, because it takes this window's place.
    TfrmCreateDoc create(m_context, parentWidget());
    create.prepare(*report);
    // Clears just the search text; the list keeps its present rows until the next search or load.
    m_find->clear();
    // Accepted means that publishing was finished, so this window closes too. Otherwise it is
    // shown again with the same tips and tags.
    if (m_context.steps->runInPlaceOf(*this, create, pages::WindowSteps::Place::Geometry) == QDialog::Accepted)
        accept();
    else
        show();
}

// OK starts disabled and follows the user id field alone; an empty password can be submitted and
// is left to checkLogin() to judge.
TfrmQNKVLogin::TfrmQNKVLogin(PublisherContext context, QWidget *parent) : QDialog(parent), m_context(std::move(context))
{
    setWindowTitle(tr("Hot Tips Publisher Login"));
    auto *layout = new QVBoxLayout(this);
    // The user id is taken in upper case as it is typed.
    auto *fields = new pages::LoginFields(m_login, {tr("Kelvaro User Id:"), tr("Password:")}, this);
    m_user = fields->userEdit();
    m_user->setToolTip(tr("Enter your Kelvaro User Name."));
    m_password = fields->passwordEdit();
    m_password->setToolTip(tr("Enter your Kelvaro Password."));
    layout->addWidget(fields);
    auto *version = new QLabel(tr("HotTips Publisher v%1").arg(QCoreApplication::applicationVersion()), this);
    layout->addWidget(version);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    auto *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(m_user, &QLineEdit::textChanged, this, [this](const QString &t) { m_ok->setEnabled(!t.isEmpty()); });
    // The lambda is needed: connected directly, clicked(bool) would pass its false as
    // openSelection, and a good login would never open the selection window.
    connect(m_ok, &QPushButton::clicked, this, [this] { login(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The result says whether the user id and password were accepted, not whether the selection window
// opened: it is also true when the tips fail to load, and the login window then stays open.
// Without a connection it returns false before anything is checked.
bool TfrmQNKVLogin::login(bool openSelection)
{
    if (!m_context.connection)
        return false;
    auto checked = checkLogin(*m_context.connection, m_user->text(), m_password->text());
    if (!checked) {
        // A refused login is shown as information; other failures, which are not about what the
        // user typed, are shown as errors.
        if (checked.failedWith(ErrorKind::Refused))
            m_context.prompter->information(kCaption, checked.error());
        else
            m_context.prompter->error(kCaption, checked.error());
        return false;
    }
    // Emptied once the login has passed, so the password does not stay in the field while later
    // windows are open. The user id is kept.
    m_password->clear();
    if (!openSelection)
        return true;
    TfrmMainForm selection(m_context, this);
    if (auto loaded = selection.loadTips(); !loaded) {
        m_context.prompter->error(kCaption, loaded.error());
        return true;
    }
    selection.resize(900, 640);
    // The outcome is not looked at: whether the selection window was accepted or quit, accept()
    // then closes the login window as well.
    m_context.steps->runInPlaceOf(*this, selection, pages::WindowSteps::Place::AsIs);
    accept();
    return true;
}

} // namespace kv::tippublisher
