#include "boardviews.h"

#include "bbspostdialogs.h"

#include <config/boards/bbspages.h>
#include <config/boards/bbspostmaint.h>
#include <config/boards/boardmodels.h>
#include <config/widgets/mainform.h>
#include <itemviews/roledelegate.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kv::config {

namespace {

QWidget *frame(WizardPage &page, QWidget *parent, QVBoxLayout *&layout)
{
    auto *view = new QWidget(parent);
    view->setObjectName(page.className());
    layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = createPageHeader(page.title(), view);
    layout->addWidget(header);
    QObject::connect(&page, &WizardPage::changed, header, [header, &page] {
        if (auto *label = qobject_cast<QLabel *>(header))
            label->setText(page.title());
    });
    return view;
}

QPushButton *menuButton(QGridLayout *grid, int row, const QString &caption, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("btn") + QString(caption).remove(QLatin1Char('&')));
    button->setMinimumSize(150, 40);
    auto *label = new QLabel(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')), parent);
    label->setWordWrap(true);
    grid->addWidget(button, row, 0);
    grid->addWidget(label, row, 1);
    return button;
}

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
        v.style = std::max(0, style->currentIndex());
        page.setValues(v);
    };
    QObject::connect(&page, &WizardPage::changed, view, show);
    QObject::connect(name, &QLineEdit::textChanged, view, store);
    QObject::connect(descr, &QPlainTextEdit::textChanged, view, store);
    QObject::connect(isPublic, &QCheckBox::toggled, view, store);
    QObject::connect(alert, &QCheckBox::toggled, view, store);
    QObject::connect(style, &QComboBox::currentIndexChanged, view, store);
    show();
    name->setFocus();
    return view;
}

// Shows the entries and selects the rows the page has selected, without
// telling the page back.
void fillList(QListView *list, MemberListModel *model, const MemberList &entries, bool &filling)
{
    filling = true;
    model->reload(entries);
    QItemSelection selection;
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->index(i, 0).data(int(MemberListRole::Selected)).toBool())
            selection.select(model->index(i, 0), model->index(i, 0));
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    filling = false;
}

QWidget *userEditView(TBBSUserEditForm &page, QWidget *parent)
{
    using Side = TBBSUserEditForm::Side;
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    auto *available = new QListView(view);
    available->setObjectName(QStringLiteral("lbAvailable"));
    auto *subscribed = new QListView(view);
    subscribed->setObjectName(QStringLiteral("lbSubscribed"));
    auto *availableRows = new MemberListModel(available);
    auto *subscribedRows = new MemberListModel(subscribed);
    models::RoleDelegate::Look look;
    look.boldRole = int(MemberListRole::IsHeader);
    for (QListView *l : {available, subscribed}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->setItemDelegate(new models::RoleDelegate(look, l));
    }
    available->setModel(availableRows);
    subscribed->setModel(subscribedRows);
    auto filling = std::make_shared<bool>(false);
    grid->addWidget(new QLabel(QStringLiteral("Available Users / Departments:"), view), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Subscribed Users:"), view), 0, 2);
    grid->addWidget(available, 1, 0);
    grid->addWidget(subscribed, 1, 2);
    auto *buttons = new QVBoxLayout;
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
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(b.caption).remove(QLatin1Char(' ')));
        QObject::connect(button, &QPushButton::clicked, &page, b.slot);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    layout->addLayout(grid, 1);
    auto refresh = [&page, available, subscribed, availableRows, subscribedRows, filling] {
        fillList(available, availableRows, page.available(), *filling);
        fillList(subscribed, subscribedRows, page.subscribed(), *filling);
    };
    auto follow = [&page, filling](QListView *l, Side side) {
        QObject::connect(l->selectionModel(), &QItemSelectionModel::selectionChanged, &page, [&page, l, side, filling] {
            if (*filling)
                return;
            for (int i = 0; i < l->model()->rowCount(); ++i)
                page.select(side, i, l->selectionModel()->isRowSelected(i, QModelIndex()));
        });
    };
    follow(available, Side::Available);
    follow(subscribed, Side::Subscribed);
    QObject::connect(&page, &WizardPage::changed, view, refresh);
    refresh();
    return view;
}

QWidget *selectView(TBBSSelectBoardForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *tree = new QTreeView(view);
    tree->setObjectName(QStringLiteral("lvBoards"));
    tree->setRootIsDecorated(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *boards = new BoardListModel(tree);
    tree->setModel(boards);
    tree->setColumnWidth(0, 200);
    layout->addWidget(tree, 1);
    auto filling = std::make_shared<bool>(false);
    auto refresh = [&page, tree, boards, filling] {
        *filling = true;
        boards->reload(page);
        if (page.selected() >= 0)
            tree->setCurrentIndex(boards->index(page.selected(), 0));
        *filling = false;
    };
    QObject::connect(&page, &WizardPage::changed, view, refresh);
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &page,
                     [&page, filling](const QModelIndex &current) {
                         if (!*filling)
                             page.select(current.isValid() ? current.row() : -1);
                     });
    QObject::connect(tree, &QAbstractItemView::doubleClicked, &page,
                     [&page](const QModelIndex &index) { page.activate(index.row()); });
    refresh();
    tree->setFocus();
    return view;
}

