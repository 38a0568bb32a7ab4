/*
 * Lets the user lay out an intake form from a bank of questions and a palette of formatting rows.
 * The widgets keep no form data: a command, double click or drop ends in a model, and the models'
 * state is then copied back into the views and buttons. Form and question edits go through run(),
 * which turns a std::exception into an error prompt, so a failed edit leaves the window open. The
 * layout pane looks up the focused node when a command fires, and m_filling keeps its own refresh
 * from being taken for user input. In the window, fillBank() has to follow whatever changes the
 * bank's rows, order or view.
 */
#include "intakedesignerform.h"

#include "intakequestionform.h"

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace kv::intake {

namespace {

// Used for both painting and measuring, so that a row's height matches its text. A missing size
// role reads as 0 and keeps the base size: 12 over a 9-point base gives 12, no value gives 9. The
// style flags are set either way, so a false one also clears what the base had.
QFont rowFont(const QFont &base, const QModelIndex &index)
{
    QFont f = base;
    const int size = index.data(FontSizeRole).toInt();
    if (size > 0)
        f.setPointSize(size);
    f.setBold(index.data(BoldRole).toBool());
    f.setItalic(index.data(ItalicRole).toBool());
    f.setUnderline(index.data(UnderlineRole).toBool());
    return f;
}

// Each row in its own font and colour; a line row as a line across the cell.
class LayoutDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Has to come after the base call, which fills the option from the model and would
        // overwrite the font.
        option->font = rowFont(option->font, index);
        const QVariant color = index.data(FontColorRole);
        // An invalid variant means the row has no colour of its own and the palette's stays, while
        // a stored 0 is valid and gives black. fromRgb() ignores the top byte, so the 24-bit value
        // 0xFF0000 becomes opaque red.
        if (color.isValid())
            option->palette.setColor(QPalette::Text, QColor::fromRgb(QRgb(color.toUInt())));
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base paints first, so background and selection lie under the line.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(RowKindRole).toString() == QLatin1String("line")) {
            // The view shares this painter between cells, so the pen must not leak into the next
            // one.
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::ButtonText), 1));
            const int y = option.rect.center().y();
            // In a 200-pixel cell starting at 0, right() is 199 and the line runs from 26 to 174.
            painter->drawLine(option.rect.left() + 26, y, option.rect.right() - 25, y);
            painter->restore();
        }
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics fm(rowFont(option.font, index));
        // The height comes from one letter in the row's own font plus 4 pixels above and below,
        // whatever the text: a letter box of 12 gives a row of 20. The width stays the base's.
        s.setHeight(fm.boundingRect(QLatin1Char('A')).height() + 4 + 4);
        return s;
    }
};

} // namespace

// ---- the layout frame ----

