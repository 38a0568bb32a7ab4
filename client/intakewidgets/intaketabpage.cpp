/*
 * Shows an inquiry's filled-in intake forms in a grid and lets the user add, open and delete them.
 * TInqTab_Intake is both widget and model: its button slots call New(), Properties() or Delete()
 * of the IntakeTabModel base, the last two with the selected row, and go through run(), which
 * turns exceptions into an error message. The base gets its windows as callbacks, which
 * clientTabWindows() builds: one shows the form chooser, the other two the fill-in editor for a
 * new or a stored form.
 */
#include "intaketabpage.h"

#include "intakeformeditor.h"

#include <prompter/prompter.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::intake {

namespace {
// The Alert column: a warning image when key questions are unanswered.
class AlertDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The normal cell is painted first, so its background does not cover the icon.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() == 0 && index.data(AlertRole).toBool()) {
            const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            // Caps the icon at 16 pixels and keeps it inside low rows: a row 30 high gives min(28,
            // 16) = 16, one 14 high gives 12.
            const int side = qMin(option.rect.height() - 2, 16);
            icon.paint(painter, QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side));
        }
    }
};
} // namespace

TfrmNewIntakeForm::TfrmNewIntakeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmNewIntakeForm"));
    setWindowTitle(QStringLiteral("Select an Intake Form"));
    auto *layout = new QVBoxLayout(this);
    m_model = new IntakeFormChooserModel(this);
    // Loaded before the grid is set up, so the columns can be sized to their contents and the
    // first row selected.
    m_model->Load();
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    layout->addWidget(m_grid);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            accept();
    });
    resize(560, 360);
}

int TfrmNewIntakeForm::chosenForm() const
{
    return m_model->keyAt(m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1);
}

TInqTab_Intake::TInqTab_Intake(IntakeServices services, IntakeTabWindows windows, QWidget *parent)
    : QWidget(parent), IntakeTabModel(services, std::move(windows)), m_prompter(services.prompter)
{
    setObjectName(QStringLiteral("TInqTab_Intake"));
    auto *layout = new QVBoxLayout(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("lvIntake"));
    m_view->setModel(&IntakeTabModel::grid());
    m_view->setItemDelegate(new AlertDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Widths can be set only once the model has given the header its columns. The last one is just
    // a starting value, as the last section stretches.
    const int widths[] = {37, 138, 98, 70, 94, 70, 80};
    for (int c = 0; c < 7; ++c)
        m_view->setColumnWidth(c, widths[c]);
    layout->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    btnNew = new QPushButton(QStringLiteral("&New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnProperties = new QPushButton(QStringLiteral("&Properties"), this);
    btnProperties->setObjectName(QStringLiteral("btnProperties"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    buttons->addWidget(btnNew);
    buttons->addWidget(btnProperties);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnNew, &QPushButton::clicked, this, &TInqTab_Intake::btnNewClick);
    connect(btnProperties, &QPushButton::clicked, this, &TInqTab_Intake::btnPropertiesClick);
    connect(btnDelete, &QPushButton::clicked, this, &TInqTab_Intake::btnDeleteClick);
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &) { btnPropertiesClick(); });
}

// -1 stands for no current row and is passed on as it is to Properties() and Delete().
int TInqTab_Intake::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Qt does not support exceptions leaving a slot, so the button slots do their work through here.
// Only types derived from std::exception are caught, and what() is read as UTF-8.
void TInqTab_Intake::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_prompter->error(intakeCaption(), QString::fromUtf8(e.what()));
    }
}

void TInqTab_Intake::btnNewClick()
{
    run([this] {
        // Takes the new form to be in the last row: with 4 rows after New(), row 3 is selected.
        if (New())
            m_view->selectRow(RowCount() - 1);
    });
}

void TInqTab_Intake::btnPropertiesClick()
{
    run([this] {
        // Read before the call, so the same row number can be selected again afterwards.
        const int row = currentRow();
        if (Properties(row))
            m_view->selectRow(row);
    });
}

void TInqTab_Intake::btnDeleteClick()
{
    run([this] { Delete(currentRow()); });
}

IntakeTabWindows clientTabWindows(const IntakeServices &services, QWidget *parent)
{
    IntakeTabWindows w;
    // Worked out at each call, so a window opened from a modal dialog gets that dialog as its
    // parent; `parent` serves only when none is up.
    auto over = [parent] { return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent; };
    w.chooseForm = [services, over]() -> int {
        std::unique_ptr<TfrmNewIntakeForm> chooser;
        {
            // The hourglass covers building the chooser, which loads the form list, and ends with
            // this block, before the user has to choose.
            IntakeHourglass hourglass(services);
            chooser = std::make_unique<TfrmNewIntakeForm>(over());
        }
        return chooser->exec() == QDialog::Accepted ? chooser->chosenForm() : 0;
    };
    w.fillNew = [services, over](int inquiryId, int formId, const QString &contactId) {
        TfrmIntakeFormEditor editor(services, over());
        editor.OpenNewForm(inquiryId, formId, contactId);
        return editor.exec() == QDialog::Accepted;
    };
    w.fillStored = [services, over](int inquiryId, int formId, int filledId, const QString &contactId) {
        TfrmIntakeFormEditor editor(services, over());
        editor.OpenFilledForm(inquiryId, formId, filledId, contactId);
        return editor.exec() == QDialog::Accepted;
    };
    return w;
}

} // namespace kv::intake
