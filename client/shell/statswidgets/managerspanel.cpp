/*
 * Builds the statistics dialog and steers its loads: reload hands the dates of the two edits and
 * the checked mode to the model, then takes the legend's captions from it. Buttons, keys and date
 * changes all end in reload. m_loading mutes the date edits while code sets them and stays on from
 * construction until the first reload. Errors from loading or printing go to the prompter and
 * leave the window open.
 */
#include "managerspanel.h"

#include "statsbardelegate.h"
#include "statsreport.h"

#include <prompter/prompter.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::stats {

namespace {

QLabel *legendSquare(const QColor &colour, QWidget *parent)
{
    auto *square = new QLabel(parent);
    square->setFixedSize(12, 12);
    square->setStyleSheet(QStringLiteral("background:%1; border:1px solid black;").arg(colour.name()));
    return square;
}

} // namespace

// Only builds the window; the first rows come with a call to reload. The prompter is kept by
// reference and must outlive the dialog.
TfrmManagersPanel2::TfrmManagersPanel2(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter,
                                       std::function<QDateTime()> clock, FormatSettings formats, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_model(std::move(connection), std::move(clock), std::move(formats))
{
    setObjectName(QStringLiteral("frmManagersPanel2"));
    setWindowTitle(QStringLiteral("Today's Inquiry Statistics"));
    resize(640, 480);

    m_users = new QRadioButton(QStringLiteral("Users"), this);
    m_users->setObjectName(QStringLiteral("rbUsers"));
    m_departments = new QRadioButton(QStringLiteral("Departments"), this);
    m_departments->setObjectName(QStringLiteral("rbDepartments"));
    // Both radio buttons have the same parent, so Qt keeps just one checked and reload needs to
    // ask only m_departments.
    m_users->setChecked(true);
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("edFromDate"));
    m_from->setCalendarPopup(true);
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("edToDate"));
    m_to->setCalendarPopup(true);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("btnRefresh"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Show statistics for:"), this));
    top->addWidget(m_users);
    top->addWidget(m_departments);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("From"), this));
    top->addWidget(m_from);
    top->addWidget(new QLabel(QStringLiteral("To"), this));
    top->addWidget(m_to);
    top->addStretch(1);
    top->addWidget(m_refresh);

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("vstStats"));
    m_tree->setRootIsDecorated(false);
    // One row is measured for all, which holds because StatsBarDelegate gives every cell the same
    // height.
    m_tree->setUniformRowHeights(true);
    // The header gets its sections from the model, so the move, widths and resize mode below must
    // come after this.
    m_tree->setModel(&m_model);
    m_tree->setItemDelegate(new StatsBarDelegate(m_tree));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = m_tree->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(StatsModel::NameColumn, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    // The graph is shown last, after the three numbers.
    header->moveSection(StatsModel::GraphColumn, StatsModel::ColumnCount - 1);
    m_tree->setColumnWidth(StatsModel::NameColumn, 125);
    m_tree->setColumnWidth(StatsModel::GraphColumn, 200);
    for (int c : {StatsModel::OpenedColumn, StatsModel::StartedColumn, StatsModel::FinishedColumn})
        m_tree->setColumnWidth(c, 60);
    header->setSectionResizeMode(StatsModel::GraphColumn, QHeaderView::Stretch);
    // The header has already moved its own arrow when this runs. Setting it again from the model
    // puts it back after a click on the graph, which sorts nothing.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        m_model.headerClick(column);
        header->setSortIndicator(m_model.sortColumn(), m_model.sortOrder());
    });

    m_lblStarted = new QLabel(this);
    m_lblStarted->setObjectName(QStringLiteral("lblStarted"));
    m_lblFinished = new QLabel(this);
    m_lblFinished->setObjectName(QStringLiteral("lblFinished"));
    m_print = new QPushButton(QStringLiteral("&Print"), this);
    m_print->setObjectName(QStringLiteral("btnPrint"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setDefault(true);
    auto *legend = new QVBoxLayout;
    // The colours must match those in StatsBarDelegate::paint. The last two labels stay empty
    // until reload sets their captions.
    const std::pair<QColor, QLabel *> items[] = {
        {Qt::red, new QLabel(QStringLiteral("Currently Opened Inquries"), this)}, {Qt::green, m_lblStarted}, {Qt::yellow, m_lblFinished}};
    for (const auto &[colour, label] : items) {
        auto *line = new QHBoxLayout;
        line->addWidget(legendSquare(colour, this));
        line->addWidget(label, 1);
        legend->addLayout(line);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(legend, 1);
    bottom->addWidget(m_print, 0, Qt::AlignBottom);
    bottom->addWidget(m_close, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tree, 1);
    layout->addLayout(bottom);

    showDates();
    connect(m_refresh, &QPushButton::clicked, this, &TfrmManagersPanel2::reload);
    // setChecked does not send clicked, so choosing a mode in code starts no load; toggled would
    // also fire for the button being switched off.
    connect(m_users, &QRadioButton::clicked, this, &TfrmManagersPanel2::reload);
    connect(m_departments, &QRadioButton::clicked, this, &TfrmManagersPanel2::reload);
    connect(m_from, &QDateEdit::dateChanged, this, &TfrmManagersPanel2::datesChanged);
    connect(m_to, &QDateEdit::dateChanged, this, &TfrmManagersPanel2::datesChanged);
    connect(m_print, &QPushButton::clicked, this, &TfrmManagersPanel2::print);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    m_tree->installEventFilter(this);
}

void TfrmManagersPanel2::ShowManagerStatistics(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter, QWidget *parent,
                                               std::function<QDateTime()> clock, FormatSettings formats)
{
    TfrmManagersPanel2 window(std::move(connection), prompter, std::move(clock), std::move(formats), parent);
    window.m_users->setChecked(true);
    // Loads before the window is shown, so a database error is reported first and the window still
    // opens afterwards.
    window.reload();
    window.exec();
}

void TfrmManagersPanel2::showDates()
{
    // Without the flag, setting the first edit would call datesChanged with one new and one old
    // date. Say From becomes 10 while To is 5: the model holds 5 to 10, the From edit is set to 5,
    // and the nested call would read 5 and 5 and lose the 10. The old value is put back so that
    // the constructor's call leaves the flag set.
    const bool wasLoading = m_loading;
    m_loading = true;
    m_from->setDate(m_model.fromDate());
    m_to->setDate(m_model.toDate());
    m_loading = wasLoading;
}

void TfrmManagersPanel2::datesChanged()
{
    if (m_loading)
        return;
    m_model.setDates(m_from->date(), m_to->date()); // a From after the To swaps them
    // Shows a swapped pair in the edits, because reload reads the dates from them again.
    showDates();
    reload();
}

void TfrmManagersPanel2::reload()
{
    m_loading = false;
    // Attempts are counted, failed ones included.
    ++m_loads;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_model.setDates(m_from->date(), m_to->date());
        m_model.load(m_departments->isChecked() ? StatsMode::Departments : StatsMode::Users);
    } catch (const std::exception &e) {
        // Override cursors stack, so each path takes off the one set above, here before the
        // message appears. The captions keep their last text.
        QApplication::restoreOverrideCursor();
        m_prompter.error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return;
    }
    QApplication::restoreOverrideCursor();
    m_lblStarted->setText(m_model.startedCaption());
    m_lblFinished->setText(m_model.finishedCaption());
}

void TfrmManagersPanel2::print()
{
    // The pages are made from a copy of the rows, so a later reload does not change an open
    // preview.
    auto pages = PrepareStatsReport(m_model);
    if (!pages) {
        m_prompter.error(QStringLiteral("Error"), pages.error());
        return;
    }
    // As a child of this modal dialog the preview can be used while the dialog is open, and it is
    // freed on closing or with the dialog. Qt::Window makes it a window of its own instead of a
    // widget inside the dialog.
    auto *preview = new report::ReportPreviewWindow(m_prompter, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowFlag(Qt::Window);
    preview->setObjectName(QStringLiteral("ReportPreview"));
    preview->resize(900, 1000);
    preview->setReport(std::move(*pages), {QStringLiteral("Inquiry Statistics"), QStringLiteral("Inquiry Statistics"), {}});
    preview->show();
}

void TfrmManagersPanel2::keyPressEvent(QKeyEvent *event)
{
    // The bitwise test binds tighter than &&, so Ctrl+R also matches with Shift held, and F5 with
    // any modifier.
    if ((event->key() == Qt::Key_R && event->modifiers() & Qt::ControlModifier) || event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmManagersPanel2::eventFilter(QObject *watched, QEvent *event)
{
    // With the focus in the table its keys arrive there first. Returning true ends their way, so
    // keyPressEvent does not load a second time.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_R && key->modifiers() & Qt::ControlModifier) || key->key() == Qt::Key_F5) {
            reload();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv::stats
