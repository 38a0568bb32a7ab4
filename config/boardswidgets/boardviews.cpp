/*
 * Builds the widgets for the bulletin board pages and registers them with the main window by page
 * name. Each builder lays out its controls in a common frame, forwards user actions to the page,
 * and, where the content can change, refills the controls on the page's changed signal. The page
 * holds the state and the widgets mirror it, matching list items to page rows by position. Refills
 * block the widgets' signals so that they are not taken for user input. viewOf wraps the typed
 * builders into the uniform factory the registry takes.
 */
#include "boardviews.h"

#include "bbspostdialogs.h"

#include <config/boards/bbspages.h>
#include <config/boards/bbspostmaint.h>
#include <config/widgets/mainform.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::config {

namespace {

// Makes the part the builders share: a view named after the page's class, with a title header on
// top. The new layout is handed back through the reference so the caller can add its content below
// the header.
QWidget *frame(WizardPage &page, QWidget *parent, QVBoxLayout *&layout)
{
    auto *view = new QWidget(parent);
    view->setObjectName(page.className());
    layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = createPageHeader(page.title(), view);
    layout->addWidget(header);
    // The title can change with the page, for example when it includes a board name, so it is read
    // again on each change. The header is the connection's context, so the link ends when the
    // header is destroyed.
    QObject::connect(&page, &WizardPage::changed, header, [header, &page] {
        if (auto *label = qobject_cast<QLabel *>(header))
            label->setText(page.title());
    });
    return view;
}

// Adds one row to a menu grid, the button on the left and its explanation on the right, and
// returns the button for the caller to connect.
QPushButton *menuButton(QGridLayout *grid, int row, const QString &caption, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // The object name comes from the caption without its shortcut mark, so "&New" gives "btnNew".
    // Changing a caption therefore also changes the name under which the button is found.
    button->setObjectName(QStringLiteral("btn") + QString(caption).remove(QLatin1Char('&')));
    button->setMinimumSize(150, 40);
    // Carriage returns become line feeds, which a QLabel shows as line breaks.
    auto *label = new QLabel(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')), parent);
    label->setWordWrap(true);
    grid->addWidget(button, row, 0);
    grid->addWidget(label, row, 1);
    return button;
}

// Each button is wired straight to a page method, with the page as receiver. The texts are fixed,
// so nothing but the header needs refreshing.
QWidget *maintMainView(TBBSMaintMainForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(12, 12, 12, 12);
    QObject::connect(menuButton(grid, 0, QStringLiteral("&New"), TBBSMaintMainForm::newText(), view), &QPushButton::clicked, &page,
                     &TBBSMaintMainForm::newBoard);
    QObject::connect(menuButton(grid, 1, QStringLiteral("&Edit"), TBBSMaintMainForm::editText(), view), &QPushButton::clicked, &page,
                     &TBBSMaintMainForm::editBoard);
    QObject::connect(menuButton(grid, 2, QStringLiteral("&Delete"), TBBSMaintMainForm::deleteText(), view), &QPushButton::clicked, &page,
                     &TBBSMaintMainForm::deleteBoard);
    layout->addLayout(grid);
    layout->addStretch(1);
    return view;
}

// The same menu layout for a single board; each button leads to one area of its maintenance.
QWidget *boardEditView(TBBSBoardEditForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(12, 12, 12, 12);
    QObject::connect(menuButton(grid, 0, QStringLiteral("&Settings"), QStringLiteral("Edit bulletin board settings."), view),
                     &QPushButton::clicked, &page, &TBBSBoardEditForm::editSettings);
    QObject::connect(menuButton(grid, 1, QStringLiteral("&Users"), QStringLiteral("Maintain bulletin board user subscriptions."), view),
                     &QPushButton::clicked, &page, &TBBSBoardEditForm::editUsers);
    QObject::connect(menuButton(grid, 2, QStringLiteral("&Posts"), QStringLiteral("Maintain bulletin board posts."), view),
                     &QPushButton::clicked, &page, &TBBSBoardEditForm::editPosts);
    layout->addLayout(grid);
    layout->addStretch(1);
    return view;
}

// Two handlers keep form and page in step: show copies the page's settings into the widgets, and
// store copies all the widgets back on any edit.
QWidget *mainEditView(TBBSMainEditForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 12, 12, 12);
    auto *name = new QLineEdit(view);
    name->setObjectName(QStringLiteral("edBoardName"));
    name->setMaxLength(30);
    auto *descr = new QPlainTextEdit(view);
    descr->setObjectName(QStringLiteral("mmDescription"));
    auto *isPublic = new QCheckBox(QStringLiteral("Public Board"), view);
    isPublic->setObjectName(QStringLiteral("cbPublic"));
    auto *alert = new QCheckBox(QStringLiteral("Notify Users"), view);
    alert->setObjectName(QStringLiteral("cbNotify"));
    auto *style = new QComboBox(view);
    style->setObjectName(QStringLiteral("cbStyle"));
    style->addItems(TBBSMainEditForm::styles());
    form->addRow(QStringLiteral("Board Name"), name);
    form->addRow(QStringLiteral("Description"), descr);
    form->addRow(QString(), isPublic);
    form->addRow(QString(), alert);
    form->addRow(QStringLiteral("Board Style"), style);
    layout->addLayout(form, 1);
    auto show = [&page, name, descr, isPublic, alert, style] {
        const BoardSettings v = page.values();
        // Blocked until show returns. Otherwise setting the name would run store while the other
        // fields still hold old values, and those would overwrite the page's settings.
        const QSignalBlocker b1(name), b2(descr), b3(isPublic), b4(alert), b5(style);
        name->setText(v.name);
        descr->setPlainText(v.description);
        isPublic->setChecked(v.isPublic);
        alert->setChecked(v.alert);
        style->setCurrentIndex(v.style);
    };
    auto store = [&page, name, descr, isPublic, alert, style] {
        BoardSettings v;
        v.name = name->text();
        v.description = descr->toPlainText();
        v.isPublic = isPublic->isChecked();
        v.alert = alert->isChecked();
        // A combo box without a selection reports -1, which is stored as the first style, 0.
        v.style = std::max(0, style->currentIndex());
        page.setValues(v);
    };
    QObject::connect(&page, &WizardPage::changed, view, show);
    QObject::connect(name, &QLineEdit::textChanged, view, store);
    QObject::connect(descr, &QPlainTextEdit::textChanged, view, store);
    QObject::connect(isPublic, &QCheckBox::toggled, view, store);
    QObject::connect(alert, &QCheckBox::toggled, view, store);
    QObject::connect(style, &QComboBox::currentIndexChanged, view, store);
    // Fills the form once by hand, since changed may not fire again after the view is built.
    show();
    name->setFocus();
    return view;
}

// Rebuilds a list with one item per entry in the same order, so that an item's row is also the
// entry's index in the page.
void fillList(QListWidget *list, const MemberList &entries)
{
    // Clearing and selecting would otherwise emit itemSelectionChanged, and the handler in
    // userEditView would send the half-built selection back to the page.
    const QSignalBlocker block(list);
    list->clear();
    for (const MemberEntry &e : entries) {
        // Passing the list as parent inserts the item at once and gives the list ownership.
        // Insertion has to come before setSelected, because the selection is kept by the list and
        // not by the item.
        auto *item = new QListWidgetItem(e.isHeader() ? e.text.mid(2) : QStringLiteral("    ") + QString(e.text).replace(QLatin1Char('\t'), QStringLiteral("  ")),
                                         list);
        QFont font = item->font();
        font.setBold(e.isHeader());
        item->setFont(font);
        item->setSelected(e.selected);
    }
}

// Shows the two member lists with the action buttons between them. The selection in both lists is
// reported to the page as it changes, so the buttons can call page methods that take no arguments.
QWidget *userEditView(TBBSUserEditForm &page, QWidget *parent)
{
    using Side = TBBSUserEditForm::Side;
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    auto *available = new QListWidget(view);
    available->setObjectName(QStringLiteral("lbAvailable"));
    auto *subscribed = new QListWidget(view);
    subscribed->setObjectName(QStringLiteral("lbSubscribed"));
    for (QListWidget *l : {available, subscribed})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(new QLabel(QStringLiteral("Available Users / Departments:"), view), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Subscribed Users:"), view), 0, 2);
    grid->addWidget(available, 1, 0);
    grid->addWidget(subscribed, 1, 2);
    auto *buttons = new QVBoxLayout;
    // Pairs each caption with the page method it runs, so a new button needs just one more row in
    // the table.
    struct B {
        const char *caption;
        void (TBBSUserEditForm::*slot)();
    } const list[] = {{"Add", &TBBSUserEditForm::add},
                      {"Remove", &TBBSUserEditForm::remove},
                      {"Add All", &TBBSUserEditForm::addAll},
                      {"Remove All", &TBBSUserEditForm::removeAll},
                      {"Set Moderator", &TBBSUserEditForm::setModerator},
                      {"Clear Moderator", &TBBSUserEditForm::clearModerator}};
    buttons->addStretch(1);
    for (const B &b : list) {
        auto *button = new QPushButton(QLatin1String(b.caption), view);
        // Spaces are dropped for the object name, so "Add All" becomes "btnAddAll".
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(b.caption).remove(QLatin1Char(' ')));
        QObject::connect(button, &QPushButton::clicked, &page, b.slot);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    layout->addLayout(grid, 1);
    auto refresh = [&page, available, subscribed] {
        fillList(available, page.available());
        fillList(subscribed, page.subscribed());
    };
    // The signal does not say which items changed, so the state of each row is sent. The list
    // pointer and side are captured by value because the parameters are gone by the time the
    // signal fires.
    auto follow = [&page](QListWidget *l, Side side) {
        QObject::connect(l, &QListWidget::itemSelectionChanged, &page, [&page, l, side] {
            for (int i = 0; i < l->count(); ++i)
                page.select(side, i, l->item(i)->isSelected());
        });
    };
    follow(available, Side::Available);
    follow(subscribed, Side::Subscribed);
    QObject::connect(&page, &WizardPage::changed, view, refresh);
    refresh();
    return view;
}

// Lists the boards to choose from. Moving the current row selects a board in the page, and a
// double click also activates it.
QWidget *selectView(TBBSSelectBoardForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *tree = new QTreeWidget(view);
    tree->setObjectName(QStringLiteral("lvBoards"));
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels({QStringLiteral("Bulletin Board Name"), QStringLiteral("# Posts"), QStringLiteral("Last Post On"),
                           QStringLiteral("Last Post By")});
    tree->setColumnWidth(0, 200);
    layout->addWidget(tree, 1);
    auto refresh = [&page, tree] {
        // Needed for the selection to survive: clear would otherwise report that no item is
        // current, the page would set its selection to -1, and the test below would find nothing
        // to restore.
        const QSignalBlocker block(tree);
        tree->clear();
        for (const auto &r : page.rows())
            new QTreeWidgetItem(tree, {r.name, QString::number(r.posts), r.lastPostOn, r.lastPostBy});
        if (page.selected() >= 0)
            tree->setCurrentItem(tree->topLevelItem(page.selected()));
    };
    QObject::connect(&page, &WizardPage::changed, view, refresh);
    // Losing the current item is passed on as -1, the same value refresh reads as no selection.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, &page,
                     [&page, tree](QTreeWidgetItem *item) { page.select(item ? tree->indexOfTopLevelItem(item) : -1); });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &page,
                     [&page, tree](QTreeWidgetItem *item) { page.activate(tree->indexOfTopLevelItem(item)); });
    refresh();
    tree->setFocus();
    return view;
}

