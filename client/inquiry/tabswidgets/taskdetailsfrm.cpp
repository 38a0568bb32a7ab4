/*
 * Edits one task in a modal form and asks what to do before a completed task is opened. The
 * constructor fills the widgets from a TaskDetailsModel held by reference, so the model must
 * outlive the dialog. On OK or Refer the form is first copied back by readFields and then judged
 * by the model; a refusal leaves the dialog open with the focus on the control the model names.
 * Notes take another path: the model changes them itself and the form only shows the result. The
 * reopen question is a separate small dialog whose answer is a ReopenChoice, not a dialog result.
 */
#include "taskdetailsfrm.h"

#include <maindata/globaldata.h>

#include <picklist/picklistdata.h>
#include <picklist/widgets/orvlistedit.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::inquiry {

TTaskDetailsFrm::TTaskDetailsFrm(TaskDetailsModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("TaskDetailsFrm"));
    setWindowTitle(m_model.Caption());
    const DialogServices d = m_model.Services().dialog();
    // Must exist before the first listEdit call below, which hands the store by reference to the
    // category and status edits.
    m_lists = std::make_unique<picklist::PickListStore>(d.mainData->Connection());
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    lblInqNo = new QLabel(m_model.inquiryNumber, this);
    lblInqNo->setObjectName(QStringLiteral("lblInqNo"));
    form->addRow(QStringLiteral("Inquiry:"), lblInqNo);
    edSubject = new QLineEdit(m_model.subject, this);
    edSubject->setObjectName(QStringLiteral("edSubject"));
    edSubject->setMaxLength(50);
    form->addRow(QStringLiteral("Subject:"), edSubject);
    auto listEdit = [this, &d](const char *name, const QString &field, const QString &text) {
        auto *e = new picklist::TorvListEdit(*m_lists, *d.prompter, this);
        e->setObjectName(QLatin1String(name));
        e->setListTable(QStringLiteral("TASKS"));
        e->setListField(field);
        const auto rights = d.mainData->ListEditRightsOfCurrentUser();
        // The list rights become permission bits: the edit right grants both PermEdit and
        // PermOptions. A user with add and edit but no remove gets PermAdd, PermEdit and
        // PermOptions, without PermDelete.
        e->SetPermissions((rights.add ? picklist::PermAdd : 0) | (rights.edit ? picklist::PermEdit | picklist::PermOptions : 0)
                          | (rights.remove ? picklist::PermDelete : 0));
        e->setText(text);
        return e;
    };
    edCategory = listEdit("edCategory", QStringLiteral("CATEGORY"), m_model.category);
    form->addRow(QStringLiteral("Category:"), edCategory);
    edStatus = listEdit("edStatus", QStringLiteral("STATUS"), m_model.status);
    form->addRow(QStringLiteral("Status:"), edStatus);
    cbxPriority = new QComboBox(this);
    cbxPriority->setObjectName(QStringLiteral("cbxPriority"));
    for (const auto &p : m_model.Priorities())
        cbxPriority->addItem(p.text, p.id);
    // An id missing from the list makes findData return -1, which leaves the box without a
    // selection; readFields turns that back into -1.
    cbxPriority->setCurrentIndex(cbxPriority->findData(m_model.priorityId));
    form->addRow(QStringLiteral("Priority:"), cbxPriority);
    cbxFlag = new QComboBox(this);
    cbxFlag->setObjectName(QStringLiteral("cbxFlag"));
    for (const auto &f : TaskFlags())
        cbxFlag->addItem(f.caption, f.id);
    // The flag is chosen by position, not looked up by id, and readFields stores the position
    // again. This holds as long as TaskFlags() lists its ids as 0, 1, 2 and so on.
    cbxFlag->setCurrentIndex(m_model.flagId);
    form->addRow(QStringLiteral("Flag:"), cbxFlag);
    dtDueDate = new QLineEdit(m_model.dueDate, this);
    dtDueDate->setObjectName(QStringLiteral("dtDueDate"));
    form->addRow(QStringLiteral("Due Date:"), dtDueDate);
    cbxProgress = new QComboBox(this);
    cbxProgress->setObjectName(QStringLiteral("cbxProgress"));
    for (int p = 0; p <= 100; p += 10)
        cbxProgress->addItem(QStringLiteral("%1%").arg(p), p);
    // A stored value that is no multiple of ten gets its own entry, or it would be lost on OK. For
    // 35 the position is 35 / 10 + 1 = 4, between 30% at index 3 and 40%.
    if (cbxProgress->findData(m_model.progress) < 0)
        cbxProgress->insertItem(m_model.progress / 10 + 1, QStringLiteral("%1%").arg(m_model.progress), m_model.progress);
    cbxProgress->setCurrentIndex(cbxProgress->findData(m_model.progress));
    form->addRow(QStringLiteral("Progress:"), cbxProgress);
    chkComplete = new QCheckBox(QStringLiteral("Task Complete"), this);
    chkComplete->setObjectName(QStringLiteral("chkComplete"));
    chkComplete->setChecked(m_model.complete);
    form->addRow(QString(), chkComplete);
    lblOwner = new QLabel(m_model.owner, this);
    lblOwner->setObjectName(QStringLiteral("lblOwner"));
    form->addRow(QStringLiteral("Owner:"), lblOwner);
    lblLastBy = new QLabel(m_model.lastBy, this);
    form->addRow(QStringLiteral("Last By:"), lblLastBy);
    lblLastDate = new QLabel(m_model.lastDate, this);
    form->addRow(QStringLiteral("Last Date:"), lblLastDate);
    chkLinkToInquiry = new QCheckBox(QStringLiteral("Link to Inquiry"), this);
    chkLinkToInquiry->setObjectName(QStringLiteral("chkLinkToInquiry"));
    // Checked even when hidden below, so readFields then reports the link as wanted.
    chkLinkToInquiry->setChecked(true);
    chkLinkToInquiry->setVisible(m_model.LinkToInquiryVisible());
    form->addRow(QString(), chkLinkToInquiry);

    auto *noteRow = new QHBoxLayout;
    noteRow->addWidget(new QLabel(QStringLiteral("Notes:"), this));
    noteRow->addStretch();
    btnAddNote = new QPushButton(QStringLiteral("Add Note"), this);
    btnAddNote->setObjectName(QStringLiteral("btnAddNote"));
    btnEditNotes = new QPushButton(QStringLiteral("Edit Notes"), this);
    btnEditNotes->setObjectName(QStringLiteral("btnEditNotes"));
    noteRow->addWidget(btnAddNote);
    noteRow->addWidget(btnEditNotes);
    root->addLayout(noteRow);
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    // The text changes only through the two note buttons, so readFields does not read it back.
    memNotes->setReadOnly(true);
    root->addWidget(memNotes, 1);
    showNotes();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnRefer = new QPushButton(QStringLiteral("&Refer"), this);
    btnRefer->setObjectName(QStringLiteral("btnRefer"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnRefer);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    // A read-only task disables the inputs but not the notes box, which can still be scrolled. The
    // buttons follow the model's own answers, and Cancel stays usable in each case.
    const bool ro = m_model.ReadOnly();
    for (QWidget *w : std::initializer_list<QWidget *>{edSubject, edCategory, edStatus, cbxPriority, cbxFlag, dtDueDate, cbxProgress,
                                                       chkComplete, chkLinkToInquiry})
        w->setEnabled(!ro);
    btnOk->setEnabled(m_model.OkEnabled());
    btnRefer->setEnabled(m_model.ReferEnabled());
    btnAddNote->setEnabled(m_model.AddNoteEnabled());
    btnEditNotes->setVisible(m_model.EditNotesVisible());
    btnEditNotes->setEnabled(m_model.EditNotesEnabled());
    connect(btnOk, &QPushButton::clicked, this, &TTaskDetailsFrm::btnOkClick);
    connect(btnRefer, &QPushButton::clicked, this, &TTaskDetailsFrm::btnReferClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAddNote, &QPushButton::clicked, this, &TTaskDetailsFrm::btnAddNoteClick);
    connect(btnEditNotes, &QPushButton::clicked, this, &TTaskDetailsFrm::btnEditNotesClick);
    resize(460, 560);
}