QWidget *confirmDeleteView(TBBSConfirmDeleteForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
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
    QObject::connect(check, &QCheckBox::toggled, &page, &TBBSConfirmDeleteForm::setConfirmed);
    return view;
}

int currentRow(const QAbstractItemView *view)
{
    return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

// The status column of the post list coloured by the post's status.
class PostStatusColours : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::ForegroundRole || index.column() != TBBSPostMaintForm::Status)
            return QIdentityProxyModel::data(index, role);
        static const QColor status[] = {QColor(0, 120, 0), QColor(160, 0, 0), QColor(110, 110, 110), QColor(0, 0, 0)};
        const int image = QIdentityProxyModel::data(index, int(PostListRole::StatusImage)).toInt();
        return status[std::clamp(image - TBBSPostMaintForm::WillExpire, 0, 3)];
    }
};

// The Delete key of the post list marks the focused post deleted.
class PostListKeys : public QObject {
public:
    PostListKeys(QTreeView *tree, TBBSPostMaintForm &page) : QObject(tree), m_tree(tree), m_page(page) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            m_page.markDeleted(currentRow(m_tree));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView *m_tree;
    TBBSPostMaintForm &m_page;
};

void editPost(TBBSPostMaintForm &page, int row, QWidget *parent)
{
    if (row < 0)
        return;
    TBBSPostEditDlg dialog(parent);
    dialog.setValues(page.editValues(row));
    if (dialog.Execute())
        page.applyEdit(row, dialog.values());
}

QWidget *postMaintView(TBBSPostMaintForm &page, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = frame(page, parent, layout);
    auto *tree = new QTreeView(view);
    tree->setObjectName(QStringLiteral("lvPosts"));
    tree->setRootIsDecorated(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *posts = new PostListModel(page, tree);
    auto *coloured = new PostStatusColours(tree);
    coloured->setSourceModel(posts);
    tree->setModel(coloured);
    tree->setColumnWidth(0, 150);
    tree->setColumnWidth(1, 70);
    tree->setColumnWidth(2, 95);
    tree->setColumnWidth(3, 60);
    tree->header()->setSectionsClickable(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->installEventFilter(new PostListKeys(tree, page));
    layout->addWidget(tree, 1);
    auto *purge = new QPushButton(QStringLiteral("P&urge Old Messages"), view);
    purge->setObjectName(QStringLiteral("btnPurge"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(purge);
    layout->addLayout(row);
    auto refresh = [tree, posts, coloured] {
        const int current = currentRow(tree);
        posts->reload();
        if (current >= 0 && current < posts->rowCount())
            tree->setCurrentIndex(coloured->index(current, 0));
    };
    QObject::connect(&page, &WizardPage::changed, view, refresh);
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, &page, [&page](int column) { page.sortBy(column); });
    QObject::connect(tree, &QAbstractItemView::doubleClicked, view,
                     [&page, view](const QModelIndex &index) { editPost(page, index.row(), view); });
    auto *menu = new QMenu(tree);
    QAction *edit = menu->addAction(QStringLiteral("Edit Post"));
    QAction *remove = menu->addAction(QStringLiteral("Delete Post"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    QObject::connect(edit, &QAction::triggered, view, [&page, tree, view] { editPost(page, currentRow(tree), view); });
    QObject::connect(remove, &QAction::triggered, view, [&page, tree] { page.markDeleted(currentRow(tree)); });
    QObject::connect(tree, &QWidget::customContextMenuRequested, view, [menu, tree](const QPoint &at) { menu->popup(tree->viewport()->mapToGlobal(at)); });
    QObject::connect(purge, &QPushButton::clicked, view, [&page, view] {
        TBBSPostPurgeDlg dialog(view);
        if (dialog.exec() == QDialog::Accepted)
            page.purge(dialog.cbDeleted->isChecked(), dialog.cbExpired->isChecked());
    });
    refresh();
    return view;
}

template <typename Page>
PageViewFactory viewOf(QWidget *(*make)(Page &, QWidget *))
{
    return [make](WizardPage &page, QWidget *parent) -> QWidget * {
        auto *p = qobject_cast<Page *>(&page);
        return p ? make(*p, parent) : nullptr;
    };
}

} // namespace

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
    for (const QString &name : {bbspages::maintMain(), bbspages::boardEdit(), bbspages::mainEdit(), bbspages::userEdit(),
                                bbspages::selectBoard(), bbspages::confirmDelete(), bbspages::postMaint()}) {
        window.registerPageView(name, [views, name](WizardPage &page, QWidget *parent) { return views.create(name, page, parent); });
    }
}

} // namespace kv::config
