/*
 * Shows one known issue for editing, with tabs for notes, attachments and linked inquiries that
 * all work on the same model. The main window copies the model's values into its editors with
 * LoadBug and gathers them back with CollectEntries before it saves, prints, mails or attaches.
 * The tabs change the model directly instead, then redraw themselves from it and signal the
 * window, which renews captions and buttons. OK passes through done(), where an invalid entry or a
 * failed save keeps the window open. Read-only state, user rights and optional callbacks in the
 * context decide which controls work.
 */
#include "bugdetailsform.h"

#include <bugs/bugsroles.h>
#include <bugs/buglist.h>
#include <bugs/bugdetailsprint.h>
#include <client/reportswidgets/reportoutput.h>
#include <links/droppedlinks.h>

#include <prompter/prompter.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::bugs {

namespace {
// Without a prompter the text goes to the log, so callers may report a failure without checking
// for one first.
void showError(const BugContext &context, QWidget *parent, const QString &text)
{
    if (context.prompter)
        context.prompter->error(messageCaption(), text);
    else
        qWarning("%s", qPrintable(text));
    Q_UNUSED(parent);
}
} // namespace

// The asker is the callback that shows the note dialog. It may be empty, and then the page is
// view-only.
TTabNoteFieldForm::TTabNoteFieldForm(BugDetailsModel &model, QString column, QString caption, inquiry::NoteAsker asker, QWidget *parent)
    : QWidget(parent), m_model(model), m_column(std::move(column)), m_caption(std::move(caption)), m_asker(std::move(asker))
{
    setObjectName(QStringLiteral("TTabNoteFieldForm"));
    BtnInsertRecord = new QPushButton(QStringLiteral("Add &Note"));
    BtnInsertRecord->setObjectName(QStringLiteral("BtnInsertRecord"));
    BtnInsertRecord->setToolTip(QStringLiteral("Insert Record"));
    edNotes = new QPlainTextEdit;
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setReadOnly(true);
    auto *bar = new QHBoxLayout;
    bar->addWidget(BtnInsertRecord);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(edNotes);
    connect(BtnInsertRecord, &QPushButton::clicked, this, &TTabNoteFieldForm::BtnInsertRecordClick);
    refresh();
}

// Call this after each change of the note: the text box holds a copy of the model's text and does
// not follow it by itself.
void TTabNoteFieldForm::refresh()
{
    edNotes->setPlainText(m_model.note(m_column));
    // Adding needs both a writable issue and a dialog to ask with.
    BtnInsertRecord->setEnabled(!m_model.readOnly() && bool(m_asker));
}

// The text box itself is read-only, so a note changes by way of the dialog: the model supplies the
// starting text, the asker returns the edited one, and the model takes it over before the page is
// redrawn.
void TTabNoteFieldForm::BtnInsertRecordClick()
{
    // Repeats the rule that enables the button, so a direct call is refused as well.
    if (m_model.readOnly() || !m_asker)
        return;
    inquiry::NoteRequest request;
    request.caption = addNoteTitle(m_caption);
    request.updateCaption = QStringLiteral("&OK");
    request.text = m_model.noteDialogText(m_column);
    auto result = m_asker(request);
    // An empty result means that the dialog gave no text back, and the note stays as it was.
    if (!result)
        return;
    m_model.applyNoteDialog(m_column, result->text);
    refresh();
}

TBugInquiriesForm::TBugInquiriesForm(BugDetailsModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("TBugInquiriesForm"));
    vstInquiries = new QTreeView;
    vstInquiries->setObjectName(QStringLiteral("vstInquiries"));
    vstInquiries->setRootIsDecorated(false);
    vstInquiries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A changed e-mail mark is written straight into the model under its row number, so rows must
    // stand in the order of links().
    m_rows = new LinkedInquiriesModel([this](int row, bool emailed) { m_model.setEmailed(row, emailed); }, this);
    vstInquiries->setModel(m_rows);
    const int widths[] = {60, 125, 125, 200, 40, 120, 80};
    // The bound must match the number of widths above.
    for (int i = 0; i < 7; ++i)
        vstInquiries->setColumnWidth(i, widths[i]);
    btnLink = new QPushButton(QStringLiteral("&Link Inquiry"));
    btnLink->setObjectName(QStringLiteral("btnLink"));
    btnUnlink = new QPushButton(QStringLiteral("Unlink Inquiry"));
    btnUnlink->setObjectName(QStringLiteral("btnUnlink"));
    // A window opened from an inquiry views its linked inquiries instead of
    // opening a second inquiry window.
    btnOpen = new QPushButton(viewsInquiries() ? QStringLiteral("View Inquiry") : QStringLiteral("Open Inquiry"));
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(btnLink);
    bar->addWidget(btnUnlink);
    bar->addWidget(btnOpen);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(vstInquiries);
    connect(btnLink, &QPushButton::clicked, this, &TBugInquiriesForm::btnLinkClick);
    connect(btnUnlink, &QPushButton::clicked, this, &TBugInquiriesForm::btnUnlinkClick);
    connect(btnOpen, &QPushButton::clicked, this, &TBugInquiriesForm::btnOpenClick);
    // A double click does what the button does, but it does not pass through the button, so the
    // enabled state has to be asked for here.
    connect(vstInquiries, &QTreeView::doubleClicked, this, [this] {
        if (btnOpen->isEnabled())
            btnOpenClick();
    });
    Refresh();
}

// Rebuilds rows and buttons from the model. It does not emit linksChanged, so whoever changes the
// links must also see to the window's captions.
void TBugInquiriesForm::Refresh()
{
    m_rows->setLinks(m_model.links(), !m_model.readOnly());
    // If the issue was opened from inquiry 57 and 57 is already linked, there is nothing left to
    // link and the button goes off. With no such inquiry (id 0) it stays on, as any number can
    // still be typed.
    btnLink->setEnabled(!m_model.readOnly() && m_model.context().rights.linkInquiries &&
                        !(m_model.inquiryId() > 0 && m_model.isLinked(m_model.inquiryId())));
    // Refresh runs after each link or unlink. Without UniqueConnection the same slot would be
    // connected again each time and run several times per focus change. This works only with a
    // member function, not with a lambda.
    connect(vstInquiries->selectionModel(), &QItemSelectionModel::currentChanged, this, &TBugInquiriesForm::focusChanged,
            Qt::UniqueConnection);
    // Called directly so that the buttons fit the new rows even when no currentChanged was sent.
    focusChanged();
}