QWidget *confirmDeleteView(TBBSConfirmDeleteForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    // The question is read once, when the view is built; after that only the header follows the
    // page.
    auto *label = new QLabel(page.label(), view);
    label->setObjectName(QStringLiteral("lblConfirm"));
    label->setWordWrap(true);
    label->setContentsMargins(12, 12, 12, 12);
    auto *check = new QCheckBox(TBBSConfirmDeleteForm::confirmCaption(), view);
    check->setObjectName(QStringLiteral("cbConfirm"));
    check->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(label);
    layout->addWidget(check);
    layout->addStretch(1);
    // Ticks go one way, from the check box to the page, which is told of each change and not of
    // the initial unticked state.
    QObject::connect(check, &QCheckBox::toggled, &page, &TBBSConfirmDeleteForm::setConfirmed);
    return view;
}

// The Delete key of the post list marks the focused post deleted.
class PostListKeys : public QObject {
public:
    // The tree becomes the parent and deletes the filter with itself, so the tree pointer stays
    // valid as long as the filter is in use. The page is held by reference and has to outlive
    // both.
    PostListKeys(QTreeWidget *tree, TBBSPostMaintForm &page) : QObject(tree), m_tree(tree), m_page(page) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            // With no current item the index is -1, which markDeleted ignores. The key is consumed
            // either way, so the tree does not handle it as well.
            m_page.markDeleted(m_tree->indexOfTopLevelItem(m_tree->currentItem()));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget *m_tree;
    TBBSPostMaintForm &m_page;
};