TfraIntakeFormDesigner::TfraIntakeFormDesigner(IntakeServices services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("TfraIntakeFormDesigner"));
    m_model = new IntakeFormDesignerModel(services, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tools = new QToolBar(this);
    // Shared wiring of the plain commands. The object name matters, since refreshEnabling() finds
    // the action by it. The function is captured by copy because the parameter is gone when the
    // action fires, and it receives the node focused at that moment, which can be null.
    auto add = [this](const QString &name, const QString &text, const QKeySequence &key, std::function<void(IntakeFormDesignerModel::Node *)> what,
                      bool checkable = false) {
        auto *a = m_tools->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        // The shortcut works only with the focus inside a widget that holds the action, so Delete
        // pressed in the question bank does not remove a layout row.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, what] {
            if (m_filling)
                return;
            // Qt has already flipped a checkable action by now. The refresh at the end of run()
            // sets it back to what the model says, so a toggle that failed does not leave its
            // button pressed.
            run([this, what] { what(focused()); });
        });
        return a;
    };
    add(QStringLiteral("actMoveLeft"), QStringLiteral("Move &Left"), QKeySequence(Qt::CTRL | Qt::Key_Left),
        [this](auto *n) { m_model->MoveLeft(n); });
    add(QStringLiteral("actMoveRight"), QStringLiteral("&Move Right"), QKeySequence(Qt::CTRL | Qt::Key_Right),
        [this](auto *n) { m_model->MoveRight(n); });
    // The colour command is one action: the toolbar's button shows it and the menu lists it.
    actFontColor = new QAction(QStringLiteral("Font Color"), this);
    actFontColor->setObjectName(QStringLiteral("actFontColor"));
    btnColor = new QToolButton(this);
    btnColor->setObjectName(QStringLiteral("btnFontColor"));
    btnColor->setDefaultAction(actFontColor);
    m_tools->addWidget(btnColor);
    connect(actFontColor, &QAction::triggered, this, [this] {
        auto *n = focused();
        if (!n)
            return;
        // The dialog opens on the node's present colour. Cancel gives an invalid colour, and then
        // nothing is run.
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(QRgb(m_model->enabling(n).color24)), this, QStringLiteral("Font Color"));
        // rgb() carries an alpha of 0xFF in the top byte. The mask takes it off to keep the
        // model's 24-bit form: 0xFFFF0000 becomes 0xFF0000.
        if (chosen.isValid())
            run([this, n, chosen] { m_model->SetFontColor(n, chosen.rgb() & 0xFFFFFF); });
    });
    cbxSize = new QComboBox(this);
    cbxSize->setObjectName(QStringLiteral("cbxFontSize"));
    cbxSize->setToolTip(QStringLiteral("Font Size"));
    cbxSize->setEditable(true);
    cbxSize->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                       QStringLiteral("14")});
    m_tools->addWidget(cbxSize);
    // Fires for picks and typed text alike. Text that is not a number from 1 to 72, such as "abc"
    // or "73", is ignored. So is the text refreshEnabling() puts in, which would otherwise come
    // back as a size command for the row just focused.
    connect(cbxSize, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (m_filling || !ok || size < 1 || size > 72)
            return;
        run([this, size] { m_model->SetFontSize(focused(), size); });
    });
    add(QStringLiteral("actBold"), QStringLiteral("&Bold"), QKeySequence(Qt::CTRL | Qt::Key_B), [this](auto *n) { m_model->ToggleBold(n); }, true);
    add(QStringLiteral("actItalic"), QStringLiteral("&Italic"), QKeySequence(Qt::CTRL | Qt::Key_I), [this](auto *n) { m_model->ToggleItalic(n); },
        true);
    add(QStringLiteral("actKeyQuestion"), QStringLiteral("&Key Question"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this](auto *n) { m_model->ToggleKeyQuestion(n); }, true);
    add(QStringLiteral("actRemove"), QStringLiteral("&Remove Question/Component"), QKeySequence(Qt::Key_Delete), [this](auto *n) {
        bool removed = false;
        // The model reports through the flag whether the row went and returns the node to focus
        // next. If nothing was removed, the focus stays where it is.
        auto *next = m_model->Remove(n, &removed);
        if (removed) {
            expandAll();
            focus(next);
        }
    });
    // Acts on the whole form, so the focused node it is handed goes unused.
    add(QStringLiteral("actClearForm"), QStringLiteral("Clear &Form"), QKeySequence(Qt::CTRL | Qt::Key_C), [this](auto *) { m_model->ClearForm(); });
    add(QStringLiteral("actEditHeader"), QStringLiteral("&Edit Header"), QKeySequence(Qt::CTRL | Qt::Key_E),
        [this](auto *n) { m_model->EditHeader(n); });
    auto *up = add(QStringLiteral("actMoveUp"), QStringLiteral("Move &Up"), QKeySequence(Qt::CTRL | Qt::Key_Up), [this](auto *n) { m_model->MoveUp(n); });
    up->setToolTip(QStringLiteral("Move Up (Ctrl + Up)"));
    auto *down = add(QStringLiteral("actMoveDown"), QStringLiteral("Move &Down"), QKeySequence(Qt::CTRL | Qt::Key_Down),
                     [this](auto *n) { m_model->MoveDown(n); });
    down->setToolTip(QStringLiteral("Move Down (Ctrl + Down)"));
    layout->addWidget(m_tools);

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("tvLayout"));
    m_tree->setModel(m_model);
    // The view does not take ownership of a delegate, hence the tree as its parent.
    m_tree->setItemDelegate(new LayoutDelegate(m_tree));
    // The user cannot fold a branch. Together with the expandAll() calls below this keeps the
    // whole layout in sight, and it leaves the double click free for editing a header.
    m_tree->setItemsExpandable(false);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(24);
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    // Takes drags from the bank and the palette as well as rows moved within the tree.
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Heights differ with each row's font, so the tree must ask the delegate for every row.
    m_tree->setUniformRowHeights(false);
    layout->addWidget(m_tree, 1);
    // The clicked index is not needed: the press has already made that row the current one.
    connect(m_tree, &QTreeView::doubleClicked, this, [this] { run([this] { m_model->EditHeader(focused()); }); });
    // A reset leaves a QTreeView folded, and the user has no way to open it here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { expandAll(); });
    // The branches are opened first, so that a row placed under another one can be shown and
    // scrolled to.
    connect(m_model, &IntakeFormDesignerModel::nodePlaced, this, [this](const QModelIndex &i) {
        expandAll();
        m_tree->setCurrentIndex(i);
        m_tree->scrollTo(i);
    });
    // What a command may do depends on the form, on the row's data and on the focus, so a change
    // in each of the three refreshes the buttons.
    connect(m_model, &IntakeFormDesignerModel::changed, this, &TfraIntakeFormDesigner::refreshEnabling);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TfraIntakeFormDesigner::refreshEnabling);
    // The selection model comes from setModel() above. Another setModel() would replace it and
    // drop this connection.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfraIntakeFormDesigner::refreshEnabling);
    // Adding the actions to the tree does two things: they make up its context menu, and their
    // shortcuts work while the tree has the focus.
    for (QAction *a : m_tools->actions())
        m_tree->addAction(a);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    refreshEnabling();
}

