/*
 * Shows a board's notes as widgets on a scrollable canvas and turns menus, shortcuts and drags
 * into calls on BulletinBoard. The board holds the data: a handler finds the note's index from its
 * uid, changes the board, and then repaints the widget from the changed note. LoadBoard has to run
 * before the window is shown, as it creates the widgets and sets the user's rights. Closing goes
 * through done, which asks about unsaved changes. showBulletinBoard runs the whole course, from
 * loading to storing the window's place.
 */
#include "bulletinboardform.h"

#include "bbspostnewdlg.h"
#include "bbspostobject.h"
#include "boardpixmaps.h"

#include <data/boards/hls.h>
#include <prompter/prompter.h>
#include <registry/formstate.h>

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace kv::boardswidgets {

using boards::BulletinBoard;
using SortKind = boards::BulletinBoard::SortKind;

namespace {
QString windowTitleFor(const QString &caption) { return caption.isEmpty() ? QStringLiteral("Bulletin Board") : caption; }
} // namespace

// Works in a fixed order: the actions come first, since the menus and the toolbar look them up by
// name, and action() gives null for a name not yet added.
TBulletinBoardForm::TBulletinBoardForm(BulletinBoard &board, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_board(board), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TBulletinBoardForm"));
    setMinimumSize(400, 300);
    resize(860, 600);
    setStyleSheet(QStringLiteral("TBulletinBoardForm { background: black; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbBoard"));
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    // Created without a parent because setWidget hands it over to the scroll area.
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("pnlCork"));
    m_canvas->setAutoFillBackground(true);
    m_scroll->setWidget(m_canvas);
    // The scroll area must not size the canvas itself: showNotes does, from the places of the
    // notes.
    m_scroll->setWidgetResizable(false);
    layout->addWidget(m_scroll, 1);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbBoard"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolBar);

    // Both new posts and properties ask for their values through this function; an empty result
    // means the user cancelled and nothing may be changed.
    m_postDialog = [this](const QString &caption, int defaultColor, const boards::PostValues &values) -> std::optional<boards::PostValues> {
        TBBSNewPostDlg dialog(caption, defaultColor, values, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.values();
    };

    addAction(QStringLiteral("actClose"), QStringLiteral("Close"), QKeySequence(Qt::Key_Escape), [this] { reject(); });
    addAction(QStringLiteral("actAddNote"), QStringLiteral("Add Note"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { AddPost(); });
    addAction(QStringLiteral("actAlign"), QStringLiteral("Align Notes"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { AlignPosts(); });
    // The lambda reads m_menuUid when the action is triggered, so it acts on the note whose menu
    // was opened last.
    addAction(QStringLiteral("actProperties"), QStringLiteral("Properties"), {}, [this] { properties(m_menuUid); });
    addAction(QStringLiteral("actDeleteNote"), QStringLiteral("Delete Note"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
              [this] { deleteNote(m_menuUid); });
    addAction(QStringLiteral("actSetDefault"), QStringLiteral("Set as Default"), {}, [this] { setAsDefault(); });
    addAction(QStringLiteral("actSelectFont"), QStringLiteral("Select Font..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { selectFont(); });
    addAction(QStringLiteral("actSave"), QStringLiteral("Save Changes"), {}, [this] { SavePosts(); });
    addAction(QStringLiteral("actAddPost"), QStringLiteral("Add Post"), {}, [this] { AddPost(); });
    addAction(QStringLiteral("actAlignAll"), QStringLiteral("Align All Notes"), {}, [this] { AlignPosts(); });
    const struct {
        const char *name;
        const char *text;
        SortKind kind;
    } sorts[] = {{"actSortPriority", "Sort by Priority, Date", SortKind::PriorityDate},
                 {"actSortColor", "Sort by Color, Date", SortKind::ColorDate},
                 {"actSortUser", "Sort by User, Date", SortKind::UserDate},
                 {"actSortDate", "Sort by Date", SortKind::Date}};
    // The kind is copied into the lambda, because s is gone by the time the action is triggered.
    for (const auto &s : sorts)
        addAction(QLatin1String(s.name), QLatin1String(s.text), {}, [this, k = s.kind] { sortPosts(k); });
    // Wraps an edit of a QTextEdit into an action handler. The post is looked up at each trigger,
    // and without one nothing happens.
    auto body = [this](auto edit) {
        return [this, edit] {
            if (TBBSPostObject *post = menuPost())
                edit(post->body);
        };
    };
    addAction(QStringLiteral("actCut"), QStringLiteral("Cut"), QKeySequence::Cut, body([](QTextEdit *e) { e->cut(); }));
    addAction(QStringLiteral("actCopy"), QStringLiteral("Copy"), QKeySequence::Copy, body([](QTextEdit *e) { e->copy(); }));
    addAction(QStringLiteral("actPaste"), QStringLiteral("Paste"), QKeySequence::Paste, body([](QTextEdit *e) { e->paste(); }));
    addAction(QStringLiteral("actBold"), QStringLiteral("Bold"), QKeySequence::Bold, body([](QTextEdit *e) {
                  // A toggle: any weight above Normal, such as DemiBold, goes back to Normal, and
                  // the rest become Bold.
                  e->setFontWeight(e->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
              }));
    addAction(QStringLiteral("actItalic"), QStringLiteral("Italic"), QKeySequence::Italic,
              body([](QTextEdit *e) { e->setFontItalic(!e->fontItalic()); }));
    addAction(QStringLiteral("actUnderline"), QStringLiteral("Underline"), QKeySequence::Underline,
              body([](QTextEdit *e) { e->setFontUnderline(!e->fontUnderline()); }));
    addAction(QStringLiteral("actBullets"), QStringLiteral("Bullets"), {}, body([](QTextEdit *e) {
                  QTextCursor c = e->textCursor();
                  if (QTextList *list = c.currentList()) {
                      QTextBlockFormat f = c.blockFormat();
                      list->remove(c.block());
                      f.setIndent(0);
                      c.setBlockFormat(f);
                  } else {
                      c.createList(QTextListFormat::ListDisc);
                  }
              }));
    addAction(QStringLiteral("actAlignLeft"), QStringLiteral("Align Left"), {}, body([](QTextEdit *e) { e->setAlignment(Qt::AlignLeft); }));
    addAction(QStringLiteral("actCenter"), QStringLiteral("Center"), {}, body([](QTextEdit *e) { e->setAlignment(Qt::AlignHCenter); }));
    addAction(QStringLiteral("actAlignRight"), QStringLiteral("Align Right"), {}, body([](QTextEdit *e) { e->setAlignment(Qt::AlignRight); }));
    // The format shortcuts belong to the focused body, not to the window.
    for (const char *name : {"actCut", "actCopy", "actPaste", "actBold", "actItalic", "actUnderline"})
        action(QLatin1String(name))->setShortcutContext(Qt::WidgetShortcut);

    m_boardMenu = new QMenu(this);
    m_boardMenu->setObjectName(QStringLiteral("pmBoard"));
    m_boardMenu->addAction(action(QStringLiteral("actClose")));
    m_boardMenu->addAction(action(QStringLiteral("actAddNote")));
    m_boardMenu->addAction(action(QStringLiteral("actAlign")));
    m_boardMenu->addMenu(sortMenu());

    m_noteMenu = new QMenu(this);
    m_noteMenu->setObjectName(QStringLiteral("pmNote"));
    m_noteMenu->addAction(action(QStringLiteral("actProperties")));
    m_noteMenu->setDefaultAction(action(QStringLiteral("actProperties")));
    m_noteMenu->addAction(action(QStringLiteral("actDeleteNote")));
    m_noteMenu->addAction(action(QStringLiteral("actAddNote")));
    m_noteMenu->addAction(action(QStringLiteral("actAlign")));
    m_noteMenu->addMenu(sortMenu());
    m_noteMenu->addAction(action(QStringLiteral("actSetDefault")));

    m_bodyMenu = new QMenu(this);
    m_bodyMenu->setObjectName(QStringLiteral("pmBody"));
    for (const char *name : {"actProperties", "actAddNote", "actAlign", "actDeleteNote"})
        m_bodyMenu->addAction(action(QLatin1String(name)));
    m_bodyMenu->addMenu(sortMenu());
    QMenu *edit = m_bodyMenu->addMenu(QStringLiteral("Edit"));
    for (const char *name : {"actCut", "actCopy", "actPaste"})
        edit->addAction(action(QLatin1String(name)));
    QMenu *format = m_bodyMenu->addMenu(QStringLiteral("Format"));
    for (const char *name : {"actBold", "actItalic", "actUnderline", "actBullets", "actAlignLeft", "actCenter", "actAlignRight"})
        format->addAction(action(QLatin1String(name)));
    m_bodyMenu->addAction(action(QStringLiteral("actSelectFont")));
    m_bodyMenu->addAction(action(QStringLiteral("actSetDefault")));

    for (const char *name : {"actAddPost", "actSave", "actAlignAll"})
        m_toolBar->addAction(action(QLatin1String(name)));
    m_canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in canvas coordinates, while popup expects global ones.
    connect(m_canvas, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_boardMenu->popup(m_canvas->mapToGlobal(pos)); });
}

// Creates an action, registers it under its name and connects it. An action without a key is not
// added to the window itself and is reached only through the menus and the toolbar.
QAction *TBulletinBoardForm::addAction(const QString &name, const QString &text, const QKeySequence &key, std::function<void()> handler)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // The qualified name is required, since this class's own addAction hides the one from
        // QWidget.
        QWidget::addAction(a);
    }
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    m_actions.insert(name, a);
    return a;
}

// Gives null for an unknown name, and the callers here use the result unchecked, so a misspelt
// name crashes.
QAction *TBulletinBoardForm::action(const QString &name) const { return m_actions.value(name); }

// Each call builds another submenu, but they share the same four actions, so enabling or disabling
// one shows in each of them.
QMenu *TBulletinBoardForm::sortMenu()
{
    auto *menu = new QMenu(QStringLiteral("Sort Notes"), this);
    for (const char *name : {"actSortPriority", "actSortColor", "actSortUser", "actSortDate"})
        menu->addAction(action(QLatin1String(name)));
    return menu;
}

// The viewport's width leaves out a visible vertical scroll bar, so it is the width the user can
// really see.
int TBulletinBoardForm::boardWidth() const { return m_scroll->viewport()->width(); }

// Turns an exception into an error message, so that it does not escape into Qt's event loop. Only
// types derived from std::exception are caught.
void TBulletinBoardForm::guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        m_prompter.error(windowTitle(), QString::fromUtf8(e.what()));
    }
}

// Exceptions from the board are left to the caller. They arise before the title or a widget has
// changed, since the board is loaded first.
void TBulletinBoardForm::LoadBoard(int bbsId)
{
    m_board.LoadBoard(bbsId);
    setWindowTitle(windowTitleFor(m_board.caption()));
    QPalette p = m_canvas->palette();
    // As a brush the small cork picture is tiled over the whole canvas.
    p.setBrush(QPalette::Window, QBrush(boardPixmap(m_board.style() == 1 ? QStringLiteral("CORK2") : QStringLiteral("CORK1"))));
    m_canvas->setPalette(p);
    // qDeleteAll destroys the widgets but leaves the pointers in the container, so clear() must
    // follow before new posts are inserted.
    qDeleteAll(m_posts);
    m_posts.clear();
    for (const boards::BoardNote &note : m_board.notes())
        makePost(note);
    applyRights();
    // Comes last because it sizes the canvas around the loaded notes.
    showNotes();
}

// Disabling an action also switches off its shortcut and its menu entries. Deleting needs the same
// right as adding, which deleteNote checks again.
void TBulletinBoardForm::applyRights()
{
    const bool add = m_board.canAdd();
    for (const char *name : {"actAddNote", "actAddPost", "actSave"})
        action(QLatin1String(name))->setEnabled(add);
    action(QStringLiteral("actAddPost"))->setVisible(add);
    action(QStringLiteral("actSave"))->setVisible(add);
    action(QStringLiteral("actDeleteNote"))->setEnabled(add);
    action(QStringLiteral("actSetDefault"))->setEnabled(m_board.canSetDefault());
}

// Creates the widget for a note already on the board and connects its signals. The canvas owns the
// widget; m_posts only finds it by uid.
TBBSPostObject *TBulletinBoardForm::makePost(const boards::BoardNote &note)
{
    auto *post = new TBBSPostObject(note.uid, m_canvas);
    // A locked note gets the board menu on both its header and its body, so the entries for
    // changing a note are not offered there.
    post->setMenus(note.locked ? m_boardMenu : m_noteMenu, note.locked ? m_boardMenu : m_bodyMenu);
    post->setBodyText(note.message);
    post->setLocked(note.locked);
    post->showNote(note, QDate::currentDate());
    post->show();
    m_posts.insert(note.uid, post);
    connect(post, &TBBSPostObject::moveRequested, this, [this](int uid, int dx, int dy) {
        // Signals carry the uid, and the index is looked up at each one; a negative index means
        // the note is no longer known.
        const int i = m_board.indexOf(uid);
        if (i < 0)
            return;
        m_board.moveBy(i, dx, dy);
        // Repaints from the board, so the widget shows the place the board settled on and not the
        // raw mouse step.
        showNote(uid);
    });
    connect(post, &TBBSPostObject::resizeRequested, this, [this](int uid, int dx, int dy) {
        const int i = m_board.indexOf(uid);
        if (i < 0)
            return;
        m_board.resizeBy(i, dx, dy);
        showNote(uid);
    });
    connect(post, &TBBSPostObject::propertiesRequested, this, [this](int uid) {
        // The header's default item: Properties on the note menu; the board
        // menu of a locked note has none.
        const int i = m_board.indexOf(uid);
        if (i >= 0 && !m_board.note(i).locked)
            properties(uid);
    });
    connect(post, &TBBSPostObject::bodyChanged, this, [this, post](int uid) {
        const int i = m_board.indexOf(uid);
        // Each change writes the whole body back as RTF, so the board holds the current text when
        // it is saved.
        if (i >= 0)
            m_board.setMessage(i, post->bodyText());
    });
    // m_focusUid follows each press on a note, whereas m_menuUid changes only when a note's menu
    // opens.
    connect(post, &TBBSPostObject::activated, this, [this](int uid) { m_focusUid = uid; });
    connect(post, &TBBSPostObject::menuRequested, this, [this](int uid, QMenu *menu, QPoint at) {
        // Must be set before the popup, as the menu's actions read it to find their note.
        m_menuUid = uid;
        menu->popup(at);
    });
    return post;
}

// Repaints a single note and does nothing if either its widget or its board entry is missing. It
// does not refit the canvas; showNotes does.
void TBulletinBoardForm::showNote(int uid)
{
    const int i = m_board.indexOf(uid);
    if (TBBSPostObject *post = m_posts.value(uid); post && i >= 0)
        post->showNote(m_board.note(i), QDate::currentDate());
}

// Repaints the notes and fits the canvas around the visible ones, but never smaller than the
// viewport. With a viewport 860 wide, a note at 900 with width 200 makes the canvas 1103 wide: its
// right edge plus 3. Hidden notes do not count, so the canvas can shrink after a deletion.
void TBulletinBoardForm::showNotes()
{
    int right = 0, bottom = 0;
    for (const boards::BoardNote &n : m_board.notes()) {
        showNote(n.uid);
        if (!n.hidden) {
            right = std::max(right, n.left + n.width);
            bottom = std::max(bottom, n.top + n.height);
        }
    }
    const QSize view = m_scroll->viewport()->size();
    m_canvas->resize(std::max(view.width(), right + 3), std::max(view.height(), bottom + 3));
}

// The canvas does not follow the window by itself, so it is fitted again to the new viewport.
void TBulletinBoardForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    showNotes();
}

// The viewport may not have its final size before the window is shown, so the canvas is measured
// once more here.
void TBulletinBoardForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    showNotes();
}

