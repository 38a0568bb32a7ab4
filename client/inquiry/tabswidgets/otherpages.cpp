/*
 * Builds the widgets of the history, customer status, field view and contract pages on top of
 * their models. Each PageWidget() returns the widget it made earlier or builds one from the
 * model's present state. Typing and clicks go to the model through lambdas that capture the page,
 * with the page widget as connection context so that they end with it. The destructors delete the
 * widget while the model base, which those lambdas and the history grid use, still exists.
 */
#include "tabpagewidgets.h"

#include <tabs/tabroles.h>

#include <rules/reporterrors.h>

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::inquiry {

// ---------------------------------------------------------------- history

TInqTab_History::~TInqTab_History() { delete m_widget; }

QWidget *TInqTab_History::PageWidget()
{
    if (m_widget)
        return m_widget;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("InqTab_History"));
    m_widget = w;
    auto *root = new QVBoxLayout(w);
    auto *grid = new QTableView(w);
    grid->setObjectName(QStringLiteral("lvHistory"));
    // Must come before the connections below: setModel() creates the selection model they attach
    // to.
    grid->setModel(&Table());
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    root->addWidget(grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *refresh = new QPushButton(QStringLiteral("&Refresh"), w);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    auto *properties = new QPushButton(QStringLiteral("&Properties"), w);
    properties->setObjectName(QStringLiteral("btnProperties"));
    buttons->addWidget(refresh);
    buttons->addWidget(properties);
    root->addLayout(buttons);
    // Row -1 stands for no focused row and is passed on as such to PropertiesEnabled() and
    // Properties().
    auto focused = [grid] { return grid->selectionModel()->currentIndex().isValid() ? grid->selectionModel()->currentIndex().row() : -1; };
    auto update = [this, properties, focused] { properties->setEnabled(PropertiesEnabled(focused())); };
    QObject::connect(refresh, &QPushButton::clicked, w, [this] { RunReportingErrors(Services().dialog().prompter, [this] { Refresh(); }); });
    QObject::connect(properties, &QPushButton::clicked, w, [this, focused] { Properties(focused()); });
    QObject::connect(grid, &QTableView::doubleClicked, w, [this](const QModelIndex &index) { Properties(index.row()); });
    // The view's own sorting is left off; the model gets the number of the clicked column and
    // decides what to do with it.
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, w, [this](int column) { Table().headerClicked(column); });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, w, update);
    // A model reset clears the current row without a currentChanged signal, so the button would
    // otherwise keep the state of a row that is gone.
    QObject::connect(&Table(), &QAbstractItemModel::modelReset, w, update);
    // Sets the button's first state, as no signal has arrived yet.
    update();
    return w;
}

// ---------------------------------------------------------------- customer status

TInqTab_InqStatus::~TInqTab_InqStatus() { delete m_widget; }

// fields[0] is the memo with its note button, and fields[1] to fields[6] are the single-line
// edits. The same index selects prompt, text and visibility.
QWidget *TInqTab_InqStatus::PageWidget()
{
    if (m_widget)
        return m_widget;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("InqTab_InqStatus"));
    m_widget = w;
    auto *root = new QHBoxLayout(w);
    auto *left = new QVBoxLayout;
    auto *memoHead = new QHBoxLayout;
    auto *memoLabel = new QLabel(fields[0].prompt, w);
    memoHead->addWidget(memoLabel);
    memoHead->addStretch();
    auto *addNote = new QPushButton(QStringLiteral("Add No&te"), w);
    addNote->setObjectName(QStringLiteral("btnAddNote"));
    memoHead->addWidget(addNote);
    left->addLayout(memoHead);
    auto *memo = new QPlainTextEdit(fields[0].text, w);
    memo->setObjectName(QStringLiteral("memUserMemo"));
    // The memo takes no typing; its text changes through AddNote(), after which it is read again
    // from fields[0].
    memo->setReadOnly(true);
    left->addWidget(memo, 1);
    // The prompt, the button and the memo belong to one field and are shown or hidden together.
    for (QWidget *c : std::initializer_list<QWidget *>{memoLabel, addNote, memo})
        c->setVisible(Visible(0));
    root->addLayout(left, 1);
    auto *form = new QFormLayout;
    for (int i = 1; i <= 6; ++i) {
        auto *edit = new QLineEdit(fields[i].text, w);
        edit->setObjectName(QStringLiteral("edtUserChar%1").arg(i));
        edit->setMaxLength(30);
        auto *label = new QLabel(fields[i].prompt, w);
        form->addRow(label, edit);
        label->setVisible(Visible(i));
        edit->setVisible(Visible(i));
        // The loop index is captured by value, so each edit writes to its own field. textEdited
        // reports typing but not text set by code.
        QObject::connect(edit, &QLineEdit::textEdited, w, [this, i](const QString &text) { fields[i].text = text; });
    }
    root->addLayout(form, 1);
    QObject::connect(addNote, &QPushButton::clicked, w, [this, memo] {
        if (AddNote())
            memo->setPlainText(fields[0].text);
    });
    return w;
}