// Searches all descendants by object name, which also finds the font colour action, as it is a
// child of this widget and not of the toolbar. An unknown name gives null.
QAction *TfraIntakeFormDesigner::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// The toolbar wraps an added widget in a QWidgetAction, which would be of no use in a menu. The
// wrapper of the colour button is replaced by the real colour action, and the wrapper of the size
// box is left out.
QList<QAction *> TfraIntakeFormDesigner::commands() const
{
    QList<QAction *> all;
    for (QAction *a : m_tools->actions()) {
        if (auto *w = qobject_cast<QWidgetAction *>(a)) {
            if (w->defaultWidget() == btnColor)
                all << actFontColor;
        } else if (!a->isSeparator()) {
            all << a;
        }
    }
    return all;
}

// Goes by the current index and not by the selection, so with several rows selected a command
// still gets one node.
IntakeFormDesignerModel::Node *TfraIntakeFormDesigner::focused() const
{
    return m_model->nodeOf(m_tree->currentIndex());
}

void TfraIntakeFormDesigner::focus(IntakeFormDesignerModel::Node *node)
{
    const QModelIndex i = m_model->indexOf(node);
    m_tree->setCurrentIndex(i);
    // Called directly because setCurrentIndex() sends no signal when the index stays the same, for
    // example when another node has moved into that position.
    refreshEnabling();
}

void TfraIntakeFormDesigner::expandAll()
{
    m_tree->expandAll();
}