// Asks for the values first and touches the board only once they are confirmed. The note must be
// on the board before makePost, which builds the widget from it.
void TBulletinBoardForm::AddPost()
{
    if (!m_board.canAdd())
        return;
    const QPoint spot = m_board.freeSpot(boardWidth());
    const boards::PostValues preset = m_board.newPostValues();
    auto values = m_postDialog(boards::boardtexts::newPostCaption(), preset.color, preset);
    if (!values)
        return;
    // Painting stays off until the font and the canvas size are set, so the half-built note is not
    // seen.
    m_scroll->setUpdatesEnabled(false);
    const int i = m_board.addNote(*values, spot);
    TBBSPostObject *post = makePost(m_board.note(i));
    QTextEdit *body = post->body;
    const QString fontName = m_board.defaultOf(QStringLiteral("font-name"));
    // Without a stored font name the editor's own family stays; the size falls back to 8 and is
    // kept at 1 or more, because setPointSize needs a positive value.
    QFont font = body->font();
    if (!fontName.isEmpty())
        font.setFamily(fontName);
    font.setPointSize(std::max(1, m_board.defaultInt(QStringLiteral("font-size"), 8)));
    // The default font covers text without a format of its own; the current font and colour apply
    // to what is typed next.
    body->document()->setDefaultFont(font);
    body->setCurrentFont(font);
    body->setTextColor(boards::fromWindowsColor(m_board.defaultInt(QStringLiteral("font-color"), 0)));
    showNotes();
    m_scroll->setUpdatesEnabled(true);
    body->setFocus();
    m_focusUid = m_board.note(i).uid;
    // Scrolling has to wait until showNotes has made the canvas large enough to hold the new note.
    m_scroll->ensureWidgetVisible(post);
}

