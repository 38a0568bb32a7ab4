#include "bugdetailsform.h"

#include <bugs/buglist.h>

#include <prompter/prompter.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::bugs {

namespace {
void showError(const BugContext &context, QWidget *parent, const QString &text)
{
    if (context.prompter)
        context.prompter->error(messageCaption(), text);
    else
        qWarning("%s", qPrintable(text));
    Q_UNUSED(parent);
}
} // namespace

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

void TTabNoteFieldForm::refresh()
{
    edNotes->setPlainText(m_model.note(m_column));
    BtnInsertRecord->setEnabled(!m_model.readOnly() && bool(m_asker));
}

void TTabNoteFieldForm::BtnInsertRecordClick()
{
    if (m_model.readOnly() || !m_asker)
        return;
    inquiry::NoteRequest request;
    request.caption = addNoteTitle(m_caption);
    request.updateCaption = QStringLiteral("&OK");
    request.text = m_model.noteDialogText(m_column);
    auto result = m_asker(request);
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
    m_rows = new QStandardItemModel(0, 7, this);
    m_rows->setHorizontalHeaderLabels({QStringLiteral("Inquiry #"), QStringLiteral("Company"), QStringLiteral("Contact"),
                                       QStringLiteral("Description"), QStringLiteral("Email"), QStringLiteral("Linked On"),
                                       QStringLiteral("Linked By")});
    vstInquiries->setModel(m_rows);
    const int widths[] = {60, 125, 125, 200, 40, 120, 80};
    for (int i = 0; i < 7; ++i)
        vstInquiries->setColumnWidth(i, widths[i]);
    btnLink = new QPushButton(QStringLiteral("&Link Inquiry"));
    btnLink->setObjectName(QStringLiteral("btnLink"));
    btnUnlink = new QPushButton(QStringLiteral("Unlink Inquiry"));
    btnUnlink->setObjectName(QStringLiteral("btnUnlink"));
    btnOpen = new QPushButton(QStringLiteral("Open Inquiry"));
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
    connect(vstInquiries, &QTreeView::doubleClicked, this, [this] {
        if (btnOpen->isEnabled())
            btnOpenClick();
    });
    connect(m_rows, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (m_filling || item->column() != 4)
            return;
        m_model.setEmailed(item->row(), item->checkState() == Qt::Checked);
    });
    Refresh();
}

void TBugInquiriesForm::Refresh()
{
    m_filling = true;
    m_rows->removeRows(0, m_rows->rowCount());
    for (const LinkedInquiry &l : m_model.links()) {
        QList<QStandardItem *> row;
        for (const QString &t : {l.inqNo, l.company, l.contact, l.descr})
            row << new QStandardItem(t);
        auto *email = new QStandardItem(QStringLiteral(" "));
        if (l.hasEmail() && !m_model.readOnly()) {
            email->setCheckable(true);
            email->setCheckState(l.doNotEmail ? Qt::Unchecked : Qt::Checked);
        }
        row << email << new QStandardItem(QLocale().toString(l.addedOn, QLocale::ShortFormat)) << new QStandardItem(l.addedBy);
        m_rows->appendRow(row);
    }
    m_filling = false;
    btnLink->setEnabled(!m_model.readOnly() && m_model.context().rights.linkInquiries &&
                        !(m_model.inquiryId() > 0 && m_model.isLinked(m_model.inquiryId())));
    connect(vstInquiries->selectionModel(), &QItemSelectionModel::currentChanged, this, &TBugInquiriesForm::focusChanged,
            Qt::UniqueConnection);
    focusChanged();
}

int TBugInquiriesForm::currentRow() const
{
    const QModelIndex i = vstInquiries->currentIndex();
    return i.isValid() ? i.row() : -1;
}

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
    btnOpen->setEnabled(focused && bool(m_model.context().openInquiry));
}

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
        if (!number || number->trimmed().isEmpty())
            return;
        linked = m_model.linkInquiryNumber(*number);
    }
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
    if (row < 0 || row >= m_model.links().size())
        return;
    const BugContext &c = m_model.context();
    if (c.prompter && !c.prompter->confirm(messageCaption(), unlinkQuestion(m_model.links()[row].inqNo)))
        return;
    m_model.unlink(row);
    Refresh();
    Q_EMIT linksChanged();
}

void TBugInquiriesForm::btnOpenClick()
{
    const int row = currentRow();
    if (row < 0 || row >= m_model.links().size() || !m_model.context().openInquiry)
        return;
    m_model.context().openInquiry(m_model.links()[row].inqNo);
}

TfrmBugDetails::TfrmBugDetails(BugDetailsModel &model, inquiry::NoteAsker asker, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("TfrmBugDetails"));
    setWindowTitle(model.caption());
    const BugRow &bug = model.bug();
    auto *head = new QFormLayout;
    lblBugName = new QLabel(model.bugName());
    lblBugName->setObjectName(QStringLiteral("lblBugName"));
    lblDescription = new QLabel(bug.value(QStringLiteral("DESCR")).toString());
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    head->addRow(QStringLiteral("Issue #:"), lblBugName);
    head->addRow(QStringLiteral("Description:"), lblDescription);
    head->addRow(QStringLiteral("Type:"), new QLabel(issueTypeName(bug.value(QStringLiteral("ISSUETYPE")).toInt())));
    head->addRow(QStringLiteral("Status:"), new QLabel(bug.value(QStringLiteral("STATUS")).toString()));
    head->addRow(QStringLiteral("Owner:"), new QLabel(bug.value(QStringLiteral("OWNER")).toString()));
    head->addRow(QStringLiteral("Logged By:"), new QLabel(bug.value(QStringLiteral("LOGBY")).toString()));
    head->addRow(QStringLiteral("Fixed By:"), new QLabel(bug.value(QStringLiteral("FIXEDBY")).toString()));
    lblReadOnly = new QLabel(model.readOnlyReason());
    lblReadOnly->setObjectName(QStringLiteral("lblReadOnly"));
    lblReadOnly->setVisible(model.readOnly());
    lblReadOnly->setStyleSheet(QStringLiteral("color: #a00000"));

    pgTabs = new QTabWidget;
    pgTabs->setObjectName(QStringLiteral("pgTabs"));
    int i = 0;
    for (const NoteField &f : noteFields()) {
        m_notes[i] = new TTabNoteFieldForm(model, QLatin1String(f.column), QLatin1String(f.caption), asker);
        pgTabs->addTab(m_notes[i], QLatin1String(f.caption));
        ++i;
    }
    m_inquiries = new TBugInquiriesForm(model);
    pgTabs->addTab(m_inquiries, QString());
    connect(m_inquiries, &TBugInquiriesForm::linksChanged, this, &TfrmBugDetails::updateInquiriesCaption);
    updateInquiriesCaption();

    btnOK = new QPushButton(QStringLiteral("&OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(!model.readOnly());
    btnCancel = new QPushButton(model.readOnly() ? QStringLiteral("&Close") : QStringLiteral("&Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(lblReadOnly);
    layout->addWidget(pgTabs, 1);
    layout->addLayout(buttons);
    resize(760, 560);
}

void TfrmBugDetails::updateInquiriesCaption()
{
    pgTabs->setTabText(pgTabs->indexOf(m_inquiries), QStringLiteral("Linked Inquiries (%1)").arg(m_model.links().size()));
}

void TfrmBugDetails::done(int result)
{
    if (result == QDialog::Accepted) {
        auto saved = m_model.save();
        if (!saved) {
            showError(m_model.context(), this, saved.failure().message);
            return;
        }
    }
    QDialog::done(result);
}

} // namespace kv::bugs
