/*
 * Builds the designer window for e-mail templates and signatures and turns its menus, toolbars and
 * dialogs into calls on one DesignerModel. The layout editor shows the model's own document, while
 * the source page holds a separate text that is filled on entry and reported back on each user
 * edit; the preview is built anew on each visit. The page numbers 0 Edit, 1 Source and 2 Preview
 * are used as tab indexes and cast to DesignerPage, so tab order and that enum have to agree.
 * m_syncing marks changes made by code rather than by the user, and m_closing marks a close that
 * is already settled. After construction, load() fills the inquiry list, the merge tree and the
 * document. Failures met in the window's own slots are shown through the prompter, but a document
 * that does not load is returned to the caller of load().
 */
#include "designerform.h"

#include "editordialogs.h"
#include "templatedialogs.h"

#include <templates/picturefetcher.h>
#include <templates/spellsession.h>

#include <spelling/spellchecker.h>

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::authoring {

namespace {
// Title of the window's prompter messages; the window title itself comes from the model once a
// document is loaded.
const QString kCaption = QStringLiteral("Template Designer");
// Separates the lead sentence of a database error from the detail text that the model returned.
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

// The model is created first because the editor is attached to its document and the menus ask it
// for the mode. The constructor runs no query through it directly; inquiries, merge fields and the
// document wait for load().
TfrmDesigner::TfrmDesigner(Tdm &store, DocumentKind kind, prompt::Prompter &prompter, PictureFetcher &fetcher,
                           QWidget *parent, DesignerModel::Clock clock)
    : QDialog(parent), m_model(store, kind, std::move(clock)), m_prompter(prompter), m_fetcher(fetcher)
{
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QMenuBar(this);
    // A QDialog has no menu bar of its own, so the layout carries it above its other items.
    layout->setMenuBar(bar);
    // Runs before m_editor exists. The toolbar slots read the member only when they fire, so
    // nothing in buildToolbars may trigger one of them while the bars are being built.
    buildToolbars(layout);

    auto *splitter = new QSplitter(this);
    m_treePanel = new QGroupBox(tr("Merge Fields"), splitter);
    auto *treeLayout = new QVBoxLayout(m_treePanel);
    m_tree = new QTreeView(m_treePanel);
    // setModel() takes no ownership, so the tree view is made the parent of its model and deletes
    // it.
    m_mergeFields = new MergeTreeModel(m_tree);
    m_tree->setModel(m_mergeFields);
    m_tree->setHeaderHidden(true);
    // With edit triggers off, a double-click on a field inserts it and does not open an in-place
    // editor on the row.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setToolTip(tr("Double-Click to Insert a Merge Field"));
    treeLayout->addWidget(m_tree);
    m_treePanel->setMinimumWidth(51);
    // Starts hidden, which matches the unchecked state of the Merge Fields menu entry created
    // later.
    m_treePanel->hide();
    connect(m_tree, &QTreeView::doubleClicked, this, &TfrmDesigner::tvMergeFieldsDblClick);

    m_pages = new QTabWidget(splitter);
    m_pages->setTabPosition(QTabWidget::South);
    // Wraps a page's content in a titled box. Neither has a parent at first: the box's layout
    // adopts the content, and addTab() then adopts the box.
    const auto page = [this](const QString &title, QWidget *content) {
        auto *box = new QGroupBox(title);
        auto *l = new QVBoxLayout(box);
        l->addWidget(content);
        return box;
    };
    m_editor = new QTextEdit;
    // The editor works directly on the model's document, so typing here and changes the model
    // makes to the document need no copying between the two.
    m_editor->setDocument(&m_model.document());
    m_source = new QPlainTextEdit;
    m_source->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_source->setTabChangesFocus(false);
    m_preview = new QTextBrowser;
    // Keeps a click on a link in the preview from replacing the preview with the link's target.
    m_preview->setOpenLinks(false);
    m_preview->setFont(QFont(QStringLiteral("Arial"), 11));
    m_pages->addTab(page(tr("Template Layout"), m_editor), tr("Edit"));
    m_pages->addTab(page(tr("Template Source"), m_source), tr("Source"));
    m_pages->addTab(page(tr("Template Display"), m_preview), tr("Preview"));
    // Both widgets are already children of the splitter; adding them again in this sequence fixes
    // the tree at index 0 and the pages at index 1, which the stretch factor below relies on.
    splitter->addWidget(m_treePanel);
    splitter->addWidget(m_pages);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    buildMenus(bar);
    // Connected after the tabs are added, because adding the first tab changes the current index
    // from -1 to 0 and would run pageChanged() on a half-built window.
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmDesigner::pageChanged);
    connect(m_source, &QPlainTextEdit::textChanged, this, [this] {
        // pageChanged() fills this box under m_syncing. Without the test, text the model has just
        // supplied would be handed back to it as if the user had typed it.
        if (!m_syncing)
            m_model.setSourceText(m_source->toPlainText());
    });
    resize(900, 640);
}

// Builds the two tool bars. Actions that need later access are kept: the merge toggle gets an
// object name, and the inquiry box becomes a member that load() fills and showPreview() reads.
void TfrmDesigner::buildToolbars(QVBoxLayout *layout)
{
    auto *first = new QToolBar(this);
    first->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a text button and uses its caption as tooltip when no hint is given. The slot is
    // connected without a context object, so the connection lasts as long as the action, which the
    // tool bar owns.
    auto add = [](QToolBar *bar, const QString &text, const QString &hint, auto slot) {
        QAction *a = bar->addAction(text);
        a->setToolTip(hint.isEmpty() ? text : hint);
        QObject::connect(a, &QAction::triggered, slot);
        return a;
    };
    add(first, tr("Open"), tr("Load (External)"), [] {});
    add(first, tr("Save"), tr("Save to Database"), [this] { SaveClick(); });
    add(first, tr("Print"), {}, [this] { PrintClick(); });
    add(first, tr("Cut"), {}, [this] { m_editor->cut(); });
    add(first, tr("Copy"), {}, [this] { m_editor->copy(); });
    add(first, tr("Paste"), {}, [this] { m_editor->paste(); });
    add(first, tr("Undo"), {}, [this] { m_editor->undo(); });
    add(first, tr("Redo"), {}, [this] { m_editor->redo(); });
    QAction *toggle = add(first, tr("Toggle Merge Fields"), {}, [this] { ToggleMergeFieldsClick(); });
    // load() looks the action up by this name to hide it for signatures, so both strings must stay
    // the same.
    toggle->setObjectName(QStringLiteral("ToggleMergeFields"));
    add(first, tr("Check Spelling"), {}, [this] { CheckSpellingClick(); });
    m_inquiries = new QComboBox(first);
    m_inquiries->setToolTip(tr("Inquiry Number of Merge Data Source"));
    m_inquiries->setMinimumWidth(110);
    first->addWidget(m_inquiries);
    layout->addWidget(first);

    auto *second = new QToolBar(this);
    auto *font = new QFontComboBox(second);
    // Set before the signal is connected; otherwise the change could call the slot while m_editor
    // has not been created yet.
    font->setCurrentFont(QFont(QStringLiteral("Arial")));
    connect(font, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) { m_editor->setFontFamily(f.family()); });
    second->addWidget(font);
    auto *size = new QComboBox(second);
    for (int s : {8, 10, 12, 14, 18, 24, 36})
        size->addItem(QString::number(s));
    // Connected after the sizes are added for the same reason: the first item added becomes
    // current and emits this signal. The starting entry 8 is therefore not applied to the editor.
    connect(size, &QComboBox::currentTextChanged, this, [this](const QString &s) { m_editor->setFontPointSize(s.toDouble()); });
    second->addWidget(size);
    QAction *bold = add(second, tr("B"), tr("Bold"), [this] {
        // Any weight above Normal counts as bold. DemiBold text, for example, goes to Normal on
        // the first click and to Bold on the second.
        m_editor->setFontWeight(m_editor->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    });
    bold->setShortcut(QKeySequence(tr("Ctrl+B")));
    add(second, tr("I"), tr("Italic"), [this] { m_editor->setFontItalic(!m_editor->fontItalic()); })->setShortcut(QKeySequence(tr("Ctrl+I")));
    add(second, tr("U"), tr("Underlined"), [this] { m_editor->setFontUnderline(!m_editor->fontUnderline()); })
        ->setShortcut(QKeySequence(tr("Ctrl+U")));
    add(second, tr("1."), tr("Numbers"), [this] { m_editor->textCursor().createList(QTextListFormat::ListDecimal); });
    add(second, tr("\u2022"), tr("Bullets"), [this] { m_editor->textCursor().createList(QTextListFormat::ListDisc); });
    add(second, tr("<<"), tr("Prior Level"), [this] { ListLevelClick(-1); });
    add(second, tr(">>"), tr("Next Level"), [this] { ListLevelClick(1); });
    add(second, tr("L"), tr("Align Left"), [this] { m_editor->setAlignment(Qt::AlignLeft); });
    add(second, tr("C"), tr("Align Center"), [this] { m_editor->setAlignment(Qt::AlignHCenter); });
    add(second, tr("R"), tr("Align Right"), [this] { m_editor->setAlignment(Qt::AlignRight); });
    add(second, tr("J"), tr("Align Justified"), [this] { m_editor->setAlignment(Qt::AlignJustify); });
    add(second, tr("HR"), tr("Insert Horizontal Rule <HR>"), [this] { insertHtml(QStringLiteral("<hr>")); });
    add(second, tr("Link"), tr("Insert Hyperlink"), [this] { HyperlinkClick(); });
    add(second, tr("Img"), tr("Insert Image"), [this] { InsertImageClick(); });
    add(second, tr("Fg"), tr("Change Font Color"), [this] {
        const QColor c = QColorDialog::getColor(m_editor->textColor(), this);
        // A cancelled colour dialog returns an invalid colour, and the text then keeps the one it
        // has.
        if (c.isValid())
            m_editor->setTextColor(c);
    });
    add(second, tr("Bg"), tr("Change Text Background Color"), [this] {
        const QColor c = QColorDialog::getColor(m_editor->textBackgroundColor(), this);
        if (c.isValid())
            m_editor->setTextBackgroundColor(c);
    });
    auto *borders = new QToolButton(second);
    borders->setText(tr("Borders"));
    borders->setToolTip(tr("Select Borders"));
    borders->setPopupMode(QToolButton::InstantPopup);
    auto *bordersMenu = new QMenu(borders);
    bordersMenu->setObjectName(QStringLiteral("SelectBorders"));
    const std::pair<QString, BorderChoice> choices[] = {
        {tr("Switch Borders On"), BorderChoice::On}, {tr("Switch Borders Off"), BorderChoice::Off},
        {tr("Top"), BorderChoice::Top},              {tr("Left"), BorderChoice::Left},
        {tr("Right"), BorderChoice::Right},          {tr("Bottom"), BorderChoice::Bottom},
        {tr("Inner and Outer Borders"), BorderChoice::InnerAndOuter}};
    for (const auto &[text, choice] : choices) {
        // A plain copy, since a structured binding cannot be captured portably by a lambda; it is
        // taken by value because the array is gone when the menu is used.
        const BorderChoice c = choice;
        connect(bordersMenu->addAction(text), &QAction::triggered, this, [this, c] { BordersClick(c); });
    }
    borders->setMenu(bordersMenu);
    second->addWidget(borders);
    layout->addWidget(second);
}

// Builds the menu bar. Entries that also exist as buttons call the same slots or do the same step,
// so a change to a slot reaches both, whereas the short inline steps are written out twice.
void TfrmDesigner::buildMenus(QMenuBar *bar)
{
    auto *file = bar->addMenu(tr("&File"));
    file->addAction(tr("&Load (External)"));
    file->addAction(tr("&Save (External)"));
    connect(file->addAction(tr("Save (D&atabase)")), &QAction::triggered, this, &TfrmDesigner::SaveClick);
    file->addAction(tr("Page Set&up..."));
    QAction *print = file->addAction(tr("&Print..."));
    print->setShortcut(QKeySequence(tr("Ctrl+P")));
    connect(print, &QAction::triggered, this, &TfrmDesigner::PrintClick);
    connect(file->addAction(tr("Spell Check Setup")), &QAction::triggered, this, &TfrmDesigner::SpellSetupClick);
    connect(file->addAction(tr("E&xit")), &QAction::triggered, this, &QWidget::close);

    auto *edit = bar->addMenu(tr("&Edit"));
    // Makes one slot out of two member functions, one for each kind of text widget. The page is
    // read when the entry is clicked, not when the menu is built: index 1 goes to the source box,
    // and Edit and Preview both go to the layout editor.
    const auto onText = [this](void (QTextEdit::*e)(), void (QPlainTextEdit::*s)()) {
        return [this, e, s] {
            if (m_pages->currentIndex() == 1)
                (m_source->*s)();
            else
                (m_editor->*e)();
        };
    };
    connect(edit->addAction(tr("&Undo")), &QAction::triggered, this, onText(&QTextEdit::undo, &QPlainTextEdit::undo));
    connect(edit->addAction(tr("&Redo")), &QAction::triggered, this, [this] { m_editor->redo(); });
    connect(edit->addAction(tr("Cu&t")), &QAction::triggered, this, onText(&QTextEdit::cut, &QPlainTextEdit::cut));
    connect(edit->addAction(tr("&Copy")), &QAction::triggered, this, onText(&QTextEdit::copy, &QPlainTextEdit::copy));
    connect(edit->addAction(tr("&Paste")), &QAction::triggered, this, onText(&QTextEdit::paste, &QPlainTextEdit::paste));
    connect(edit->addAction(tr("Cle&ar")), &QAction::triggered, this, [this] { m_editor->textCursor().removeSelectedText(); });
    connect(edit->addAction(tr("Select A&ll")), &QAction::triggered, this, onText(&QTextEdit::selectAll, &QPlainTextEdit::selectAll));
    QAction *find = edit->addAction(tr("&Find..."));
    find->setShortcut(QKeySequence(tr("Ctrl+F")));
    connect(find, &QAction::triggered, this, &TfrmDesigner::FindClick);

    auto *view = bar->addMenu(tr("&View"));
    connect(view->addAction(tr("&Source...")), &QAction::triggered, this, [this] { m_pages->setCurrentIndex(1); });
    m_mergeMenu = view->addAction(tr("Merge Fields"));
    // Qt flips the check mark itself before it emits triggered; ToggleMergeFieldsClick() then sets
    // it again from the panel's real state.
    m_mergeMenu->setCheckable(true);
    connect(m_mergeMenu, &QAction::triggered, this, &TfrmDesigner::ToggleMergeFieldsClick);
    connect(view->addAction(tr("Preview")), &QAction::triggered, this, [this] { m_pages->setCurrentIndex(2); });
    connect(view->addAction(tr("Load &Pictures")), &QAction::triggered, this, &TfrmDesigner::LoadPicturesClick);

    auto *insert = bar->addMenu(tr("&Insert"));
    connect(insert->addAction(tr("&Picture...")), &QAction::triggered, this, &TfrmDesigner::InsertImageClick);
    connect(insert->addAction(tr("Horizontal &Line")), &QAction::triggered, this, [this] { insertHtml(QStringLiteral("<hr>")); });
    QAction *hyperlink = insert->addAction(tr("H&yperlink..."));
    hyperlink->setShortcut(QKeySequence(tr("Ctrl+L")));
    connect(hyperlink, &QAction::triggered, this, &TfrmDesigner::HyperlinkClick);
    // A line separator breaks the line inside the current paragraph, so list membership and block
    // format carry on, while insertBlock() below starts a new paragraph.
    connect(insert->addAction(tr("Line &Break")), &QAction::triggered, this, [this] { m_editor->textCursor().insertText(QString(QChar::LineSeparator)); });
    connect(insert->addAction(tr("P&aragraph")), &QAction::triggered, this, [this] { m_editor->textCursor().insertBlock(); });
    connect(insert->addAction(tr("&Division")), &QAction::triggered, this, [this] { m_editor->textCursor().insertBlock(); });
    connect(insert->addAction(tr("&No-Break Space")), &QAction::triggered, this, [this] { m_editor->textCursor().insertText(QString(QChar::Nbsp)); });
    connect(insert->addAction(tr("Date")), &QAction::triggered, this, [this] { m_editor->textCursor().insertText(m_model.dateText()); });
    connect(insert->addAction(tr("DateTime")), &QAction::triggered, this, [this] { m_editor->textCursor().insertText(m_model.dateTimeText()); });

    auto *format = bar->addMenu(tr("F&ormat"));
    connect(format->addAction(tr("&Font...")), &QAction::triggered, this, &TfrmDesigner::FontClick);
    auto *paragraph = format->addMenu(tr("&Paragraph"));
    auto *alignment = paragraph->addMenu(tr("&Alignment"));
    connect(alignment->addAction(tr("&None")), &QAction::triggered, this, [this] {
        QTextCursor c = m_editor->textCursor();
        QTextBlockFormat f = c.blockFormat();
        // The property is removed and the format set as a whole, because merging a format can only
        // add or overwrite properties and would leave the old alignment in place.
        f.clearProperty(QTextFormat::BlockAlignment);
        c.setBlockFormat(f);
    });
    const std::pair<QString, Qt::Alignment> aligns[] = {{tr("Left"), Qt::AlignLeft},
                                                        {tr("Center"), Qt::AlignHCenter},
                                                        {tr("Right"), Qt::AlignRight},
                                                        {tr("Justified"), Qt::AlignJustify}};
    for (const auto &[text, align] : aligns) {
        const Qt::Alignment a = align;
        connect(alignment->addAction(text), &QAction::triggered, this, [this, a] { m_editor->setAlignment(a); });
    }
    auto *bullets = paragraph->addMenu(tr("&Bullets"));
    connect(bullets->addAction(tr("Numbers")), &QAction::triggered, this,
            [this] { m_editor->textCursor().createList(QTextListFormat::ListDecimal); });
    connect(bullets->addAction(tr("Bullets")), &QAction::triggered, this,
            [this] { m_editor->textCursor().createList(QTextListFormat::ListDisc); });
    connect(bullets->addAction(tr("N&one")), &QAction::triggered, this, [this] {
        QTextCursor c = m_editor->textCursor();
        changeListLevel(c, -1000); // every level back: the paragraphs leave their lists
    });
    connect(format->addAction(tr("Next Level")), &QAction::triggered, this, [this] { ListLevelClick(1); });
    connect(format->addAction(tr("Prior Level")), &QAction::triggered, this, [this] { ListLevelClick(-1); });
    auto *background = format->addMenu(tr("&Background"));
    background->setObjectName(QStringLiteral("Background"));
    auto *picture = background->addMenu(tr("&Picture"));
    connect(picture->addAction(tr("&Choose...")), &QAction::triggered, this, [this] {
        TfrmInsertImage dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The address goes into the model first, since the load call is given only the fetcher.
        // The page is repainted after a failed load too, because the address has changed either
        // way.
        m_model.setBackgroundAddress(dialog.address());
        if (auto loaded = m_model.loadBackgroundPicture(m_fetcher); !loaded)
            m_prompter.error(kCaption, loaded.error());
        applyPageColor();
    });
    connect(picture->addAction(tr("C&lear")), &QAction::triggered, this, [this] {
        // An empty address is enough to remove the picture from view: applyPageColor() checks the
        // address before it looks at the picture.
        m_model.setBackgroundAddress(QString());
        applyPageColor();
    });
    connect(background->addAction(tr("&Color...")), &QAction::triggered, this, [this] {
        // Without a page colour the dialog opens on white.
        ColorValue v = m_model.pageColor().value_or(0xFFFFFF);
        const QColor c = QColorDialog::getColor(QColor(QLatin1Char('#') + webColor(v)), this);
        if (!c.isValid())
            return;
        ColorValue chosen = 0;
        // QColor::name() gives "#rrggbb" and the parser is handed the digits alone, so pure red,
        // "#ff0000", arrives as "ff0000". webColor() is the reverse direction, which is why the
        // '#' is put in front of its result.
        colorFromWeb(c.name().mid(1), &chosen);
        m_model.setPageColor(chosen);
        applyPageColor();
    });
    // Signatures offer no page background. The entry in the parent menu is the submenu's action,
    // so that is what has to be hidden.
    if (m_model.signatureMode())
        background->menuAction()->setVisible(false);

    auto *table = bar->addMenu(tr("T&able"));
    connect(table->addAction(tr("Create Table")), &QAction::triggered, this, [this] {
        QTextCursor cursor = m_editor->textCursor();
        insertTable(cursor);
        // textCursor() returns a copy. The editor's caret follows the position insertTable() left
        // in it only when the copy is handed back.
        m_editor->setTextCursor(cursor);
    });
    const std::pair<QString, TableCommand> commands[] = {{tr("Insert Row"), TableCommand::InsertRow},
                                                         {tr("Insert Column"), TableCommand::InsertColumn},
                                                         {tr("Delete Row"), TableCommand::DeleteRow},
                                                         {tr("Delete Column"), TableCommand::DeleteColumn},
                                                         {tr("Combine Cells"), TableCommand::MergeCells}};
    for (const auto &[text, command] : commands) {
        const TableCommand c = command;
        connect(table->addAction(text), &QAction::triggered, this, [this, c] {
            QTextCursor cursor = m_editor->textCursor();
            applyTableCommand(cursor, c);
        });
    }
    connect(table->addAction(tr("Split Cell")), &QAction::triggered, this, &TfrmDesigner::SplitCellClick);
}

// Fills the window for one document. Trouble with the inquiry list or the merge tree is reported
// and loading goes on, since the text can be edited without them; only a failure to load the
// document itself is returned, and then title, colour and page stay as they were.
Result<void> TfrmDesigner::load(std::optional<qint64> id)
{
    if (!m_model.signatureMode()) {
        auto numbers = m_model.inquiryNumbers();
        if (!numbers) {
            m_prompter.error(kCaption, tr("Error loading the list of inquiries from database!") + kCrLf + numbers.error());
        } else {
            QStringList sorted = *numbers;
            // Sorts as text, not by value, so "10" comes before "9". The first entry becomes the
            // current one and is the preview's merge source until the user picks another.
            sorted.sort();
            m_inquiries->addItems(sorted);
            if (sorted.isEmpty())
                m_prompter.message(prompt::Kind::Confirmation, kCaption,
                                   tr("No inquiries have been found, merge capabilities will be limited"));
        }
        auto tree = m_model.loadMergeTree();
        if (!tree) {
            m_prompter.error(kCaption, tr("Error listing \"Merge Fields\"!") + kCrLf + tree.error());
        } else {
            m_mergeFields->setGroups(*tree);
            m_tree->expandAll();
        }
    } else {
        m_inquiries->hide();
        if (auto *toggle = findChild<QAction *>(QStringLiteral("ToggleMergeFields")))
            toggle->setVisible(false);
        m_mergeMenu->setVisible(false);
    }
    auto loaded = m_model.load(id);
    if (!loaded)
        return loaded;
    setWindowTitle(m_model.caption());
    // Called directly because selecting page 0 below emits no signal when it is already the
    // current page, and pageChanged() would then not do it.
    applyPageColor();
    m_pages->setCurrentIndex(0);
    return {};
}

// Paints the editor's background from the model. Both colour and picture use the Base role, so a
// picture set second replaces the colour.
void TfrmDesigner::applyPageColor()
{
    QPalette p = m_editor->palette();
    const auto color = m_model.pageColor();
    // The fallback is read from the dialog's palette, not from the editor's, which may still hold
    // the colour of an earlier call.
    p.setColor(QPalette::Base, color ? QColor(QLatin1Char('#') + webColor(*color)) : palette().color(QPalette::Base));
    // The background picture, scaled by the screen's resolution over 96, behind the text.
    if (!m_model.backgroundAddress().isEmpty() && !m_model.backgroundPicture().isNull()) {
        // At 120 dpi the scale is 120 / 96 = 1.25, and a picture of 400 by 200 pixels is drawn at
        // 500 by 250. The brush repeats it where the editor is larger.
        const qreal scale = logicalDpiX() / 96.0;
        const QImage &picture = m_model.backgroundPicture();
        p.setBrush(QPalette::Base, QBrush(QPixmap::fromImage(picture.scaled(picture.size() * scale))));
    }
    m_editor->setPalette(p);
}

// Runs on each change of tab. The model learns the new page before its source text or preview is
// asked for.
void TfrmDesigner::pageChanged(int index)
{
    // SaveClick() moves the tab to a page the model is already on, so the model must not be told
    // again.
    if (m_syncing)
        return;
    m_model.setPage(DesignerPage(index));
    m_syncing = true;
    if (index == 1)
        m_source->setPlainText(m_model.sourceText());
    m_syncing = false;
    if (index == 2)
        showPreview();
    applyPageColor();
}

void TfrmDesigner::showPreview()
{
    // For templates the selected inquiry number is passed, which is an empty string when the list
    // has no entries. A signature whose inquiry box is hidden passes an empty string as well.
    auto text = m_model.buildPreview(m_inquiries->isVisible() || !m_model.signatureMode() ? m_inquiries->currentText() : QString());
    if (!text) {
        m_prompter.error(kCaption, text.error());
        return;
    }
    m_preview->setHtml(*text);
}

// Saving can move the model to another page. The tab is compared with the model afterwards and
// follows it before any error is shown, so the message appears over the page the model is on.
void TfrmDesigner::SaveClick()
{
    const int before = m_pages->currentIndex();
    auto saved = m_model.save();
    if (m_model.page() != DesignerPage(before)) {
        m_syncing = true;
        m_pages->setCurrentIndex(int(m_model.page()));
        m_syncing = false;
    }
    if (!saved)
        m_prompter.error(kCaption, saved.error());
}

// The panel's visibility is the one true state. The menu entry arrives with its mark already
// flipped, the tool button leaves the mark alone, and setting it from the panel makes both agree.
// setChecked() does not emit triggered, so this does not call itself.
void TfrmDesigner::ToggleMergeFieldsClick()
{
    m_treePanel->setVisible(!m_treePanel->isVisible());
    m_mergeMenu->setChecked(m_treePanel->isVisible());
}

void TfrmDesigner::InsertImageClick()
{
    TfrmInsertImage dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextCursor cursor = m_editor->textCursor();
    if (auto inserted = m_model.insertPicture(m_fetcher, dialog.address(), cursor); !inserted)
        m_prompter.error(kCaption, inserted.error());
}

void TfrmDesigner::LoadPicturesClick()
{
    // Shows one message for each picture that could not be fetched.
    for (const QString &failed : m_model.fetchDocumentPictures(m_fetcher))
        m_prompter.error(kCaption, tr("Unable to load image ") + failed);
}

void TfrmDesigner::tvMergeFieldsDblClick(const QModelIndex &index)
{
    // Group rows are headings with nothing to insert, and a field goes in only while the Edit page
    // is in front, where the user can see where it lands.
    if (!index.isValid() || index.data(int(MergeTreeRole::IsGroup)).toBool() || m_pages->currentIndex() != 0)
        return;
    m_editor->textCursor().insertText(index.data(int(MergeTreeRole::InsertText)).toString());
}

void TfrmDesigner::insertHtml(const QString &html) { m_editor->textCursor().insertHtml(html); }

void TfrmDesigner::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // A chooser supplied in m_tools takes the place of the system print dialog; the lambda is
    // called on the spot and runs only without one. False means cancelled, and nothing is printed.
    const bool chosen = m_tools.choosePrinter ? m_tools.choosePrinter(printer) : [&] {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!chosen)
        return;
    // The Source page prints what it shows; the other pages print the document.
    if (m_pages->currentIndex() == 1) {
        // A temporary document takes the source as plain text, so the markup is printed as
        // characters and is not rendered.
        QTextDocument source;
        source.setPlainText(m_source->toPlainText());
        source.print(&printer);
    } else {
        m_editor->document()->print(&printer);
    }
}