// Takes the focus out of the note bodies and scrolls to the top left corner, then lets the board
// lay the notes out within the visible width.
void TBulletinBoardForm::AlignPosts()
{
    m_scroll->setFocus();
    m_scroll->horizontalScrollBar()->setValue(0);
    m_scroll->verticalScrollBar()->setValue(0);
    m_board.alignPosts(boardWidth());
    showNotes();
}

// Runs the same steps as AlignPosts, with the board ordering the notes by the given kind.
void TBulletinBoardForm::sortPosts(SortKind kind)
{
    m_scroll->setFocus();
    m_scroll->horizontalScrollBar()->setValue(0);
    m_scroll->verticalScrollBar()->setValue(0);
    m_board.sort(kind, boardWidth());
    showNotes();
}

// Edits an existing note through the dialog. The colour of a new post serves as the dialog's
// default, while the fields start from the note's own values. Locked or unknown notes are refused
// before the dialog opens.
void TBulletinBoardForm::properties(int uid)
{
    const int i = m_board.indexOf(uid);
    if (i < 0 || m_board.note(i).locked)
        return;
    auto values = m_postDialog(boards::boardtexts::editPostCaption(), m_board.newPostValues().color, m_board.valuesOf(i));
    if (!values)
        return;
    m_board.applyValues(i, *values);
    showNote(uid);
    if (TBBSPostObject *post = m_posts.value(uid)) {
        post->body->setFocus();
        m_scroll->ensureWidgetVisible(post);
    }
}

