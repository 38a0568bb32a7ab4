/*
 * Provides the time-log tab page, the dialog that asks for an audit reason, and the wiring that
 * connects the time-log models to real windows. The tab page inherits its model: clicks call
 * inherited methods, and fill() then adjusts the columns and reselects a row. When a model needs
 * an answer from the user it calls a function in TimeLogServices; clientTimeLogServices() fills
 * those functions with code that runs a modal window and translates its result.
 * registerTimeLogTabs() hands the registry factories that build the pages with such services.
 */
#include "timelogtabpage.h"

#include "billingtabpage.h"

#include <dialogswidgets/billinginfo.h>
#include <dialogswidgets/billingprompt.h>
#include <maindata/globaldata.h>
#include <window/tablayout.h>

#include <picklist/widgets/orvlistedit.h>

#include <prompter/prompter.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::timelog {

// --- TfrmTimeLogAuditReason

TfrmTimeLogAuditReason::TfrmTimeLogAuditReason(AuditReasonModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_store(model.services().mainData->Connection()),
      ORVledReason(new picklist::TorvListEdit(m_store, *model.services().prompter, this))
{
    setObjectName(QStringLiteral("frmTimeLogAuditReason"));
    setWindowTitle(m_model.Caption());
    setMinimumWidth(360);
    ORVledReason->setObjectName(QStringLiteral("ORVledReason"));
    ORVledReason->setListTable(QStringLiteral("TIMELOGAUDIT"));
    ORVledReason->setListField(QStringLiteral("REASON"));
    // The current user's rights decide whether entries of the reason list may be added, edited or
    // removed from within this edit.
    const auto rights = model.services().mainData->ListEditRightsOfCurrentUser();
    ORVledReason->SetPermissions(picklist::permissionFlags({rights.add, rights.edit, rights.remove}));
    ORVledReason->setText(m_model.Reason());
    auto *label = new QLabel(QStringLiteral("&Reason:"), this);
    label->setBuddy(ORVledReason);
    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TfrmTimeLogAuditReason::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(ORVledReason);
    layout->addLayout(buttons);
    ORVledReason->setFocus();
}

TfrmTimeLogAuditReason::~TfrmTimeLogAuditReason() = default;

// The dialog closes only if the model takes the trimmed text. Otherwise it stays open with the
// text unchanged and the focus back in the edit.
void TfrmTimeLogAuditReason::accept()
{
    if (m_model.Accept(ORVledReason->text().trimmed()))
        QDialog::accept();
    else
        ORVledReason->setFocus();
}

// --- TInqTab_Timelogs

TInqTab_Timelogs::TInqTab_Timelogs(TimeLogServices services, QWidget *parent)
    : QWidget(parent), TimeLogTabModel(services), m_prompter(services.dialog.prompter)
{
    setObjectName(QStringLiteral("InqTab_Timelogs"));
    auto *root = new QVBoxLayout(this);
    vstTimeLogs = new QTableView(this);
    vstTimeLogs->setObjectName(QStringLiteral("vstTimeLogs"));
    vstTimeLogs->setModel(Rows());
    vstTimeLogs->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstTimeLogs->setSelectionMode(QAbstractItemView::SingleSelection);
    vstTimeLogs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstTimeLogs->verticalHeader()->hide();
    vstTimeLogs->horizontalHeader()->setSectionsMovable(true);
    vstTimeLogs->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 means no arrow, so the grid does not claim a sort order before a title has been
    // clicked.
    vstTimeLogs->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    vstTimeLogs->horizontalHeader()->setStretchLastSection(true);
    // These are logical column numbers, which stay the same when the user drags the movable
    // sections to other places.
    for (int c = 0; c < ColumnCount; ++c)
        vstTimeLogs->setColumnHidden(c, ColumnHidden(c));
    root->addWidget(vstTimeLogs, 1);
    auto *buttons = new QHBoxLayout;
    btnDeleteTime = new QPushButton(QStringLiteral("Delete"), this);
    btnDeleteTime->setObjectName(QStringLiteral("btnDeleteTime"));
    ckShowSystemEvents = new QCheckBox(QStringLiteral("Show System Events"), this);
    ckShowSystemEvents->setObjectName(QStringLiteral("ckShowSystemEvents"));
    // Set before toggled is connected, so the initial state does not run the handler that changes
    // the model.
    ckShowSystemEvents->setChecked(ShowSystemEvents());
    btnNewTime = new QPushButton(QStringLiteral("&New"), this);
    btnNewTime->setObjectName(QStringLiteral("btnNewTime"));
    btnEditTime = new QPushButton(QStringLiteral("Properti&es"), this);
    btnEditTime->setObjectName(QStringLiteral("btnEditTime"));
    buttons->addWidget(btnDeleteTime);
    buttons->addWidget(ckShowSystemEvents);
    buttons->addStretch(1);
    buttons->addWidget(btnNewTime);
    buttons->addWidget(btnEditTime);
    root->addLayout(buttons);
    connect(btnNewTime, &QPushButton::clicked, this, &TInqTab_Timelogs::btnNewTimeClick);
    connect(btnEditTime, &QPushButton::clicked, this, &TInqTab_Timelogs::btnEditTimeClick);
    connect(btnDeleteTime, &QPushButton::clicked, this, &TInqTab_Timelogs::btnDeleteTimeClick);
    connect(ckShowSystemEvents, &QCheckBox::toggled, this, [this](bool on) {
        SetShowSystemEvents(on);
        fill();
    });
    connect(vstTimeLogs, &QTableView::doubleClicked, this, [this] { btnEditTimeClick(); });
    // Sorting moves rows, so the focused log itself is remembered, not its row number. If it was
    // in row 2 and sorts to row 5, RowOf() finds 5 and fill() selects it there.
    connect(vstTimeLogs->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        auto current = TimeLogAt(currentRow());
        TitleClick(column);
        if (SortColumn() >= 0)
            vstTimeLogs->horizontalHeader()->setSortIndicator(SortColumn(), SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
        fill(RowOf(current));
    });
    fill();
}

// Only reports exceptions and does not refresh the grid; the callers do that, because each one
// knows which row should be selected afterwards.
void TInqTab_Timelogs::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

// Selects a row only if it exists: with three rows, 0 to 2 are accepted, while -1 or 3 leaves the
// selection as it is. Callers can therefore pass on a lookup result unchecked.
void TInqTab_Timelogs::fill(int current)
{
    if (!vstTimeLogs)
        return;
    vstTimeLogs->resizeColumnsToContents();
    if (current >= 0 && current < RowCount())
        vstTimeLogs->selectRow(current);
}

void TInqTab_Timelogs::SetTimeLogs(const inquiry::RecordList &list)
{
    TimeLogTabModel::SetTimeLogs(list);
    fill();
}

void TInqTab_Timelogs::SetContract(const std::shared_ptr<cmlinks::IContract> &contract)
{
    TimeLogTabModel::SetContract(contract);
    fill();
}

void TInqTab_Timelogs::Refresh()
{
    TimeLogTabModel::Refresh();
    fill();
}

// New() returns the row to select. If it throws, fill() is not reached and the grid keeps its
// selection.
void TInqTab_Timelogs::btnNewTimeClick()
{
    run([this] { fill(New()); });
}

// The log is fetched before the command, since editing may change its position. fill() stands
// outside run(), so the row is looked up and selected again even after an error.
void TInqTab_Timelogs::btnEditTimeClick()
{
    const int row = currentRow();
    auto log = TimeLogAt(row);
    run([this, row] { Properties(row); });
    fill(RowOf(log));
}

// The grid is refreshed after a failed delete too, because run() swallows the exception once it is
// shown.
void TInqTab_Timelogs::btnDeleteTimeClick()
{
    const int row = currentRow();
    run([this, row] { Delete(row); });
    fill();
}

int TInqTab_Timelogs::currentRow() const
{
    const QModelIndex current = vstTimeLogs->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// --- wiring

TimeLogServices clientTimeLogServices(const inquiry::DialogServices &dialog, QWidget *parent)
{
    // Chooses the parent at the time a window opens, not when the services are built, so a prompt
    // raised from a modal dialog sits on top of that dialog. The fallback pointer is kept as it
    // is, so that widget must outlive the returned services.
    auto over = [parent]() -> QWidget * {
        return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent;
    };
    TimeLogServices s;
    s.dialog = dialog;
    // The dialog services are captured by value, so this function stays usable after the caller's
    // object is gone.
    s.billingPrompt = [dialog, over](const std::shared_ptr<data::ITIMELOG> &log) {
        inquiry::Tfrm_BillingPrompt window(dialog, over());
        window.SetTimeLog(log);
        // Besides Accepted, the window has a result code of its own for "no time entry", which
        // becomes Abort. Everything else, including closing the window, counts as Cancel.
        switch (window.exec()) {
        case QDialog::Accepted: return inquiry::EntryResult::Ok;
        case inquiry::Tfrm_BillingPrompt::NoTimeEntry: return inquiry::EntryResult::Abort;
        default: return inquiry::EntryResult::Cancel;
        }
    };
    s.billingInfo = [dialog, over](const std::shared_ptr<data::IINQUIRY> &inquiry, const std::shared_ptr<cmlinks::IContract> &contract,
                                   const std::shared_ptr<data::ITIMELOG> &log, inquiry::IFieldMappingProvider &provider, bool readOnly) {
        inquiry::Tfrm_BillingInfo window(dialog, over());
        window.SetInquiry(inquiry);
        window.SetContract(contract);
        window.SetTimeLog(log);
        window.SetReadOnly(readOnly);
        // The provider is only borrowed. That is enough here, because the window is destroyed
        // before this function returns to the caller who owns it.
        window.SetFieldMappingProvider(&provider);
        switch (window.exec()) {
        case QDialog::Accepted: return inquiry::EntryResult::Ok;
        case inquiry::Tfrm_BillingInfo::NoTimeEntry: return inquiry::EntryResult::Abort;
        default: return inquiry::EntryResult::Cancel;
        }
    };
    s.reason = [over](AuditReasonModel &model) {
        TfrmTimeLogAuditReason window(model, over());
        return window.exec() == QDialog::Accepted;
    };
    // Display only: the window is set read-only, both buttons that would give a result are hidden,
    // and the result of exec() is dropped.
    s.viewEntry = [dialog, over](const std::shared_ptr<data::IINQUIRY> &inquiry, const std::shared_ptr<data::ITIMELOG> &log) {
        inquiry::Tfrm_BillingInfo window(dialog, over());
        window.SetReadOnly(true);
        window.SetInquiry(inquiry);
        window.SetTimeLog(log);
        window.btnNoTimeEntry()->hide();
        window.btnOk()->hide();
        window.exec();
    };
    // TBillingUnitsDlg writes units, rate and other fields into the model while it is open, so
    // false means the entry was not confirmed, not that the model is unchanged.
    s.material = [over](MaterialEntryModel &model) {
        TBillingUnitsDlg window(model, over());
        return window.exec() == QDialog::Accepted;
    };
    return s;
}

// Each factory keeps its own copy of the services function and calls it for every page it builds,
// so pages do not share one TimeLogServices object. The new page has no parent widget and belongs
// to the returned unique_ptr.
void registerTimeLogTabs(inquiry::TabPageRegistry &registry, std::function<TimeLogServices()> services)
{
    registry.add(QStringLiteral("timelog"), [services](const inquiry::TabItem &) -> std::unique_ptr<inquiry::ITabPage> {
        return std::make_unique<TInqTab_Timelogs>(services());
    });
    registry.add(QStringLiteral("billing"), [services](const inquiry::TabItem &) -> std::unique_ptr<inquiry::ITabPage> {
        return std::make_unique<TInqTab_Billing>(services());
    });
}

} // namespace kv::timelog