// Copies the model's view of the focused node into the controls. Setting the size text emits
// currentTextChanged, and m_filling stops that handler from running a command that would end up
// here again. The flag is a plain bool, so the code in between must not return early.
void TfraIntakeFormDesigner::refreshEnabling()
{
    m_filling = true;
    const auto e = m_model->enabling(focused());
    auto set = [this](const char *name, bool enabled, bool checked = false) {
        if (QAction *a = action(QLatin1String(name))) {
            a->setEnabled(enabled);
            if (a->isCheckable())
                a->setChecked(checked);
        }
    };
    set("actMoveLeft", e.moveLeft);
    set("actMoveRight", e.moveRight);
    set("actMoveUp", e.moveUp);
    set("actMoveDown", e.moveDown);
    set("actRemove", e.remove);
    set("actClearForm", e.clear);
    set("actBold", e.bold, e.boldChecked);
    set("actItalic", e.italic, e.italicChecked);
    set("actKeyQuestion", e.keyQuestion, e.keyChecked);
    set("actEditHeader", e.editHeader);
    // Hidden as well as disabled where it does not apply. The result of action() is used
    // unchecked, so the constructor must have added this command before its first refresh.
    action(QStringLiteral("actEditHeader"))->setVisible(e.editHeader);
    cbxSize->setEnabled(e.size);
    cbxSize->setCurrentText(QString::number(e.fontSize));
    btnColor->setEnabled(e.color);
    m_filling = false;
}

void TfraIntakeFormDesigner::addQuestion(int questionId)
{
    // The focus is read inside run(), so an exception from the lookup is reported too.
    run([this, questionId] { m_model->AddQuestion(questionId, focused(), false); });
}

void TfraIntakeFormDesigner::addFormatting(PaletteKind kind)
{
    run([this, kind] {
        auto *target = focused();
        // Climbs until a node has no parent. From a question two levels down it takes two steps,
        // from a top-level row none. With nothing focused it passes null on.
        while (target && target->parent)
            target = target->parent; // formatting rows go at the top level
        m_model->AddFormatting(kind, target, false);
    });
}

// The refresh runs after success and failure alike, so the buttons follow the model even when a
// command stopped halfway. Exceptions that do not derive from std::exception pass through.
void TfraIntakeFormDesigner::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_services.prompter->error(intakeCaption(), QString::fromUtf8(e.what()));
    }
    refreshEnabling();
}

// ---- the window ----