void TBulletinBoardForm::deleteNote(int uid)
{
    const int i = m_board.indexOf(uid);
    if (i < 0 || !m_board.canAdd())
        return;
    // The widget is not destroyed: it stays in m_posts, and the repaint hides it if the board now
    // marks the note as hidden.
    if (m_board.deleteNote(i))
        showNote(uid);
}

// Takes the font and colour at the text cursor of the note pressed last, not of the one whose menu
// was opened last.
void TBulletinBoardForm::setAsDefault()
{
    TBBSPostObject *post = m_posts.value(m_focusUid);
    const int i = m_board.indexOf(m_focusUid);
    if (!post || i < 0 || !m_board.canSetDefault())
        return;
    const QTextCharFormat f = post->body->currentCharFormat();
    const QFont font = f.font();
    // Text that was never coloured has no foreground brush, and counts as black.
    const QColor colour = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
    // pointSize() is -1 for a font sized in pixels; 8 is stored in that case.
    m_board.setAsDefault(i, font.family(), boards::toWindowsColor(colour), font.pointSize() > 0 ? font.pointSize() : 8);
}

void TBulletinBoardForm::selectFont()
{
    // The note whose menu was opened last comes first; with a uid of 0 there, the note pressed
    // last is used.
    TBBSPostObject *post = m_posts.value(m_menuUid ? m_menuUid : m_focusUid);
    if (!post || post->body->isReadOnly())
        return;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, post->body->currentFont(), this, QStringLiteral("Select Font"));
    if (ok)
        post->body->setCurrentFont(font);
}