// Defined here because the header only forward-declares PickListStore, and the unique_ptr needs
// the complete type to delete it.
TTaskDetailsFrm::~TTaskDetailsFrm() = default;

// Copies the form into the model; it checks nothing, and the model judges the values afterwards in
// Accept or Refer.
void TTaskDetailsFrm::readFields()
{
    m_model.subject = edSubject->text();
    m_model.category = edCategory->text();
    m_model.status = edStatus->text();
    // Without a selection the id is -1, not the 0 that an empty QVariant would convert to.
    m_model.priorityId = cbxPriority->currentIndex() < 0 ? -1 : cbxPriority->currentData().toInt();
    m_model.flagId = qMax(0, cbxFlag->currentIndex());
    m_model.dueDate = dtDueDate->text();
    m_model.progress = cbxProgress->currentData().toInt();
    m_model.complete = chkComplete->isChecked();
    m_model.linkToInquiry = chkLinkToInquiry->isChecked();
}

void TTaskDetailsFrm::showNotes() { memNotes->setPlainText(m_model.notes); }

// Finds the control by its object name, so the names set in the constructor are a contract with
// the model: renaming one here stops the focus from moving, without an error.
void TTaskDetailsFrm::focusRefused()
{
    if (auto *w = findChild<QWidget *>(m_model.focusControl))
        w->setFocus(Qt::OtherFocusReason);
}

