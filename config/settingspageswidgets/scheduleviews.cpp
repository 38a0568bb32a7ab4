/*
 * Builds the views of two scheduler pages that the general form view does not cover: the week plan
 * and the holidays. The plan is a grid whose cells are painted from the model's roles, and a
 * context menu applies a command to the selected cells through the page. The holidays view sets a
 * calendar beside the page's rows; the chosen date goes to the page, and each change of the page
 * redraws the bold days, the date and the buttons.
 */
#include "settingsviews.h"

#include <settingspages/schedulerpages.h>
#include <settingspages/scheduleplanmodel.h>
#include <settingspages/settingsroles.h>
#include <config/widgets/pageviews.h>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTextCharFormat>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::config {

namespace {

// Paints a plan cell: a square inset by 2 pixels, outlined black, filled by
// its letter, with the publisher's mark when the hour publishes.
class PlanDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Green is the starting brush, so it also paints a cell whose letter is empty or unknown, not
    // just "Y".
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The whole cell is filled first because the patterned brushes for "N" and "E" leave gaps.
        // The selection colour therefore shows in the 2-pixel border and between the pattern's
        // lines.
        p->fillRect(option.rect, option.state & QStyle::State_Selected ? option.palette.highlight() : QBrush(Qt::white));
        const QRect square = option.rect.adjusted(2, 2, -2, -2);
        const QString plan = index.data(PlanLetterRole).toString();
        // front() must not be called on an empty string, hence the null character for a cell
        // without a letter.
        const QChar letter = plan.isEmpty() ? QChar() : plan.front();
        QBrush brush(QColor(128, 255, 128));
        if (letter == QLatin1Char('N'))
            brush = QBrush(Qt::red, Qt::FDiagPattern);
        else if (letter == QLatin1Char('E'))
            brush = QBrush(Qt::darkCyan, Qt::DiagCrossPattern);
        else if (letter == QLatin1Char('X'))
            brush = QBrush(Qt::yellow);
        p->fillRect(square, brush);
        p->setPen(Qt::black);
        p->drawRect(square);
        if (index.data(PlanPublishesRole).toBool()) {
            // The mark has a fixed place and size, covering pixels 7 to 14 from the cell's top
            // left corner, whatever the size of the cell.
            const QRect mark(option.rect.left() + 7, option.rect.top() + 7, 8, 8);
            p->fillRect(mark, QColor(30, 60, 160));
        }
    }
};

// Makes the part both views share, a root widget named after the page class with the page header
// on top. The layout comes back through the reference so that the caller can add its content below
// the header.
QWidget *frame(WizardPage &page, QWidget *parent, QVBoxLayout *&layout)
{
    auto *root = new QWidget(parent);
    root->setObjectName(page.className());
    layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createPageHeader(page.title(), root));
    return root;
}

} // namespace

QWidget *createScheduleGridView(TScheduleAdvancedForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *root = frame(page, parent, layout);
    auto *grid = new QTableView(root);
    grid->setObjectName(QStringLiteral("sgSchedule"));
    grid->setModel(new SchedulePlanModel(page, grid));
    grid->horizontalHeader()->setMinimumSectionSize(18);
    grid->horizontalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setItemDelegate(new PlanDelegate(grid));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(grid, 1);
    // These colours repeat those of PlanDelegate::paint by hand, so change both together: #80FF80
    // is its (128, 255, 128) and #1e3ca0 its (30, 60, 160).
    const char *legend[][2] = {{"#80FF80", "Run full schedule (E-Mail inbound/outbound & Escalation)"},
                               {"red", "Stop full schedule"},
                               {"teal", "Schedule E-mail Only"},
                               {"yellow", "Schedule Escalation Only"},
                               {"#1e3ca0", "Run Inquiry Status Pub."}};
    auto *legendBox = new QHBoxLayout;
    for (const auto &l : legend) {
        // The legend text is escaped because it is shown as HTML and the first entry contains an
        // ampersand.
        auto *label = new QLabel(QStringLiteral("<span style='background:%1'>&nbsp;&nbsp;&nbsp;</span> %2")
                                     .arg(QString::fromLatin1(l[0]), QString::fromLatin1(l[1]).toHtmlEscaped()),
                                 root);
        label->setWordWrap(true);
        legendBox->addWidget(label);
    }
    layout->addLayout(legendBox);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid, [&page, grid](const QPoint &at) {
        // A selection made with Ctrl can consist of several rectangles. Each is applied by itself:
        // rows 1 to 5 with columns 8 to 17 give one call with 1, 5, 8, 17, which is Monday to
        // Friday since Sunday is row 0.
        const QItemSelection ranges = grid->selectionModel()->selection();
        if (ranges.isEmpty())
            return;
        QMenu menu(grid);
        const QStringList commands = TScheduleAdvancedForm::commands();
        // The position in the list travels as the action's data and is cast to Command below, so
        // commands() must keep the order of the enum.
        for (int i = 0; i < commands.size(); ++i)
            menu.addAction(commands.at(i))->setData(i);
        // The requested point is in the viewport's coordinates, not those of the grid with its
        // headers. Closing the menu without a choice returns null.
        QAction *chosen = menu.exec(grid->viewport()->mapToGlobal(at));
        if (!chosen)
            return;
        for (const auto &r : ranges)
            page.apply(TScheduleAdvancedForm::Command(chosen->data().toInt()), r.top(), r.bottom(), r.left(), r.right());
    });
    return root;
}

QWidget *createHolidaysView(TScheduleHolidaysForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *root = frame(page, parent, layout);
    auto *body = new QHBoxLayout;
    auto *calendar = new QCalendarWidget(root);
    calendar->setObjectName(QStringLiteral("calHolidays"));
    // Set before the signal is connected, so opening the view does not count as the user choosing
    // a date.
    calendar->setSelectedDate(page.date());
    body->addWidget(calendar, 1);
    // The list follows the page through its own connections, so refresh below deals only with the
    // calendar and the buttons.
    QTreeView *list = createRowsView(page, root);
    list->setObjectName(QStringLiteral("lvHolidays"));
    list->setColumnWidth(0, 150);
    body->addWidget(list, 1);
    layout->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    QList<QPushButton *> actionButtons;
    for (const FormAction &a : page.actions()) {
        auto *b = new QPushButton(a.caption, root);
        b->setObjectName(a.name);
        buttons->addWidget(b);
        actionButtons << b;
        const QString name = a.name;
        QObject::connect(b, &QPushButton::clicked, &page, [&page, name] { page.trigger(name); });
    }
    layout->addLayout(buttons);
    auto refresh = [&page, calendar, actionButtons] {
        // Selecting the page's date below would otherwise be reported back to the page through
        // setDate.
        QSignalBlocker blockCalendar(calendar);
        // A null date clears the formats of all dates, so that a day removed from the rows loses
        // its bold type before the remaining ones are marked again.
        calendar->setDateTextFormat(QDate(), QTextCharFormat());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        for (const ListPage::Row &r : page.rows())
            calendar->setDateTextFormat(TScheduleHolidaysForm::fromDayNumber(int(r.id)), bold);
        calendar->setSelectedDate(page.date());
        for (QPushButton *b : actionButtons)
            b->setEnabled(page.isEnabled(b->objectName()));
    };
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, &page, [&page, calendar] { page.setDate(calendar->selectedDate()); });
    QObject::connect(&page, &WizardPage::changed, root, refresh);
    refresh();
    return root;
}

} // namespace kv::config