// A failed save is reported and the window goes on.
void TBulletinBoardForm::SavePosts()
{
    guarded([this] { m_board.SavePosts(); });
}

// Closing by Escape or by the window's button ends up here too, as QDialog routes both through
// reject().
void TBulletinBoardForm::done(int result)
{
    // Without changes there is nothing to ask, and m_closing keeps the question from appearing
    // twice.
    if (m_closing || !m_board.hasChanges())
        return QDialog::done(result);
    hide();
    // Yes, No (the default) or Cancel (also the box closed).
    const int answer = m_prompter.choose(prompt::Kind::Confirmation, boards::boardtexts::closeTitle(), boards::boardtexts::closeQuestion(),
                                         prompt::Choice{{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}, 1, 2});
    if (answer == 2) {
        show();
        return;
    }
    if (answer == 0) {
        bool saved = true;
        // Not done through guarded(), which would report the error but not tell this method that
        // saving failed.
        try {
            m_board.SavePosts();
        } catch (const std::exception &e) {
            saved = false;
            m_prompter.error(windowTitle(), QString::fromUtf8(e.what()));
        }
        if (!saved) {
            show(); // nothing is lost: the board stays open with its changes
            return;
        }
    }
    // Reached after a successful save or after No, which drops the changes.
    m_closing = true;
    QDialog::done(result);
}

