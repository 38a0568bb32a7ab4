/*
 * Lists the intake forms and runs the commands on them, with a dialog for one form's properties.
 * The manager's model does the work and calls back when it needs the properties dialog or the
 * designer supplied by the caller. Commands start from the current row, but a form is found again
 * by its key, since its row can change. run() reports exceptions and then brings the buttons in
 * line with the selection.
 */
#include "intakemanagerform.h"

#include "intakequestionform.h"

#include <prompter/prompter.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::intake {

// Keeps a reference, so the model must outlive the dialog. Name, description and status are copied
// into the widgets here and go back in accept(), so Cancel leaves them as they were. The category
// picker is built on the model's own picker.
TfrmIntakeFormEdit::TfrmIntakeFormEdit(IntakeFormEditModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("TfrmIntakeFormEdit"));
    if (!model.caption.isEmpty())
        setWindowTitle(model.caption);
    auto *layout = new QVBoxLayout(this);
    auto *general = new QGroupBox(QStringLiteral("General Information"), this);
    auto *g = new QFormLayout(general);
    g->addRow(QStringLiteral("Created By:"), new QLabel(model.createdBy, general));
    g->addRow(QStringLiteral("Creation Date:"), new QLabel(model.createdOn, general));
    g->addRow(QStringLiteral("Last Modified By:"), new QLabel(model.modifiedBy, general));
    g->addRow(QStringLiteral("Last Modified Date:"), new QLabel(model.modifiedOn, general));
    layout->addWidget(general);
    auto *details = new QGroupBox(QStringLiteral("Details"), this);
    auto *d = new QFormLayout(details);
    edtName = new QLineEdit(model.name, details);
    edtName->setObjectName(QStringLiteral("edtName"));
    // Also cuts text that is already there: a name of 25 characters would show its first 20.
    edtName->setMaxLength(20);
    d->addRow(QStringLiteral("&Name:"), edtName);
    memDescription = new QPlainTextEdit(model.description, details);
    memDescription->setMaximumHeight(60);
    d->addRow(QStringLiteral("&Description"), memDescription);
    m_picker = new TFrame1(model.picker(), details);
    m_picker->setMinimumHeight(110);
    d->addRow(QStringLiteral("&Category/Product"), m_picker);
    cbxStatus = new QComboBox(details);
    cbxStatus->addItems({QStringLiteral("Active"), QStringLiteral("Inactive")});
    // The order of the two items matters, as accept() takes index 0 for active.
    cbxStatus->setCurrentIndex(model.active ? 0 : 1);
    d->addRow(QStringLiteral("&Status"), cbxStatus);
    layout->addWidget(details, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &TfrmIntakeFormEdit::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(420, 520);
}

// The model gets the values first and then decides. If it refuses, the dialog stays open with the
// cursor in the name field, and the model already holds what was typed.
void TfrmIntakeFormEdit::accept()
{
    m_model.name = edtName->text();
    m_model.description = memDescription->toPlainText();
    m_model.active = cbxStatus->currentIndex() == 0;
    if (!m_model.Accept()) {
        edtName->setFocus();
        return;
    }
    QDialog::accept();
}