void TTaskDetailsFrm::btnOkClick()
{
    readFields();
    if (m_model.Accept())
        accept();
    else
        focusRefused();
}

// Ends with the same result as OK, so the caller learns that the task was accepted but not by
// which button.
void TTaskDetailsFrm::btnReferClick()
{
    readFields();
    if (m_model.Refer())
        done(QDialog::Accepted);
    else
        focusRefused();
}

// Field edits not yet confirmed stay in their widgets: readFields is not called here, and only the
// notes box is refilled.
void TTaskDetailsFrm::btnAddNoteClick()
{
    if (m_model.AddNote())
        showNotes();
}

void TTaskDetailsFrm::btnEditNotesClick()
{
    if (m_model.EditNotes())
        showNotes();
}

// Wraps the dialog as a plain function, so a caller can open it knowing just the model. The dialog
// lives on the stack for one call and takes the active modal window as parent, which keeps it
// above that window.
std::function<bool(TaskDetailsModel &)> TTaskDetailsFrm::shower()
{
    return [](TaskDetailsModel &model) {
        TTaskDetailsFrm dialog(model, QApplication::activeModalWidget());
        return dialog.exec() == QDialog::Accepted;
    };
}

TTaskReopenDlg::TTaskReopenDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TaskReopenDlg"));
    setWindowTitle(QStringLiteral("Open Completed Task Confirmation"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("The task has already been marked completed, would you like\nto reopen the task for editing?"), this));
    auto *buttons = new QHBoxLayout;
    // The choice is stored before the dialog closes, so that choice() is right when exec()
    // returns.
    auto button = [this, buttons](const QString &caption, const char *name, ReopenChoice choice) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [this, choice] {
            m_choice = choice;
            choice == ReopenChoice::Cancel ? reject() : accept();
        });
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("Open Task for Editing"), "btnEdit", ReopenChoice::Edit)->setDefault(true);
    button(QStringLiteral("Open Task Read-Only"), "btnReadOnly", ReopenChoice::ReadOnly);
    button(QStringLiteral("Cancel "), "btnCancel", ReopenChoice::Cancel);
    root->addLayout(buttons);
}

// The result of exec() is ignored because it cannot tell editing from read-only. Closing by Escape
// or the window frame sets no choice and leaves the initial Cancel.
ReopenChoice TTaskReopenDlg::ask(QWidget *parent)
{
    TTaskReopenDlg dialog(parent ? parent : QApplication::activeModalWidget());
    dialog.exec();
    return dialog.choice();
}

} // namespace kv::inquiry