TfrmMain::TfrmMain(IntakeServices services, std::function<void(int, const QString &)> preview, QWidget *parent)
    : QDialog(parent), m_services(services), m_preview(std::move(preview))
{
    setObjectName(QStringLiteral("TfrmIntakeFormDesigner"));
    setWindowTitle(QStringLiteral("Intake Form Designer"));
    // The bank edits questions without knowing any widget: it hands over an edit model and a
    // caption, and gets true back when the dialog was closed with Ok.
    m_bank = std::make_unique<IntakeQuestionBank>(services, [this](IntakeQuestionEditModel &model, const QString &caption) {
        TfrmIntakeQuestionEdit dialog(model, this);
        dialog.setWindowTitle(caption);
        return dialog.exec() == QDialog::Accepted;
    });
    auto *layout = new QVBoxLayout(this);
    m_formBar = new QToolBar(this);
    actSave = m_formBar->addAction(QStringLiteral("&Save"));
    actSave->setObjectName(QStringLiteral("actSave"));
    actSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actPreview = m_formBar->addAction(QStringLiteral("&Preview"));
    actPreview->setObjectName(QStringLiteral("actPreview"));
    actPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actClose = m_formBar->addAction(QStringLiteral("&Close"));
    actClose->setObjectName(QStringLiteral("actClose"));
    layout->addWidget(m_formBar);
    connect(actSave, &QAction::triggered, this, &TfrmMain::actSaveExecute);
    connect(actPreview, &QAction::triggered, this, &TfrmMain::actPreviewExecute);
    // Close, Escape and the title bar's button all end in reject(), where the question about
    // saving is asked.
    connect(actClose, &QAction::triggered, this, &TfrmMain::reject);

    auto *split = new QSplitter(Qt::Horizontal, this);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    // The bank.
    auto *bankSide = new QWidget(split);
    auto *bl = new QVBoxLayout(bankSide);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *bankBar = new QToolBar(bankSide);
    auto bankAct = [&](const QString &name, const QString &text, const QKeySequence &key) {
        auto *a = bankBar->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        return a;
    };
    actAddQuestion = bankAct(QStringLiteral("actAddQuestion"), QStringLiteral("Add Question"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    actEditQuestion = bankAct(QStringLiteral("actEditQuestion"), QStringLiteral("Edit Question"), {});
    actDeleteQuestion = bankAct(QStringLiteral("actDeleteQuestion"), QStringLiteral("&Delete Question"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    actTreeView = bankAct(QStringLiteral("actTreeView"), QStringLiteral("&TreeView"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    actGridView = bankAct(QStringLiteral("actGridView"), QStringLiteral("&Grid View"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G));
    actExpand = bankAct(QStringLiteral("actExpand"), QStringLiteral("&Expand"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    actCollapse = bankAct(QStringLiteral("actCollapse"), QStringLiteral("&Collapse"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    bl->addWidget(bankBar);
    m_bankTree = new QTreeView(bankSide);
    m_bankRows = new QuestionBankTreeModel(*m_bank, m_bankTree);
    m_bankTree->setModel(m_bankRows);
    m_bankTree->setObjectName(QStringLiteral("tvQuestions"));
    m_bankTree->setDragEnabled(true);
    m_bankTree->setDragDropMode(QAbstractItemView::DragOnly);
    // A drag copies, so a question put on the form stays in the bank.
    m_bankTree->setDefaultDropAction(Qt::CopyAction);
    m_bankTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_bankTree->header()->setSectionsClickable(true);
    m_bankTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_bankTree->addActions({actAddQuestion, actEditQuestion, actDeleteQuestion});
    bl->addWidget(m_bankTree, 1);
    connect(actAddQuestion, &QAction::triggered, this, &TfrmMain::actAddQuestionExecute);
    connect(actEditQuestion, &QAction::triggered, this, &TfrmMain::actEditQuestionExecute);
    connect(actDeleteQuestion, &QAction::triggered, this, &TfrmMain::actDeleteQuestionExecute);
    // The bank holds the view mode. fillBank() then rebuilds the rows and swaps the two view
    // buttons.
    connect(actTreeView, &QAction::triggered, this, [this] { run([this] { m_bank->setTreeView(true); fillBank(); }); });
    connect(actGridView, &QAction::triggered, this, [this] { run([this] { m_bank->setTreeView(false); fillBank(); }); });
    connect(actExpand, &QAction::triggered, this, [this] {
        m_bankTree->expandAll();
        actExpand->setVisible(false);
        actCollapse->setVisible(true);
    });
    connect(actCollapse, &QAction::triggered, this, [this] {
        m_bankTree->collapseAll();
        actCollapse->setVisible(false);
        // In the grid view neither Expand nor Collapse is offered.
        actExpand->setVisible(m_bank->treeView());
    });
    // The bank does the sorting and not the view, so the rows have to be filled again afterwards.
    connect(m_bankTree->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_bank->headerClick(column);
        fillBank();
    });
    connect(m_bankTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmMain::showBankCommands);
    connect(m_bankTree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        // The id is read from the first column whichever one was clicked. A row without an id
        // reads as 0 and is ignored, and in questions-only mode there is no visible layout to add
        // to.
        const int id = index.siblingAtColumn(0).data(BankQuestionIdRole).toInt();
        if (!m_questionsOnly && id > 0)
            m_designer->addQuestion(id);
    });
    split->addWidget(bankSide);

    // The palette and the layout.
    m_layoutSide = new QWidget(split);
    auto *ls = new QHBoxLayout(m_layoutSide);
    ls->setContentsMargins(0, 0, 0, 0);
    m_palette = new QTreeView(m_layoutSide);
    m_palette->setObjectName(QStringLiteral("tvPalette"));
    m_palette->setModel(new PaletteListModel(m_palette));
    m_palette->setRootIsDecorated(false);
    m_palette->setDragEnabled(true);
    m_palette->setDragDropMode(QAbstractItemView::DragOnly);
    m_palette->setMaximumWidth(170);
    connect(m_palette, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { m_designer->addFormatting(PaletteKind(index.data(PaletteKindRole).toInt())); });
    ls->addWidget(m_palette);
    m_designer = new TfraIntakeFormDesigner(services, m_layoutSide);
    ls->addWidget(m_designer, 1);
    split->addWidget(m_layoutSide);
    // When the window grows, the extra width goes to the layout side. The starting widths below
    // add up to the window's 1100.
    split->setStretchFactor(1, 2);
    split->setSizes({360, 740});
    layout->addWidget(split, 1);
    // The layout pane's commands once more in the menu bar: the same actions as its toolbar.
    m_formMenu = m_menuBar->addMenu(QStringLiteral("&Form"));
    m_formMenu->setObjectName(QStringLiteral("mnuForm"));
    m_formMenu->addActions(m_designer->commands());
    m_formMenu->addSeparator();
    m_formMenu->addActions({actSave, actPreview});
    m_formMenu->addSeparator();
    m_formMenu->addAction(actClose);
    connect(&m_designer->model(), &IntakeFormDesignerModel::changed, this, [this] { actSave->setEnabled(m_designer->model().saveEnabled()); });
    // Stays off until the model reports a change that can be saved.
    actSave->setEnabled(false);

    // Through run(), so that a failed load gives a prompt and not an exception out of the
    // constructor.
    run([this] {
        m_bank->LoadQuestions();
        fillBank();
    });
    resize(1100, 640);
}

// Searches the whole window, so it finds the actions of the layout pane and the form bar as well.
QAction *TfrmMain::bankAction(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Rebuilds the bank's rows and whatever depends on them. The focused question's id is taken before
// the reload, since nodes and indexes may not outlive it, and the row is then looked up by that
// id. 0 stands for no question.
void TfrmMain::fillBank()
{
    const int current = focusedQuestion() ? focusedQuestion()->question->INTAKEQUESTION_ID().AsInteger() : 0;
    m_bankRows->reload();
    m_bankTree->header()->setSortIndicatorShown(true);
    // Just draws the arrow. The order itself comes from the bank.
    m_bankTree->header()->setSortIndicator(m_bank->sortColumn(), m_bank->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    for (int c = 0; c < m_bankRows->columnCount(); ++c) {
        m_bankTree->resizeColumnToContents(c);
        // Later columns get at least 80 pixels: contents of 45 give 80, contents of 130 stay 130.
        // The first column follows its contents alone.
        if (c > 0)
            m_bankTree->setColumnWidth(c, qMax(80, m_bankTree->columnWidth(c)));
    }
    if (const QModelIndex select = m_bankRows->indexOfQuestion(current); select.isValid()) {
        m_bankTree->setCurrentIndex(select);
        m_bankTree->scrollTo(select);
    }
    const bool tree = m_bank->treeView();
    // Each button offers the view that is not in use, so exactly one of the two shows.
    actTreeView->setVisible(!tree);
    actGridView->setVisible(tree);
    actExpand->setVisible(tree);
    actCollapse->setVisible(false);
    m_bankTree->setRootIsDecorated(tree);
    // Called directly, since the current index may not have changed and then no signal comes.
    showBankCommands();
}

// Null when nothing is focused and also for a row that carries no question, so callers need a
// single test. The check of m_bankRows covers calls made before the row model exists.
IntakeQuestionBank::Node *TfrmMain::focusedQuestion() const
{
    IntakeQuestionBank::Node *node = m_bankRows ? m_bankRows->nodeAt(m_bankTree->currentIndex()) : nullptr;
    return node && node->question ? node : nullptr;
}

void TfrmMain::showBankCommands()
{
    const bool question = focusedQuestion() != nullptr;
    actEditQuestion->setEnabled(question);
    actDeleteQuestion->setEnabled(question);
}

// Unlike the layout pane's run(), this one refreshes nothing afterwards. The commands call
// fillBank() themselves where it is needed.
void TfrmMain::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_services.prompter->error(intakeCaption(), QString::fromUtf8(e.what()));
    }
}

void TfrmMain::SetIntakeForm(const std::shared_ptr<data::IINTAKEFORMS> &form)
{
    run([this, form] { m_designer->model().SetIntakeForm(form); });
    m_designer->expandAll();
    // Comes last because loading can make the model report a change and switch Save on, while a
    // form just opened has nothing to save.
    actSave->setEnabled(false);
}

// There is no way back from this mode. The flag also turns off adding by double click and the
// question about saving in reject().
void TfrmMain::SetQuestionsOnly()
{
    m_questionsOnly = true;
    m_layoutSide->hide();
    actSave->setVisible(false);
    actPreview->setVisible(false);
    m_formMenu->menuAction()->setVisible(false);
    resize(560, 560);
}

void TfrmMain::actSaveExecute()
{
    run([this] { m_designer->model().Save(); });
    // Asks the model again and does not assume success, so after a failed save the button still
    // shows the true state.
    actSave->setEnabled(m_designer->model().saveEnabled());
}

void TfrmMain::actPreviewExecute()
{
    if (!m_designer->model().intakeForm())
        return;
    // The preview gets just an id, so unsaved changes have to be stored first to show up. After a
    // No it opens without them.
    if (actSave->isEnabled() && m_services.prompter->confirm(intakeCaption(), QStringLiteral("Save changes to the current Intake Form?")))
        actSaveExecute();
    // Read after the save, so that the test below sees the id as it is then. A form without a
    // positive id is not previewed.
    const auto form = m_designer->model().intakeForm();
    if (m_preview && form->INTAKEFORM_ID().AsInteger() > 0)
        m_preview(form->INTAKEFORM_ID().AsInteger(), QStringLiteral("Intake Form Preview for \"%1\"").arg(form->FORMNAME().AsString()));
}

void TfrmMain::actAddQuestionExecute()
{
    run([this] {
        // Null means no question was added. The id is taken before fillBank(), which may
        // invalidate the node and puts the focus back on the earlier question; the new row is then
        // selected over it.
        if (auto *node = m_bank->AddQuestion()) {
            const int id = node->question->INTAKEQUESTION_ID().AsInteger();
            fillBank();
            if (const QModelIndex added = m_bankRows->indexOfQuestion(id); added.isValid()) {
                m_bankTree->setCurrentIndex(added);
                m_bankTree->scrollTo(added);
            }
        }
    });
}

void TfrmMain::actEditQuestionExecute()
{
    run([this] {
        if (auto *node = focusedQuestion()) {
            m_bank->EditQuestion(node);
            fillBank();
            // Repaints the layout, where rows may show the question just edited.
            m_designer->tree()->viewport()->update();
        }
    });
}

void TfrmMain::actDeleteQuestionExecute()
{
    run([this] {
        // The rows are rebuilt only if the bank really deleted the question; otherwise focus and
        // folding stay as they were.
        if (auto *node = focusedQuestion(); node && m_bank->DeleteQuestion(node))
            fillBank();
    });
}

// Asks about saving only when Save is on offer and enabled. A No skips the save and still closes
// the window.
void TfrmMain::reject()
{
    if (!m_questionsOnly && actSave->isVisible() && actSave->isEnabled() &&
        m_services.prompter->confirm(intakeCaption(), QStringLiteral("Save changes to the current Intake Form?")))
        actSaveExecute();
    QDialog::reject();
}

} // namespace kv::intake