// ---------------------------------------------------------------- field view

TInqTab_SystemView::~TInqTab_SystemView() { delete m_widget; }

// Positions count from 1 to 14 and go to Edit() in that form, while Slots() is indexed from 0. A
// hidden slot still gets its widgets, so object names and grid cells stay the same whatever is
// visible.
QWidget *TInqTab_SystemView::PageWidget()
{
    if (m_widget)
        return m_widget;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("InqTab_SystemView"));
    m_widget = w;
    auto *grid = new QGridLayout(w);
    for (int position = 1; position <= 14; ++position) {
        const Slot &s = Slots()[position - 1];
        auto *label = new QLabel(s.caption, w);
        label->setObjectName(QStringLiteral("Label%1").arg(position));
        auto *edit = new QLineEdit(s.text, w);
        edit->setObjectName(QStringLiteral("Edit%1").arg(position));
        edit->setReadOnly(!s.editable);
        // A field that cannot be edited is painted in the button colour; the role takes effect
        // together with the background fill set next.
        if (!s.editable)
            edit->setBackgroundRole(QPalette::Button);
        edit->setAutoFillBackground(!s.editable);
        label->setVisible(s.visible);
        edit->setVisible(s.visible);
        // Positions 1 to 7 fill the left half and 8 to 14 the right, each using a label column and
        // an edit column. Position 9 gives row 1 and column 2, with its edit in column 3.
        const int row = (position - 1) % 7, column = position <= 7 ? 0 : 2;
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        QObject::connect(edit, &QLineEdit::textEdited, w, [this, position](const QString &text) {
            RunReportingErrors(Services().dialog().prompter, [this, position, &text] { Edit(position, text); });
        });
    }
    // Row 7 is empty and takes the spare height, which keeps the seven field rows together at the
    // top.
    grid->setRowStretch(7, 1);
    return w;
}

// ---------------------------------------------------------------- contract

TInqTab_Contract::~TInqTab_Contract() { delete m_widget; }

// The page is display only: its texts are copied from the model when the widget is built, and no
// connection updates them later.
QWidget *TInqTab_Contract::PageWidget()
{
    if (m_widget)
        return m_widget;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("InqTab_Contract"));
    m_widget = w;
    auto *root = new QVBoxLayout(w);
    auto *title = new QLabel(name, w);
    title->setObjectName(QStringLiteral("rzlblContractName"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    root->addWidget(title);
    auto *form = new QFormLayout;
    auto edit = [w](const QString &text, const char *objectName) {
        auto *e = new QLineEdit(text, w);
        e->setObjectName(QLatin1String(objectName));
        e->setReadOnly(true);
        return e;
    };
    form->addRow(QStringLiteral("Start Date"), edit(startDate, "edtStartDate"));
    form->addRow(QStringLiteral("End Date"), edit(endDate, "edtEndDate"));
    form->addRow(QStringLiteral("Date last updated"), edit(lastUpdated, "edtLastUpdated"));
    // `text` refers to the model's own strings; the array is used up within this method, so the
    // references do not outlive them.
    struct Count {
        const char *label, *labelName, *editName;
        const QString &text;
    } counts[] = {{"Purchased", "lblContPurchased", "edtPurchased", purchased},
                  {"Used", "lblAmountUsed", "edtUsed", used},
                  {"Balance", "lblContBalance", "edtBalance", balance}};
    for (const Count &c : counts) {
        // With the unit "Hours" the label reads "Used (Hours)"; without a unit it is just "Used".
        auto *label = new QLabel(QLatin1String(c.label) + (unitName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unitName)), w);
        label->setObjectName(QLatin1String(c.labelName));
        auto *e = edit(c.text, c.editName);
        form->addRow(label, e);
        label->setVisible(countsVisible);
        e->setVisible(countsVisible);
    }
    root->addLayout(form);
    root->addStretch();
    return w;
}

} // namespace kv::inquiry