// The row serves directly as an index into m_model.links(); -1 means that nothing is focused.
int TBugInquiriesForm::currentRow() const
{
    const QModelIndex i = vstInquiries->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// A row out of range returns false and leaves the present focus alone.
bool TBugInquiriesForm::selectRow(int row)
{
    if (row < 0 || row >= m_rows->rowCount())
        return false;
    vstInquiries->setCurrentIndex(m_rows->index(row, 0));
    return true;
}

void TBugInquiriesForm::focusChanged()
{
    const bool focused = currentRow() >= 0;
    btnUnlink->setEnabled(focused && !m_model.readOnly() && m_model.context().rights.linkInquiries);
    // Opening changes nothing in the issue, so read-only does not matter here. What counts is
    // whether the context supplies the callback for the mode in use.
    btnOpen->setEnabled(focused && (viewsInquiries() ? bool(m_model.context().viewInquiries) : bool(m_model.context().openInquiry)));
}

bool TBugInquiriesForm::viewsInquiries() const
{
    return m_model.inquiryId() > 0;
}

// Links either the inquiry the window was opened from or one whose number is asked for. Both ways
// end in the same error report, redraw and signal.
void TBugInquiriesForm::btnLinkClick()
{
    const BugContext &c = m_model.context();
    Result<void> linked;
    if (m_model.inquiryId() > 0) {
        // Opened from an inquiry: that inquiry is linked.
        linked = m_model.linkInquiryId(m_model.inquiryId());
    } else {
        if (!c.prompter)
            return;
        auto number = c.prompter->askText(QStringLiteral("Link Inquiry"), QStringLiteral("Inquiry #"));
        // Cancel and a blank entry both end quietly, without an error message.
        if (!number || number->trimmed().isEmpty())
            return;
        linked = m_model.linkInquiryNumber(*number);
    }
    // After a failure the page is not redrawn and no signal goes out, so the window keeps its
    // present captions.
    if (!linked) {
        showError(c, this, linked.failure().message);
        return;
    }
    Refresh();
    Q_EMIT linksChanged();
}

void TBugInquiriesForm::btnUnlinkClick()
{
    const int row = currentRow();
    // The row comes from the view and the list from the model, so the range is checked before the
    // list is indexed.
    if (row < 0 || row >= m_model.links().size())
        return;
    const BugContext &c = m_model.context();
    // The question is asked only when there is a prompter; without one the inquiry is unlinked at
    // once.
    if (c.prompter && !c.prompter->confirm(messageCaption(), unlinkQuestion(m_model.links()[row].inqNo)))
        return;
    m_model.unlink(row);
    Refresh();
    Q_EMIT linksChanged();
}

void TBugInquiriesForm::btnOpenClick()
{
    const int row = currentRow();
    const QList<LinkedInquiry> &links = m_model.links();
    if (row < 0 || row >= links.size())
        return;
    const BugContext &c = m_model.context();
    if (viewsInquiries()) {
        if (!c.viewInquiries)
            return;
        // The viewer gets the ids of the whole list plus the one to show: with ids 4, 9 and 12 and
        // row 1 focused, it is called with all three and 9.
        QList<qint64> ids;
        ids.reserve(links.size());
        for (const LinkedInquiry &link : links)
            ids << link.inquiryId;
        c.viewInquiries(ids, links[row].inquiryId);
        return;
    }
    // This callback takes the inquiry's number as text, whereas the viewer above takes ids.
    if (c.openInquiry)
        c.openInquiry(links[row].inqNo);
}


// ---------------------------------------------------------------------------

TBugLinkPropertiesDlg::TBugLinkPropertiesDlg(const QList<LaunchType> &types, prompt::Prompter *prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TBugLinkPropertiesDlg"));
    setWindowTitle(QStringLiteral("Known Issue Link Properties"));
    edType = new QComboBox;
    edType->setObjectName(QStringLiteral("edType"));
    // The type's id travels as item data, and linkType() reads it back from there, so the order of
    // the list has no meaning.
    for (const LaunchType &t : offeredLaunchTypes(types))
        edType->addItem(t.description, t.id);
    // A combo box selects its first item when it is filled. This takes the selection back, so that
    // no type counts as chosen until setValues or the user picks one.
    edType->setCurrentIndex(-1);
    edDescription = new QLineEdit;
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setMaxLength(30);
    edFilename = new QLineEdit;
    edFilename->setObjectName(QStringLiteral("edFilename"));
    btnBrowse = new QToolButton;
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Choose the file"));
    auto *file = new QHBoxLayout;
    file->addWidget(edFilename, 1);
    file->addWidget(btnBrowse);
    lblCreatedBy = new QLabel;
    lblCreatedBy->setObjectName(QStringLiteral("lblCreatedBy"));
    lblCreatedOn = new QLabel;
    lblCreatedOn->setObjectName(QStringLiteral("lblCreatedOn"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Link Type:"), edType);
    form->addRow(QStringLiteral("Description:"), edDescription);
    form->addRow(QStringLiteral("Filename:"), file);
    form->addRow(QStringLiteral("Created By:"), lblCreatedBy);
    form->addRow(QStringLiteral("Created On:"), lblCreatedOn);
    // Each change of the file name restarts the 400 ms, so the disk is looked at once typing
    // pauses and not at every key.
    tmrCheckFilename = new QTimer(this);
    tmrCheckFilename->setInterval(400);
    tmrCheckFilename->setSingleShot(true);
    connect(tmrCheckFilename, &QTimer::timeout, this, &TBugLinkPropertiesDlg::tmrCheckFilenameTimer);
    connect(edFilename, &QLineEdit::textChanged, this, [this] {
        // The colour belonged to the previous text, so it is removed until the new name has been
        // checked.
        edFilename->setStyleSheet(QString());
        tmrCheckFilename->start();
    });
    connect(btnBrowse, &QToolButton::clicked, this, &TBugLinkPropertiesDlg::edFilenameButtonClick);
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The height can be taken only now, because sizeHint() depends on the finished layout.
    setFixedSize(460, sizeHint().height());
}

// Overwrites all the fields, so one dialog can be shown for several attachments in turn. A type
// that is not in the list leaves the box without a selection, unless firstWhenUnknown asks for the
// first entry.
void TBugLinkPropertiesDlg::setValues(qint64 linkType, const QString &descr, const QString &fileName, const QString &createdBy,
                                      const QString &createdOn, bool firstWhenUnknown)
{
    int index = edType->findData(linkType);
    if (index < 0 && firstWhenUnknown && edType->count() > 0)
        index = 0;
    edType->setCurrentIndex(index);
    edDescription->setText(descr);
    // A changed name also starts the check timer, so a name set by code gets its colour just like
    // a typed one.
    edFilename->setText(fileName);
    lblCreatedBy->setText(createdBy);
    lblCreatedOn->setText(createdOn);
}

// 0 stands for "no type": with nothing selected the index is -1 and there is no item data to read.
qint64 TBugLinkPropertiesDlg::linkType() const { return edType->currentIndex() < 0 ? 0 : edType->currentData().toLongLong(); }
QString TBugLinkPropertiesDlg::description() const { return edDescription->text(); }
QString TBugLinkPropertiesDlg::fileName() const { return edFilename->text(); }
QString TBugLinkPropertiesDlg::createdBy() const { return lblCreatedBy->text(); }

void TBugLinkPropertiesDlg::edFilenameButtonClick()
{
    // The file chooser belongs to the prompter; without it the button does nothing and the name
    // must be typed.
    if (!m_prompter)
        return;
    const QString current = edFilename->text();
    const QString start = current.isEmpty() ? QString() : current;
    auto picked = m_prompter->openFileName(QStringLiteral("Filename"), start);
    // A cancelled choice keeps the name already entered. The absolute path keeps the stored name
    // independent of the program's current folder.
    if (picked && !picked->isEmpty())
        edFilename->setText(QFileInfo(*picked).absoluteFilePath());
}

void TBugLinkPropertiesDlg::tmrCheckFilenameTimer()
{
    tmrCheckFilename->stop();
    // An empty name and a folder both count as missing and turn red. The colour is only a hint; OK
    // accepts the name either way.
    const bool exists = !edFilename->text().isEmpty() && QFileInfo(edFilename->text()).isFile();
    edFilename->setStyleSheet(exists ? QStringLiteral("color: green") : QStringLiteral("color: red"));
}

// ---------------------------------------------------------------------------

TBugLinksForm::TBugLinksForm(BugDetailsModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("TBugLinksForm"));
    vstLinks = new QTreeView;
    vstLinks->setObjectName(QStringLiteral("vstLinks"));
    vstLinks->setRootIsDecorated(false);
    vstLinks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstLinks->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows = new BugAttachmentsModel(this);
    vstLinks->setModel(m_rows);
    const int widths[] = {241, 125, 75, 120};
    for (int i = 0; i < 4; ++i)
        vstLinks->setColumnWidth(i, widths[i]);
    vstLinks->header()->setSortIndicatorShown(true);
    vstLinks->header()->setSectionsClickable(true);
    // The sort column and order are kept in this form, and the arrow is set from them so that it
    // agrees with the first fill below.
    vstLinks->header()->setSortIndicator(m_sortColumn, m_sortOrder);
    connect(vstLinks->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the current column turns the order round; another column starts ascending.
        if (column == m_sortColumn)
            m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        else {
            m_sortColumn = column;
            m_sortOrder = Qt::AscendingOrder;
        }
        // currentRow() gives the attachment's index, not the line on the screen. If attachment 2
        // moves from the first line to the fifth, selectRow(2) still finds it after sorting.
        const int focused = currentRow();
        FillTree();
        selectRow(focused);
    });
    vstLinks->setAcceptDrops(true);
    vstLinks->viewport()->setAcceptDrops(true);
    // Drag events over an item view arrive at its viewport, so the filter must sit there to answer
    // them before the tree does.
    vstLinks->viewport()->installEventFilter(this);
    setAcceptDrops(true);
    btnNew = new QPushButton(QStringLiteral("New"));
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnDelete = new QPushButton(QStringLiteral("Delete"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnEdit = new QPushButton(QStringLiteral("Properties"));
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnLaunch = new QPushButton(QStringLiteral("Launch"));
    btnLaunch->setObjectName(QStringLiteral("btnLaunch"));
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {btnNew, btnDelete, btnEdit, btnLaunch}) {
        // In a dialog push buttons are auto-default, so Enter could press one of these in place of
        // OK.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(vstLinks);
    connect(btnNew, &QPushButton::clicked, this, &TBugLinksForm::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TBugLinksForm::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TBugLinksForm::btnDeleteClick);
    connect(btnLaunch, &QPushButton::clicked, this, &TBugLinksForm::btnLaunchClick);
    // As with the inquiries, a double click does not pass through the button and has to ask for
    // its state.
    connect(vstLinks, &QTreeView::doubleClicked, this, [this] {
        if (btnLaunch->isEnabled())
            btnLaunchClick();
    });
    // Has to come after setModel, which gives the view a new selection model. The model is not
    // exchanged later, so connecting once is enough.
    connect(vstLinks->selectionModel(), &QItemSelectionModel::currentChanged, this, &TBugLinksForm::focusChanged);
    FillTree();
}

// Reads the launch types on first use and keeps them for the life of the form, as each fill and
// each dialog asks for them.
QList<LaunchType> &TBugLinksForm::types()
{
    if (!m_typesRead) {
        // Set before the read, so a failed read is reported once. Later calls then return the
        // empty list without asking the database again.
        m_typesRead = true;
        auto read = launchTypes(*m_model.context().connection);
        if (read)
            m_types = *read;
        else
            showError(m_model.context(), this, read.failure().message);
    }
    return m_types;
}

// Sorts and shows the model's present attachments. Call it after each change, because the rows
// carry indices into that list.
void TBugLinksForm::FillTree()
{
    m_rows->setAttachments(m_model.attachments(), types(), AttachmentColumn(m_sortColumn), m_sortOrder);
    // Refilling can change the focus, so the buttons are set again here.
    focusChanged();
}

// Returns the index into m_model.attachments(), which each row carries under BugAttachmentRole.
// The visible row number would name the wrong attachment once the list is sorted.
int TBugLinksForm::currentRow() const
{
    const QModelIndex i = vstLinks->currentIndex();
    return i.isValid() ? i.siblingAtColumn(0).data(BugAttachmentRole).toInt() : -1;
}

// The counterpart of currentRow(): takes an attachment's index and finds its visible row. An index
// that is not shown returns false.
bool TBugLinksForm::selectRow(int attachment)
{
    const int row = m_rows->rowOf(attachment);
    if (row < 0)
        return false;
    vstLinks->setCurrentIndex(m_rows->index(row, 0));
    return true;
}

void TBugLinksForm::focusChanged()
{
    const BugRights &rights = m_model.context().rights;
    const bool focused = currentRow() >= 0;
    btnNew->setEnabled(!m_model.readOnly() && rights.attachNew);
    // Properties stays available for a read-only issue, since btnEditClick then opens the dialog
    // with OK switched off.
    btnEdit->setEnabled(focused && rights.attachEdit);
    btnLaunch->setEnabled(focused);
    btnDelete->setEnabled(focused && !m_model.readOnly() && rights.attachDelete);
}

void TBugLinksForm::btnNewClick()
{
    // The window's Attach Files button calls this slot directly, so the rights are checked again
    // here.
    if (m_model.readOnly() || !m_model.context().rights.attachNew)
        return;
    TBugLinkPropertiesDlg dialog(types(), m_model.context().prompter, this);
    // Starts blank, with no link type, the current user as creator and the present time as the
    // date shown.
    dialog.setValues(0, QString(), QString(), m_model.context().rights.operId,
                     QLocale().toString(m_model.context().now(), QLocale::ShortFormat));
    if (dialog.exec() == QDialog::Accepted) {
        BugAttachment a;
        a.addedBy = dialog.createdBy();
        a.linkType = dialog.linkType();
        a.descr = dialog.description();
        a.fileName = dialog.fileName();
        m_model.addAttachment(a);
        FillTree();
        // The new attachment is expected at the end of the model's list: with four attachments its
        // index is 3, wherever sorting places it.
        selectRow(int(m_model.attachments().size()) - 1);
    }
    // Sent after a cancel too. The window only reads the count again, so an unchanged list gives
    // the same caption.
    Q_EMIT attachmentsChanged();
}

void TBugLinksForm::btnEditClick()
{
    const int row = currentRow();
    if (row < 0 || !m_model.context().rights.attachEdit)
        return;
    // A copy, so the values shown do not depend on the model's list while the dialog is open.
    const BugAttachment a = m_model.attachments()[row];
    TBugLinkPropertiesDlg dialog(types(), m_model.context().prompter, this);
    dialog.setValues(a.linkType, a.descr, a.fileName, a.addedBy, QLocale().toString(a.addedOn, QLocale::ShortFormat));
    // Read-only turns the dialog into a display of the properties: it can be left only by Cancel.
    if (m_model.readOnly())
        dialog.btnOK->setEnabled(false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_model.updateAttachment(row, dialog.description(), dialog.fileName(), dialog.linkType());
    FillTree();
    // The index is unchanged, but a new description may have moved the line. The number of
    // attachments is the same, so no signal is needed.
    selectRow(row);
}

void TBugLinksForm::btnDeleteClick()
{
    const int row = currentRow();
    if (row < 0 || m_model.readOnly() || !m_model.context().rights.attachDelete)
        return;
    const BugContext &c = m_model.context();
    // Without a prompter the removal goes ahead unasked.
    if (c.prompter && !c.prompter->confirm(messageCaption(), deleteAttachmentQuestion()))
        return;
    m_model.removeAttachment(row);
    // Needed at once, because a removal can shift the indices that the rows still carry.
    FillTree();
    Q_EMIT attachmentsChanged();
}

void TBugLinksForm::btnLaunchClick()
{
    const int row = currentRow();
    // Launching needs neither write access nor a right, only a focused row.
    if (row < 0)
        return;
    const BugContext &c = m_model.context();
    const BugAttachment &a = m_model.attachments()[row];
    if (!c.launcher) {
        showError(c, this, QStringLiteral("Attachments cannot be launched here."));
        return;
    }
    auto launched = launchAttachment(a, findLaunchType(types(), a.linkType), *c.launcher);
    if (!launched) {
        // A refusal is shown as information, while other failures appear as errors. With no
        // prompter both end up in the log through showError.
        if (launched.failure().kind == ErrorKind::Refused && c.prompter)
            c.prompter->information(messageCaption(), launched.failure().message);
        else
            showError(c, this, launched.failure().message);
    }
}

// Dropped files are stored in the links folder, so without one a drop is refused, as it is for a
// read-only issue or a user who may not attach.
bool TBugLinksForm::canAcceptDrop(const QMimeData &data) const
{
    return !m_model.readOnly() && m_model.context().rights.attachNew && !m_model.context().linksFolder.isEmpty() &&
           links::CanAcceptDrop(data);
}

void TBugLinksForm::dropData(const QMimeData &data)
{
    if (!canAcceptDrop(data))
        return;
    // Must be read now: the mime data belongs to the drag and may be gone when the timer fires.
    // The lambda takes its own copy of the items.
    const QList<links::TKVDragNDropLink> items = links::ReadDrop(data);
    // The files are written and the dialogs shown once the drop has returned to its source.
    QTimer::singleShot(0, this, [this, items] { ProcessDrop(items); });
}

// Answers drags over the tree in place of the tree itself. Returning true stops the view from
// handling the event; other events go on as usual.
bool TBugLinksForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vstLinks->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // A drag enter event derives from the drag move event, so the one cast fits both
            // types.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData() && canAcceptDrop(*drag->mimeData())) {
                // Copy is set so that the source does not take the drop for a move and remove its
                // own files.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            // Asked once more at the drop itself, since a drop need not follow an accepted move.
            if (drop->mimeData() && canAcceptDrop(*drop->mimeData())) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                dropData(*drop->mimeData());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs after the drop event is over. It stores the items first, then offers each stored one in the
// properties dialog, and adds to the issue only those confirmed with OK.
void TBugLinksForm::ProcessDrop(const QList<links::TKVDragNDropLink> &items)
{
    const BugContext &c = m_model.context();
    // Time has passed since the drop was accepted, so the read-only state is asked for again.
    if (!items.isEmpty() && !m_model.readOnly()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto stored = storeDroppedAttachments(*c.connection, c.linksFolder, items);
        // Restored before the result is looked at, so neither the error message nor the dialogs
        // appear under a wait cursor.
        QApplication::restoreOverrideCursor();
        if (!stored) {
            showError(c, this, stored.failure().message);
        } else {
            // One dialog serves all items, as setValues replaces each field before it is shown
            // again.
            TBugLinkPropertiesDlg dialog(types(), c.prompter, this);
            for (const BugAttachment &a : *stored) {
                // A file without a type of its own is offered without one (not
                // as the first type, which may be a kind of e-mail it is not).
                dialog.setValues(a.linkType, a.descr, a.fileName, c.rights.operId, QLocale().toString(c.now(), QLocale::ShortFormat));
                if (dialog.exec() != QDialog::Accepted)
                    continue; // the stored file stays in the links folder
                // Starting from the stored attachment keeps whatever it holds beyond the four
                // fields set here.
                BugAttachment made = a;
                made.addedBy = dialog.createdBy();
                made.linkType = dialog.linkType();
                made.descr = dialog.description();
                made.fileName = dialog.fileName();
                m_model.addAttachment(made);
            }
            // One refill after the loop is enough, even when several attachments were added.
            FillTree();
        }
    }
    Q_EMIT attachmentsChanged();
}

// ---------------------------------------------------------------------------

TfrmBugDetails::TfrmBugDetails(BugDetailsModel &model, inquiry::NoteAsker asker, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("TfrmBugDetails"));
    setWindowTitle(model.caption());
    const BugContext &c = model.context();
    // If the lookups cannot be read, the error is shown and the window still opens, with empty
    // choice lists.
    if (auto lookups = model.lookups())
        m_lookups = *lookups;
    else
        showError(c, this, lookups.failure().message);

    auto combo = [](const char *name, bool editable) {
        auto *b = new QComboBox;
        b->setObjectName(QLatin1String(name));
        b->setEditable(editable);
        // Text typed into an editable box stays an entry of this issue and is not added to the
        // list.
        b->setInsertPolicy(QComboBox::NoInsert);
        return b;
    };
    auto line = [](const char *name, int maxLength) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        // 0 means no limit of its own, as for the effort.
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    auto date = [](const char *name) {
        auto *d = new QDateEdit;
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        // The lowest date stands for "no date" and shows as a blank.
        d->setMinimumDate(QDate(1900, 1, 1));
        d->setSpecialValueText(QStringLiteral(" "));
        d->setDate(d->minimumDate());
        return d;
    };
    lblBugName = new QLabel(model.bugName());
    lblBugName->setObjectName(QStringLiteral("lblBugName"));
    edIssueType = combo("edIssueType", false);
    edIssueType->addItems(issueTypeCaptions());
    cbxCategory = combo("cbxCategory", false);
    // The id is kept as item data, and cbxCategoryChange needs it to read the category's products.
    for (const BugLookupItem &i : m_lookups.categories)
        cbxCategory->addItem(i.caption, i.id);
    // Stays empty here, because its contents depend on the category.
    cbxProduct = combo("cbxProduct", false);
    edDescription = line("edDescription", 80);
    ORVledStatus = combo("ORVledStatus", true);
    ORVledStatus->addItems(m_lookups.statuses);
    ORVledStatus->lineEdit()->setMaxLength(10);
    cbxPriority = combo("cbxPriority", false);
    for (const BugLookupItem &i : m_lookups.priorities)
        cbxPriority->addItem(i.caption, i.id);
    cbxOwner = combo("cbxOwner", true);
    cbxOwner->addItems(m_lookups.owners);
    cbxOwner->lineEdit()->setMaxLength(8);
    lblCreatedBy = new QLabel;
    lblCreatedBy->setObjectName(QStringLiteral("lblCreatedBy"));
    lblCreatedOn = new QLabel;
    lblCreatedOn->setObjectName(QStringLiteral("lblCreatedOn"));
    dteEstComp = date("dteEstComp");
    dteFixedDate = date("dteFixedDate");
    cbxFixedBy = combo("cbxFixedBy", true);
    // A blank first entry lets the user choose nobody again.
    cbxFixedBy->addItem(QString());
    cbxFixedBy->addItems(m_lookups.users);
    cbxFixedBy->lineEdit()->setMaxLength(8);
    edLogVersion = line("edLogVersion", 30);
    edFixedVersion = line("edFixedVersion", 30);
    edEffort = line("edEffort", 0);
    edEffort->setToolTip(QStringLiteral("The estimated effort in days (a part of a day allowed)"));
    btnFlag = new QToolButton;
    btnFlag->setObjectName(QStringLiteral("btnFlag"));
    btnFlag->setText(QStringLiteral("&Flag"));
    btnFlag->setPopupMode(QToolButton::InstantPopup);
    auto *flags = new QMenu(btnFlag);
    // Flags run from 1 to 7 and 0 means none. The number is captured by value, since the loop
    // variable is gone when the menu is used.
    for (int flag = 1; flag <= 7; ++flag)
        flags->addAction(flagName(flag), this, [this, flag] { setFlag(flag); });
    flags->addSeparator();
    flags->addAction(QStringLiteral("Clear Flag"), this, [this] { setFlag(0); });
    btnFlag->setMenu(flags);

    pnlGroupBox = new QWidget;
    pnlGroupBox->setObjectName(QStringLiteral("pnlGroupBox"));
    auto *grid = new QGridLayout(pnlGroupBox);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each column of the form takes two grid columns, label and editor: column 1 puts its label in
    // grid column 2 and its editor in 3. The description's span of 3 covers grid columns 1 to 3,
    // the full width.
    auto add = [grid](int row, int column, const QString &label, QWidget *editor, int span = 1) {
        auto *l = new QLabel(label);
        l->setBuddy(editor);
        grid->addWidget(l, row, column * 2);
        grid->addWidget(editor, row, column * 2 + 1, 1, span);
    };
    add(0, 0, QStringLiteral("Issue #:"), lblBugName);
    add(0, 1, QStringLiteral("Issue &Type:"), edIssueType);
    add(1, 0, QStringLiteral("&Description:"), edDescription, 3);
    add(2, 0, QStringLiteral("&Category:"), cbxCategory);
    add(2, 1, QStringLiteral("&Product:"), cbxProduct);
    add(3, 0, QStringLiteral("&Status:"), ORVledStatus);
    add(3, 1, QStringLiteral("P&riority:"), cbxPriority);
    add(4, 0, QStringLiteral("O&wner:"), cbxOwner);
    add(4, 1, QStringLiteral("Effort (days):"), edEffort);
    add(5, 0, QStringLiteral("Created By:"), lblCreatedBy);
    add(5, 1, QStringLiteral("Created On:"), lblCreatedOn);
    add(6, 0, QStringLiteral("Logged Version:"), edLogVersion);
    add(6, 1, QStringLiteral("Est. Completion:"), dteEstComp);
    add(7, 0, QStringLiteral("Completed By:"), cbxFixedBy);
    add(7, 1, QStringLiteral("Completed On:"), dteFixedDate);
    add(8, 0, QStringLiteral("Fixed Version:"), edFixedVersion);
    // Only the editor columns grow with the window; the labels keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    connect(cbxCategory, &QComboBox::currentIndexChanged, this, [this] {
        // LoadBug sets the category and then loads the products itself, so the signal must not
        // load them a second time.
        if (!m_loading)
            cbxCategoryChange();
    });
    connect(cbxOwner, &QComboBox::currentIndexChanged, this, [this] {
        // The owner list also contains headings, which are not owners. Choosing one empties the
        // field.
        if (isOwnerHeading(cbxOwner->currentText()))
            cbxOwner->setEditText(QString());
    });

    lblReadOnly = new QLabel(model.readOnlyReason());
    lblReadOnly->setObjectName(QStringLiteral("lblReadOnly"));
    lblReadOnly->setVisible(model.readOnly());
    lblReadOnly->setStyleSheet(QStringLiteral("color: #a00000"));

    pgTabs = new QTabWidget;
    pgTabs->setObjectName(QStringLiteral("pgTabs"));
    int i = 0;
    for (const NoteField &f : noteFields()) {
        // The page takes its place in m_notes from the order of noteFields(), so the array must be
        // large enough for all of them. The asker is copied, because each page needs one.
        m_notes[i] = new TTabNoteFieldForm(model, QLatin1String(f.column), QLatin1String(f.caption), asker);
        pgTabs->addTab(m_notes[i], QLatin1String(f.caption));
        ++i;
    }
    m_attachments = new TBugLinksForm(model);
    // The caption carries a count and is filled in at the end of the constructor.
    pgTabs->addTab(m_attachments, QString());
    connect(m_attachments, &TBugLinksForm::attachmentsChanged, this, &TfrmBugDetails::updateAttachmentsCaption);
    m_inquiries = new TBugInquiriesForm(model);
    pgTabs->addTab(m_inquiries, QString());
    // Linking on the page also changes what the toolbar's link button offers, so both are renewed.
    connect(m_inquiries, &TBugInquiriesForm::linksChanged, this, [this] {
        updateInquiriesCaption();
        updateLinkButton();
    });

    auto button = [](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QLatin1String(name));
        // Keeps Enter for the OK button.
        b->setAutoDefault(false);
        return b;
    };
    BtnSave = button("BtnSave", QStringLiteral("Save"));
    BtnAttachFiles = button("BtnAttachFiles", QStringLiteral("Attach Files"));
    BtnLink = button("BtnLink", QStringLiteral("Link Inquiry"));
    BtnSendEMail = button("BtnSendEMail", QStringLiteral("Send EMail"));
    BtnPrint = button("BtnPrint", QStringLiteral("Print"));
    btnExpandTab = new QToolButton;
    btnExpandTab->setObjectName(QStringLiteral("btnExpandTab"));
    btnExpandTab->setText(QStringLiteral("E&xpand Notes"));
    btnExpandTab->setCheckable(true);
    // Hiding the upper editors leaves their height to the tabs. Their entries are kept, and
    // CollectEntries still reads them.
    connect(btnExpandTab, &QToolButton::toggled, pnlGroupBox, [this](bool on) { pnlGroupBox->setVisible(!on); });
    connect(BtnSave, &QPushButton::clicked, this, &TfrmBugDetails::BtnSaveClick);
    connect(BtnAttachFiles, &QPushButton::clicked, this, &TfrmBugDetails::BtnAttachFilesClick);
    connect(BtnLink, &QPushButton::clicked, this, &TfrmBugDetails::BtnLinkClick);
    connect(BtnSendEMail, &QPushButton::clicked, this, &TfrmBugDetails::BtnSendEMailClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmBugDetails::BtnPrintClick);
    auto *toolbar = new QHBoxLayout;
    // The list type is spelled out because push buttons and tool buttons have no common type that
    // the compiler would deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{BtnSave, BtnAttachFiles, BtnLink, BtnSendEMail, BtnPrint, btnFlag, btnExpandTab})
        toolbar->addWidget(w);
    toolbar->addStretch();

    btnOK = new QPushButton(QStringLiteral("&OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(model.readOnly() ? QStringLiteral("&Close") : QStringLiteral("&Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(pnlGroupBox);
    layout->addWidget(lblReadOnly);
    layout->addWidget(pgTabs, 1);
    layout->addLayout(buttons);
    resize(820, 680);

    // Can run only when all the editors and lists exist, since it selects entries in them.
    LoadBug();
    const bool readOnly = model.readOnly();
    // Enabling depends on the model's read-only state alone; the tabs set their own buttons.
    for (QWidget *w : std::initializer_list<QWidget *>{edIssueType, edDescription, cbxCategory, cbxProduct, ORVledStatus, cbxPriority,
                                                       cbxOwner, dteEstComp, dteFixedDate, cbxFixedBy, edLogVersion, edFixedVersion,
                                                       edEffort, btnFlag})
        w->setEnabled(!readOnly);
    btnOK->setEnabled(!readOnly);
    BtnSave->setEnabled(!readOnly);
    BtnAttachFiles->setEnabled(!readOnly && c.rights.attachNew);
    // These three give the tabs their first captions and the Link and Send EMail buttons their
    // first state.
    updateAttachmentsCaption();
    updateInquiriesCaption();
    updateLinkButton();
    (model.isNew() ? static_cast<QWidget *>(edIssueType) : static_cast<QWidget *>(ORVledStatus))->setFocus();
}

// Without a prompter the warning is dropped, unlike an error, which is logged.
void TfrmBugDetails::warn(const QString &text)
{
    if (m_model.context().prompter)
        m_model.context().prompter->warning(messageCaption(), text);
}

// Copies the model's values into the editors. A category or priority that is missing from the
// lists leaves its box unselected and gives a warning, but loading goes on. m_loading is up while
// editors are set and down while a warning is on the screen.
void TfrmBugDetails::LoadBug()
{
    m_loading = true;
    const BugValues &v = m_model.values();
    const BugRow &bug = m_model.bug();
    // A number outside the list selects nothing: with five captions, 0 to 4 are valid, and 5 or -2
    // becomes -1.
    edIssueType->setCurrentIndex(v.issueType >= 0 && v.issueType < edIssueType->count() ? v.issueType : -1);
    const int category = m_lookups.categoryIndex(v.catName);
    cbxCategory->setCurrentIndex(category);
    m_loading = false;
    if (category < 0 && !v.catName.isEmpty())
        warn(QStringLiteral("Unable to locate the %1 category.").arg(v.catName));
    m_loading = true;
    // Called directly because the flag holds the signal back. It must follow the choice of
    // category, whose products it reads.
    cbxCategoryChange();
    edLogVersion->setText(v.logVersion);
    edDescription->setText(v.descr);
    ORVledStatus->setEditText(v.status);
    const int priority = m_lookups.priorityIndex(v.priCode);
    cbxPriority->setCurrentIndex(priority);
    m_loading = false;
    if (priority < 0 && !v.priority.isEmpty())
        warn(QStringLiteral("Unable to locate the %1 priority.").arg(v.priority));
    m_loading = true;
    // Set as text and not by index, since an owner may be missing from the list and must still be
    // shown.
    cbxOwner->setEditText(v.owner);
    lblCreatedBy->setText(bug.value(QStringLiteral("LOGBY")).toString());
    const QDateTime logged = bug.value(QStringLiteral("LOGDATE")).toDateTime();
    lblCreatedOn->setText(logged.isValid() ? QLocale().toString(logged, QLocale::ShortFormat) : QString());
    // A missing date is shown as the lowest one, which appears blank. CollectEntries turns it
    // back.
    dteEstComp->setDate(v.estComp.isValid() ? v.estComp : dteEstComp->minimumDate());
    dteFixedDate->setDate(v.fixedDate.isValid() ? v.fixedDate : dteFixedDate->minimumDate());
    cbxFixedBy->setEditText(v.fixedBy);
    edFixedVersion->setText(v.fixedVersion);
    edEffort->setText(v.effort);
    setFlag(v.userFlag);
    m_loading = false;
}

// Replaces the product list with that of the selected category.
void TfrmBugDetails::cbxCategoryChange()
{
    cbxProduct->clear();
    // Both lists are emptied before anything can fail, so products of the previous category cannot
    // remain on offer.
    m_products.clear();
    const int category = cbxCategory->currentIndex();
    if (category < 0)
        return;
    auto products = productsOf(*m_model.context().connection, cbxCategory->currentData().toLongLong());
    if (!products) {
        showError(m_model.context(), this, products.failure().message);
        return;
    }
    m_products = *products;
    for (const BugLookupItem &p : m_products)
        cbxProduct->addItem(p.caption, p.id);
    // The product is looked up by the model's name: third in the list selects index 2. If this
    // category lacks it, the first product is taken, and an empty list selects nothing.
    const int stored = cbxProduct->findText(m_model.values().prodName);
    cbxProduct->setCurrentIndex(stored >= 0 ? stored : (cbxProduct->count() > 0 ? 0 : -1));
}

void TfrmBugDetails::setFlag(int flag)
{
    // 3 shows the flag's name on the button, while 0 or a number above 7 shows the plain caption.
    btnFlag->setText(flag >= 1 && flag <= 7 ? QStringLiteral("&Flag: ") + flagName(flag) : QStringLiteral("&Flag"));
    // The button carries the number itself, and CollectEntries reads it from this property.
    btnFlag->setProperty("userFlag", flag);
}

// Finds the editor to focus for an invalid field. None gives a null pointer, so the caller must
// check the result.
QWidget *TfrmBugDetails::editorOf(BugField field) const
{
    switch (field) {
    case BugField::IssueType: return edIssueType;
    case BugField::Category: return cbxCategory;
    case BugField::Product: return cbxProduct;
    case BugField::Description: return edDescription;
    case BugField::Priority: return cbxPriority;
    case BugField::Owner: return cbxOwner;
    case BugField::Effort: return edEffort;
    case BugField::None: break;
    }
    return nullptr;
}

// Brings the model up to date with the screen. Call it before anything that reads the model's
// values; for a read-only issue it does nothing.
void TfrmBugDetails::CollectEntries()
{
    if (m_model.readOnly())
        return;
    // Starting from the present values keeps fields that have no editor here.
    BugValues v = m_model.values();
    v.issueType = edIssueType->currentIndex();
    v.catName = cbxCategory->currentText();
    // With nothing selected the stored id remains; there is no item data to take one from.
    if (cbxProduct->currentIndex() >= 0)
        v.prodId = cbxProduct->currentData().toLongLong();
    v.prodName = cbxProduct->currentText();
    v.descr = edDescription->text();
    v.status = ORVledStatus->currentText();
    v.priority = cbxPriority->currentText();
    if (cbxPriority->currentIndex() >= 0)
        v.priCode = cbxPriority->currentData().toLongLong();
    // A heading could still stand in the box as typed text, and it is stored as no owner.
    v.owner = isOwnerHeading(cbxOwner->currentText()) ? QString() : cbxOwner->currentText();
    // The lowest date means "none" and becomes an invalid QDate; 1900-01-02 is the first day that
    // counts as a date.
    v.estComp = dteEstComp->date() > dteEstComp->minimumDate() ? dteEstComp->date() : QDate();
    v.fixedDate = dteFixedDate->date() > dteFixedDate->minimumDate() ? dteFixedDate->date() : QDate();
    v.fixedBy = cbxFixedBy->currentText();
    v.logVersion = edLogVersion->text();
    v.fixedVersion = edFixedVersion->text();
    v.effort = edEffort->text().trimmed();
    v.userFlag = btnFlag->property("userFlag").toInt();
    m_model.setValues(v);
}

// Saves and leaves the window open. Returns true only when the model was written.
bool TfrmBugDetails::BtnSaveClick()
{
    if (m_model.readOnly())
        return false;
    CollectEntries();
    auto saved = m_model.save();
    if (!saved) {
        // An InvalidInput failure is taken as an unreadable effort: the user sees the message for
        // it, and the focus goes to that field.
        showError(m_model.context(), this, saved.failure().kind == ErrorKind::InvalidInput ? effortMessage() : saved.failure().message);
        if (saved.failure().kind == ErrorKind::InvalidInput)
            edEffort->setFocus();
        return false;
    }
    // The caption is taken from the model again, as saving can change what it shows.
    setWindowTitle(m_model.caption());
    updateLinkButton();
    return true;
}

void TfrmBugDetails::BtnAttachFilesClick()
{
    if (m_model.readOnly() || !m_model.context().rights.attachNew)
        return;
    CollectEntries(); // the owner decides whether the attachment is flagged
    // Uses the attachment page's own slot, so its list and, through its signal, the tab's count
    // follow.
    m_attachments->btnNewClick();
}

// The button exists for a window opened from an inquiry and is hidden otherwise. Its caption names
// what the next click will do.
void TfrmBugDetails::updateLinkButton()
{
    const qint64 inquiry = m_model.inquiryId();
    BtnLink->setVisible(inquiry > 0);
    BtnLink->setEnabled(inquiry > 0 && !m_model.readOnly() && m_model.context().rights.linkInquiries);
    BtnLink->setText(inquiry > 0 && m_model.isLinked(inquiry) ? QStringLiteral("Unlink Inquiry") : QStringLiteral("Link Inquiry"));
}

// Links or unlinks the inquiry the window was opened from, depending on its present state.
void TfrmBugDetails::BtnLinkClick()
{
    const qint64 inquiry = m_model.inquiryId();
    if (inquiry <= 0)
        return;
    if (m_model.isLinked(inquiry)) {
        m_model.unlinkInquiryId(inquiry);
    } else if (auto linked = m_model.linkInquiryId(inquiry); !linked) {
        showError(m_model.context(), this, linked.failure().message);
        return;
    }
    // The model was changed here and not by the page, so no linksChanged arrives, and the page,
    // caption and button are renewed by hand.
    m_inquiries->Refresh();
    updateInquiriesCaption();
    updateLinkButton();
}

void TfrmBugDetails::BtnSendEMailClick()
{
    if (!m_model.context().sendNotice || !m_model.context().rights.notify)
        return;
    // The notice is made from the model, so entries not yet saved have to be moved there first.
    CollectEntries();
    m_model.context().sendNotice(m_model.notice());
}

void TfrmBugDetails::BtnPrintClick()
{
    const BugContext &c = m_model.context();
    // The printout shows what is on the screen, saved or not.
    CollectEntries();
    // An output already set on the window takes precedence. Otherwise the report gets a window,
    // which needs a prompter; with neither, the output passed on is empty.
    client::reports::ReportOutput output = m_reportOutput;
    if (!output && c.prompter)
        output = client::reports::windowOutput(*c.prompter, this);
    if (auto printed = printKnownIssue(m_model, output); !printed)
        showError(c, this, printed.failure().message);
}

void TfrmBugDetails::updateAttachmentsCaption()
{
    // The tab is found through its page, so its position may change without harm.
    pgTabs->setTabText(pgTabs->indexOf(m_attachments), attachmentsCaption(int(m_model.attachments().size())));
}

void TfrmBugDetails::updateInquiriesCaption()
{
    const int links = int(m_model.links().size());
    pgTabs->setTabText(pgTabs->indexOf(m_inquiries), QStringLiteral("Linked Inquiries (%1)").arg(links));
    // With no linked inquiry there is no one to write to, and the button disappears.
    BtnSendEMail->setVisible(links > 0);
    const bool composer = bool(m_model.context().sendNotice);
    // If links exist but the composer is missing, the button stays visible and disabled, and the
    // tooltip gives the reason.
    BtnSendEMail->setEnabled(links > 0 && !m_model.readOnly() && m_model.context().rights.notify && composer);
    BtnSendEMail->setToolTip(composer ? QStringLiteral("E-mail the contacts of the linked inquiries")
                                        : QStringLiteral("E-mail needs the message composer, which this program does not offer here"));
}

// Both OK and Cancel arrive here through accept and reject. Returning without calling
// QDialog::done keeps the window open, which is how a bad entry or a failed save holds it back.
// Cancel skips the whole block and saves nothing.
void TfrmBugDetails::done(int result)
{
    if (result == QDialog::Accepted) {
        // A read-only issue cannot be accepted, only closed.
        if (m_model.readOnly())
            return;
        // Has to come before the check, which looks at the model's values and not at the editors.
        CollectEntries();
        QString message;
        // Gives one field at a time, the first that is wrong, together with the message for it.
        const BugField invalid = m_model.values().firstInvalid(&message);
        if (invalid != BugField::None) {
            showError(m_model.context(), this, message);
            if (QWidget *editor = editorOf(invalid))
                editor->setFocus();
            return;
        }
        auto saved = m_model.save();
        if (!saved) {
            showError(m_model.context(), this, saved.failure().message);
            return;
        }
    }
    QDialog::done(result);
}

} // namespace kv::bugs