// Opens the dictionary before touching the page, so a missing one leaves the user where they were.
void TfrmDesigner::CheckSpellingClick()
{
    auto checker = spelling::openMainDictionary(m_tools.dictionaryFolders, userWordListPath());
    if (!checker) {
        m_prompter.error(kCaption, checker.error());
        return;
    }
    // The session works on the layout document, so that page is brought to the front first. The
    // signal is handled at once, which means pageChanged() has finished before the session is
    // created.
    if (m_pages->currentIndex() != 0)
        m_pages->setCurrentIndex(0);
    // The session uses the checker and the dialog uses the session; declared in this sequence,
    // they are destroyed in reverse and none outlives what it refers to.
    SpellSession session(*m_editor->document(), **checker, SpellOptions::load(spellConfigPath()));
    TSpellCheckDialog dialog(session, m_prompter, this);
    if (dialog.start())
        dialog.exec();
}

void TfrmDesigner::SpellSetupClick()
{
    TSpellSetupDialog dialog(SpellOptions::load(spellConfigPath()), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The folder may not exist on first use, and it has to be there before the file is written.
    // CheckSpellingClick() reads the options afresh each time, so saved changes apply from the
    // next check.
    QDir().mkpath(QFileInfo(spellConfigPath()).absolutePath());
    if (auto saved = dialog.options().save(spellConfigPath()); !saved)
        m_prompter.error(kCaption, saved.error());
}

void TfrmDesigner::FindClick()
{
    // Created on first use and then reused, so the dialog keeps its state between searches; it is
    // shown without blocking the editor.
    if (!m_find)
        m_find = new TFindReplaceDialog(m_editor, this);
    const QString selected = m_editor->textCursor().selectedText();
    // Qt marks paragraph breaks in selected text with U+2029 rather than a newline. A selection
    // across paragraphs, or an empty one, leaves the previous search text in place.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_find->edtFind->setText(selected);
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

void TfrmDesigner::FontClick()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_editor->currentFont(), this);
    if (!ok)
        return;
    QTextCursor cursor = m_editor->textCursor();
    applyFont(cursor, font);
}