namespace {

const QString kPlacementSection = QStringLiteral("BulletinBoardMain");

// Puts the window where it was, unless no screen shows that place any more.
void restorePlacement(QWidget &window, const registry::FormPlacement &p)
{
    // A stored size below the window's minimum is raised to it: a width of 200 becomes 400 for
    // this form.
    const QRect frame(p.left, p.top, std::max(p.width, window.minimumWidth()), std::max(p.height, window.minimumHeight()));
    bool visible = false;
    // Any overlap with a screen's usable area is enough. Without one, for instance after a monitor
    // was unplugged, the whole stored placement is ignored, including the maximized state.
    for (const QScreen *screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(frame);
    if (!visible)
        return;
    window.resize(frame.size());
    window.move(frame.topLeft());
    // Set after the normal size and position, so the window has them to return to when it is no
    // longer maximized.
    if (p.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

// For a maximized window the normal geometry is kept, since the screen-filling one would be
// useless as a size to return to.
registry::FormPlacement placementOf(const QWidget &window)
{
    const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
    // pos() includes the window frame, just as move() does; with geometry().topLeft() the window
    // would creep by the frame's thickness at each opening.
    const QPoint at = window.isMaximized() ? normal.topLeft() : window.pos();
    return {at.x(), at.y(), normal.width(), normal.height(), window.isMaximized()};
}

} // namespace

// Returns false only when the board cannot be loaded; a placement that cannot be stored is merely
// logged. formStates may be null, and then no placement is read or written.
bool showBulletinBoard(std::shared_ptr<db::Connection> connection, const boards::BoardUser &user, int bbsId,
                       prompt::Prompter &prompter, QWidget *parent, registry::Registry *formStates)
{
    // Declared before the form, which works on it, so that it is destroyed after the form.
    boards::BulletinBoard board(std::move(connection), user);
    TBulletinBoardForm form(board, prompter, parent);
    try {
        form.LoadBoard(bbsId);
    } catch (const std::exception &e) {
        prompter.error(QStringLiteral("Bulletin Board"), QString::fromUtf8(e.what()));
        return false;
    }
    if (formStates)
        if (auto placement = registry::readFormPlacement(*formStates, kPlacementSection))
            restorePlacement(form, *placement);
    // Blocks while the window is open; the form object still exists afterwards, so its place can
    // be read below.
    form.exec();
    if (formStates) {
        // Where the window was is a convenience: a registry that cannot be
        // written costs the next opening its place, nothing else.
        Result<void> kept = registry::writeFormPlacement(*formStates, kPlacementSection, placementOf(form));
        if (!kept)
            qWarning("%s", qPrintable(kept.error()));
    }
    return true;
}

} // namespace kv::boardswidgets