TfrmIntakeFormManager::TfrmIntakeFormManager(IntakeServices services, IntakeFormManagerModel::Designer designer, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("TfrmIntakeFormManager"));
    setWindowTitle(QStringLiteral("Select Intake Form"));
    // The model asks for the properties dialog through this function and gets true when it was
    // closed with Ok.
    m_model = std::make_unique<IntakeFormManagerModel>(
        services,
        [this](IntakeFormEditModel &model) {
            TfrmIntakeFormEdit dialog(model, this);
            return dialog.exec() == QDialog::Accepted;
        },
        std::move(designer));
    auto *layout = new QVBoxLayout(this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("lvForms"));
    m_list->setModel(&m_model->list());
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setSectionsClickable(true);
    layout->addWidget(m_list, 1);

    auto *menu = new QMenu(this);
    // Puts each command in three places: the menu of the Forms button, the dialog for its
    // shortcuts, and the list for the context menu. The object name is what command() searches
    // for.
    auto add = [&](const QString &name, const QString &text, const QList<QKeySequence> &keys, void (TfrmIntakeFormManager::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, this, slot);
        menu->addAction(a);
        addAction(a);
        m_list->addAction(a);
        return a;
    };
    add(QStringLiteral("actNewForm"), QStringLiteral("&New Form"), {QKeySequence(Qt::CTRL | Qt::Key_N)}, &TfrmIntakeFormManager::actNewFormExecute);
    add(QStringLiteral("actEditProperties"), QStringLiteral("Edit Form &Properties"), {QKeySequence(Qt::CTRL | Qt::Key_P)},
        &TfrmIntakeFormManager::actEditPropertiesExecute);
    add(QStringLiteral("actCopyForm"), QStringLiteral("C&opy Form"), {QKeySequence(Qt::CTRL | Qt::Key_O)}, &TfrmIntakeFormManager::actCopyFormExecute);
    auto *del = add(QStringLiteral("actDeleteForm"), QStringLiteral("&Delete Form"), {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::Key_Delete)},
                    &TfrmIntakeFormManager::actDeleteFormExecute);
    del->setVisible(m_model->deleteOffered());
    add(QStringLiteral("actDesignForm"), QStringLiteral("&Design/Edit Form"), {QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::Key_Return)},
        &TfrmIntakeFormManager::actDesignFormExecute);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *buttons = new QHBoxLayout;
    auto *forms = new QPushButton(QStringLiteral("&Forms"), this);
    forms->setObjectName(QStringLiteral("btnForms"));
    forms->setMenu(menu);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    buttons->addWidget(forms);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTableView::doubleClicked, this, &TfrmIntakeFormManager::actDesignFormExecute);
    // Sorting moves the rows, so the selected form is remembered by key. If the form with key 42
    // goes from row 0 to row 3, row 3 is selected. 0 stands for no selection.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const int key = currentRow() >= 0 ? m_model->Row(currentRow()).key : 0;
        m_model->headerClick(column);
        select(key);
    });
    // Has to come after the actions are added: run() ends in showCommands(), which looks them up
    // by name and uses the results unchecked.
    run([this] { m_model->LoadForms(); });
    m_list->resizeColumnsToContents();
    if (m_model->RowCount() > 0)
        m_list->selectRow(0);
    // Connected after the first row is selected, hence the direct call that follows.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmIntakeFormManager::showCommands);
    showCommands();
    resize(560, 400);
}

QAction *TfrmIntakeFormManager::command(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Gives -1 when no row is current. Some commands pass that on to the model as it is.
int TfrmIntakeFormManager::currentRow() const
{
    const QModelIndex i = m_list->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// New Form is left alone, since it needs no row.
void TfrmIntakeFormManager::showCommands()
{
    const bool row = currentRow() >= 0;
    command(QStringLiteral("actEditProperties"))->setEnabled(row);
    command(QStringLiteral("actCopyForm"))->setEnabled(row);
    command(QStringLiteral("actDesignForm"))->setEnabled(row);
    // Where deletion is not offered, the action is disabled as well as hidden, so a selected row
    // does not enable it.
    command(QStringLiteral("actDeleteForm"))->setEnabled(row && m_model->deleteOffered());
}

// A key that is not in the list leaves the selection as it is.
void TfrmIntakeFormManager::select(int formId)
{
    const int row = m_model->rowOf(formId);
    if (row >= 0)
        m_list->selectRow(row);
    showCommands();
}

// The parameter hides the method command() inside this body. The refresh runs after a failure too,
// as the list may have changed before the exception.
void TfrmIntakeFormManager::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_services.prompter->error(intakeCaption(), QString::fromUtf8(e.what()));
    }
    showCommands();
}

void TfrmIntakeFormManager::actNewFormExecute()
{
    run([this] {
        // A key of 0 means no form was made, and the selection stays.
        if (const int key = m_model->NewForm())
            select(key);
        m_list->resizeColumnsToContents();
    });
}

void TfrmIntakeFormManager::actEditPropertiesExecute()
{
    run([this] { m_model->EditProperties(currentRow()); });
}

void TfrmIntakeFormManager::actCopyFormExecute()
{
    run([this] {
        // On success the selection moves from the original to the copy.
        if (const int key = m_model->CopyForm(currentRow()))
            select(key);
    });
}

void TfrmIntakeFormManager::actDeleteFormExecute()
{
    run([this] {
        const int row = currentRow();
        // Selects the form that moved into the gap, or the new last one. Of five forms, deleting
        // row 1 selects row 1 again, and deleting row 4 selects min(4, 3) = 3. An empty list gets
        // no selection.
        if (m_model->DeleteForm(row) && m_model->RowCount() > 0)
            m_list->selectRow(qMin(row, m_model->RowCount() - 1));
        m_list->resizeColumnsToContents();
    });
}

void TfrmIntakeFormManager::actDesignFormExecute()
{
    run([this] {
        const int row = currentRow();
        // Taken before the designer runs, because afterwards the same form may stand in another
        // row. Without a current row the key is 0.
        const int key = row >= 0 ? m_model->Row(row).key : 0;
        m_model->DesignForm(row);
        select(key);
    });
}

} // namespace kv::intake