// Runs one edit from start to end: the page's values go into a modal dialog, and come back only if
// the user accepted an actual change.
void editPost(TBBSPostMaintForm &page, int row, QWidget *parent)
{
    // editValues indexes the list without a check, so the -1 from a missing current item has to be
    // stopped here.
    if (row < 0)
        return;
    TBBSPostEditDlg dialog(parent);
    dialog.setValues(page.editValues(row));
    if (dialog.Execute())
        page.applyEdit(row, dialog.values());
}

// Shows the posts as a table. Header clicks, double clicks, the context menu, the Delete key and
// the purge button all act on the page, whose changed signal then rebuilds the rows.
QWidget *postMaintView(TBBSPostMaintForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *tree = new QTreeWidget(view);
    tree->setObjectName(QStringLiteral("lvPosts"));
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels(TBBSPostMaintForm::columns());
    tree->setColumnWidth(0, 150);
    tree->setColumnWidth(1, 70);
    tree->setColumnWidth(2, 95);
    tree->setColumnWidth(3, 60);
    tree->header()->setSectionsClickable(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // No one needs to keep this pointer, as the filter is a child of the tree.
    tree->installEventFilter(new PostListKeys(tree, page));
    layout->addWidget(tree, 1);
    auto *purge = new QPushButton(QStringLiteral("P&urge Old Messages"), view);
    purge->setObjectName(QStringLiteral("btnPurge"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(purge);
    layout->addLayout(row);
    auto refresh = [&page, tree] {
        // Has to be read before clear. The position is remembered, not the post: after a sort the
        // same row number is current but may show another post, and if row 4 was current and three
        // rows remain, none is.
        const int current = tree->indexOfTopLevelItem(tree->currentItem());
        const QSignalBlocker block(tree);
        tree->clear();
        // Ordered like StatusImage, whose values start at 4: WillExpire (4) takes entry 0, green;
        // Expired red; Deleted grey; NoExpiry (7) entry 3, black. A new status value needs a
        // colour here, or the clamp below gives it the nearest one.
        static const QColor status[] = {QColor(0, 120, 0), QColor(160, 0, 0), QColor(110, 110, 110), QColor(0, 0, 0)};
        for (int i = 0; i < int(page.entries().size()); ++i) {
            QStringList texts;
            for (int c = 0; c < 5; ++c)
                texts << page.text(i, c);
            auto *item = new QTreeWidgetItem(tree, texts);
            item->setForeground(TBBSPostMaintForm::Status, status[std::clamp(page.statusImage(i) - 4, 0, 3)]);
        }
        if (current >= 0 && current < tree->topLevelItemCount())
            tree->setCurrentItem(tree->topLevelItem(current));
    };
    QObject::connect(&page, &WizardPage::changed, view, refresh);
    // The page does the sorting, not the tree, so rows keep the same order on both sides and an
    // item's index can be used as the page's row.
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, &page, [&page](int column) { page.sortBy(column); });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, view,
                     [&page, tree, view](QTreeWidgetItem *item) { editPost(page, tree->indexOfTopLevelItem(item), view); });
    // Built once and owned by the tree. The actions look up the current item when triggered, so
    // they stay correct after a refresh has replaced the items.
    auto *menu = new QMenu(tree);
    QAction *edit = menu->addAction(QStringLiteral("Edit Post"));
    QAction *remove = menu->addAction(QStringLiteral("Delete Post"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    QObject::connect(edit, &QAction::triggered, view, [&page, tree, view] { editPost(page, tree->indexOfTopLevelItem(tree->currentItem()), view); });
    QObject::connect(remove, &QAction::triggered, view, [&page, tree] { page.markDeleted(tree->indexOfTopLevelItem(tree->currentItem())); });
    // For a scrolling view the requested position is relative to the viewport, so the viewport
    // does the mapping to the screen; using the tree itself would be off by the header's height.
    QObject::connect(tree, &QWidget::customContextMenuRequested, view, [menu, tree](const QPoint &at) { menu->popup(tree->viewport()->mapToGlobal(at)); });
    QObject::connect(purge, &QPushButton::clicked, view, [&page, view] {
        TBBSPostPurgeDlg dialog(view);
        // Nothing is purged unless the dialog is accepted. With both boxes cleared the page just
        // signals a change.
        if (dialog.exec() == QDialog::Accepted)
            page.purge(dialog.cbDeleted->isChecked(), dialog.cbExpired->isChecked());
    });
    refresh();
    return view;
}

// Turns a builder for one page type into a factory that accepts any WizardPage. The page is cast
// at run time, and a page of another type yields no view (nullptr) instead of a bad call.
template <typename Page>
PageViewFactory viewOf(QWidget *(*make)(Page &, QWidget *))
{
    return [make](WizardPage &page, QWidget *parent) -> QWidget * {
        auto *p = qobject_cast<Page *>(&page);
        return p ? make(*p, parent) : nullptr;
    };
}

} // namespace

// Ties each page name to its builder. The type given to viewOf must be the class of the page
// created under that name, since a mismatch compiles but produces no view.
void addBoardViews(PageViews &views)
{
    views.add(bbspages::maintMain(), viewOf<TBBSMaintMainForm>(&maintMainView));
    views.add(bbspages::boardEdit(), viewOf<TBBSBoardEditForm>(&boardEditView));
    views.add(bbspages::mainEdit(), viewOf<TBBSMainEditForm>(&mainEditView));
    views.add(bbspages::userEdit(), viewOf<TBBSUserEditForm>(&userEditView));
    views.add(bbspages::selectBoard(), viewOf<TBBSSelectBoardForm>(&selectView));
    views.add(bbspages::confirmDelete(), viewOf<TBBSConfirmDeleteForm>(&confirmDeleteView));
    views.add(bbspages::postMaint(), viewOf<TBBSPostMaintForm>(&postMaintView));
}

void registerBoardViews(TfrmMainForm &window)
{
    PageViews views;
    addBoardViews(views);
    // Names the same pages as addBoardViews; a page added there has to be listed here as well, or
    // the window is not told of it.
    for (const QString &name : {bbspages::maintMain(), bbspages::boardEdit(), bbspages::mainEdit(), bbspages::userEdit(),
                                bbspages::selectBoard(), bbspages::confirmDelete(), bbspages::postMaint()}) {
        // Each callback keeps its own copy of the registry and the name, since both locals are
        // gone by the time the window asks for a view.
        window.registerPageView(name, [views, name](WizardPage &page, QWidget *parent) { return views.create(name, page, parent); });
    }
}

} // namespace kv::config