void TfrmDesigner::HyperlinkClick()
{
    QTextCursor cursor = m_editor->textCursor();
    // On an existing link the dialog opens with that link; elsewhere it starts with an empty
    // address and the selected text as caption.
    Hyperlink current = hyperlinkAt(cursor).value_or(Hyperlink{QString(), cursor.selectedText()});
    THyperlinkDialog dialog(current, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A refused address is reported, and the return leaves the editor's own cursor as it was.
    if (!setHyperlink(cursor, dialog.link())) {
        m_prompter.error(kCaption, tr("\"%1\" is not a web or e-mail address.").arg(dialog.link().address));
        return;
    }
    m_editor->setTextCursor(cursor);
}

// A positive delta moves deeper and a negative one back; the menus and buttons pass 1 and -1.
void TfrmDesigner::ListLevelClick(int delta)
{
    QTextCursor cursor = m_editor->textCursor();
    changeListLevel(cursor, delta);
}

void TfrmDesigner::BordersClick(BorderChoice choice)
{
    QTextCursor cursor = m_editor->textCursor();
    if (!applyBorders(cursor, choice))
        m_prompter.information(kCaption, tr("Place the cursor in a table to set its borders."));
}

void TfrmDesigner::SplitCellClick()
{
    QTextCursor cursor = m_editor->textCursor();
    splitCell(cursor);
}

// Accepts or ignores the event itself and does not pass it to QDialog::closeEvent(), which would
// call reject() and lead back to close().
void TfrmDesigner::closeEvent(QCloseEvent *event)
{
    // Without changes there is nothing to ask, and once reject() has set m_closing the question is
    // not put a second time.
    if (m_closing || !m_model.modified()) {
        event->accept();
        return;
    }
    const auto answer = m_prompter.message(prompt::Kind::Confirmation, kCaption, tr("Do you want to save the changes you made?"),
                                           prompt::Buttons::YesNoCancel);
    if (answer == prompt::Answer::Cancel) {
        event->ignore();
        return;
    }
    if (answer == prompt::Answer::Yes)
        SaveClick();
    event->accept();
}

// close() sends the event to closeEvent() and returns false when the user cancels, in which case
// the dialog stays open. m_closing is set before the base call, so a close event raised by it
// passes straight through.
void TfrmDesigner::reject()
{
    // Escape and the window's close button ask the same question.
    if (close()) {
        m_closing = true;
        QDialog::reject();
    }
}

} // namespace kv::authoring
