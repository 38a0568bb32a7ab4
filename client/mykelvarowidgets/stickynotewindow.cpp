/*
 * Shows sticky notes as frameless tool windows and offers a small dialog for picking the user a
 * note goes to. A window keeps its own StickyNote record: menu actions, dragging and the to-do box
 * change the window or that record, and SaveSticky copies text and bounds into it and hands it to
 * the shared StickyNotes store. Losing activation while visible triggers that save. A window whose
 * note is deleted or given to another user hides, emits noteDeleted and then deletes itself
 * through deleteLater.
 */
#include "stickynotewindow.h"

#include <client/mykelvaro/mykelvaromodels.h>
#include <prompter/prompter.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextEdit>

namespace kv::mykelvaro {

namespace {
const QString kCaption = QStringLiteral("Quenlix Kelvaro");
// Height in pixels of the strip along the top. Layout, painting, hit testing and the double click
// share it: a press above y 22 moves the note, and the child widgets start below it.
constexpr int kStrip = 22;
} // namespace

TfrmSelectUsers::TfrmSelectUsers(db::Connection &connection, QWidget *parent) : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("TfrmSelectUsers"));
    setWindowTitle(QStringLiteral("Select Users "));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Please Select"), this);
    auto *gl = new QVBoxLayout(group);
    tvUsers = new QTreeView(group);
    tvUsers->setHeaderHidden(true);
    m_users = new PickUsersModel(tvUsers);
    tvUsers->setModel(m_users);
    gl->addWidget(tvUsers);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // The box's accepted signal stays unconnected. OK runs choose() itself and accepts just when
    // that yields a user, so a click without a choice leaves the dialog open, and a caller that
    // sees Accepted can rely on SelectedUserId not being 0.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (choose())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(300, 360);
    LoadUsers();
}

// Refills the tree and returns the count reported by loadPickUsers. Expanding has to follow
// setUsers, as expandAll works on the rows the model holds at that moment.
int TfrmSelectUsers::LoadUsers()
{
    int count = 0;
    m_users->setUsers(loadPickUsers(m_connection, &count));
    tvUsers->expandAll();
    return count;
}

// An id of 0 from the model means no user; SelectedUserId then keeps its former value.
bool TfrmSelectUsers::choose()
{
    const int user = m_users->userIdAt(tvUsers->currentIndex());
    if (user == 0)
        return false;
    SelectedUserId = user;
    return true;
}

// The record is moved in and the window takes its looks from it. redNote has to exist before
// setNoteColor styles it, and layoutToDo places all three child widgets, so it comes after them.
TfrmStickyNote::TfrmStickyNote(StickyNotes &store, StickyNote note, prompt::Prompter &prompter, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_store(store), m_note(std::move(note)), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmStickyNote"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    lblToDo = new QLabel(QStringLiteral("To Do:"), this);
    lblToDo->setStyleSheet(QStringLiteral("color:#0000A0;font-weight:bold;"));
    lblToDo->move(5, 2 + kStrip);
    chkToDo = new QCheckBox(stickytexts::checkToComplete(), this);
    chkToDo->setObjectName(QStringLiteral("chkToDo"));
    redNote = new QTextEdit(this);
    redNote->setObjectName(QStringLiteral("redNote"));
    redNote->setFrameShape(QFrame::NoFrame);
    redNote->setTabChangesFocus(false);
    // Passes right clicks on the text up to this window, so that contextMenuEvent shows the note's
    // menu there instead of the editor's own.
    redNote->setContextMenuPolicy(Qt::NoContextMenu);
    // The font fields count for a note with StickyId -1 alone; for other ids they are ignored
    // here. The colour is packed with red in the low byte, so 0x0000FF gives QColor(255, 0, 0).
    if (!m_note.fontName.isEmpty() && m_note.StickyId == -1) {
        QFont f(m_note.fontName);
        if (m_note.fontSize > 0)
            f.setPointSize(m_note.fontSize);
        redNote->document()->setDefaultFont(f);
        redNote->setTextColor(QColor(m_note.fontColor & 0xFF, (m_note.fontColor >> 8) & 0xFF, (m_note.fontColor >> 16) & 0xFF));
    }
    if (!m_note.message.isEmpty())
        richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(m_note.message), *redNote->document());
    // Both setters write the shown value back into m_note, so the next save stores what is on
    // screen.
    setNoteColor(shownColor(m_note.color));
    setAlpha(shownTransparency(m_note.transparency));
    setGeometry(m_note.bounds);
    if (m_note.Completed) {
        chkToDo->setChecked(true);
        chkToDo->setText(m_note.CompletedBy + QStringLiteral(": ") + QLocale().toString(m_note.CompletedOn, QLocale::ShortFormat));
    }
    // The tick above only displays the stored state. With the flag still false and the signal not
    // yet connected, it cannot reach chkToDoClick, which would report a completion to the store
    // again.
    m_handleToDoClicks = true;
    connect(chkToDo, &QCheckBox::toggled, this, &TfrmStickyNote::chkToDoClick);
    buildMenu();
    layoutToDo();
}

void TfrmStickyNote::buildMenu()
{
    pmNote = new QMenu(this);
    // Must remain the first entry: contextMenuEvent shows or hides assigning through
    // pmNote->actions().first().
    auto *assign = pmNote->addMenu(QStringLiteral("Assign Note To..."));
    assign->setObjectName(QStringLiteral("mnuAssign"));
    // Self and All just change LinkId in the record, which reaches the store with the next save,
    // while Other User saves at once through assignToOther.
    assign->addAction(QStringLiteral("Assign Note To Self"), this, [this] { assignToSelf(m_store.user().usersId); });
    assign->addAction(QStringLiteral("Assign Note To All"), this, [this] { assignToAll(); });
    assign->addAction(QStringLiteral("Assign Note To Other User"), this, [this] {
        TfrmSelectUsers picker(m_store.connection(), this);
        if (picker.exec() == QDialog::Accepted)
            assignToOther(picker.SelectedUserId);
    });
    auto *props = pmNote->addMenu(QStringLiteral("Properties"));
    props->addAction(QStringLiteral("Set Font"), this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, redNote->currentFont(), this);
        if (!ok)
            return;
        // With a selection, only the selected text gets the font. Without one, the document
        // default changes, and text that carries its own font format keeps it.
        if (redNote->textCursor().hasSelection())
            redNote->setCurrentFont(f);
        else
            redNote->document()->setDefaultFont(f);
    });
    props->addAction(QStringLiteral("Background Color"), this, [this] {
        const QColor c = QColorDialog::getColor(m_colour, this);
        // A cancelled colour dialog returns an invalid colour.
        if (c.isValid())
            setNoteColor(c);
    });
    auto *transparency = props->addMenu(QStringLiteral("Transparency"));
    // The numbers are alpha values from 0 to 255, so 100 gives an opacity of about 0.39 and 255 a
    // solid window. The lambda copies value by name because C++17 does not let it capture a
    // structured binding directly.
    for (auto [name, value] : {std::pair{"Very Light", 100}, std::pair{"Light", 175}, std::pair{"Medium", 200}, std::pair{"Dark", 225},
                               std::pair{"Opaque", 255}})
        transparency->addAction(QString::fromLatin1(name), this, [this, value = value] { setAlpha(value); });
    auto *alignment = props->addMenu(QStringLiteral("Alignment"));
    alignment->addAction(QStringLiteral("Left"), this, [this] { redNote->setAlignment(Qt::AlignLeft); });
    alignment->addAction(QStringLiteral("Center"), this, [this] { redNote->setAlignment(Qt::AlignHCenter); });
    alignment->addAction(QStringLiteral("Right"), this, [this] { redNote->setAlignment(Qt::AlignRight); });
    pmNote->addSeparator();
    pmNote->addAction(QStringLiteral("Insert Date"), this, &TfrmStickyNote::insertDate);
    pmNote->addAction(QStringLiteral("Sticky To Do"), this, &TfrmStickyNote::toggleToDo);
    pmNote->addAction(QStringLiteral("Save Note"), this, [this] { SaveSticky(); });
    pmNote->addAction(QStringLiteral("Clear Note"), this, [this] { clearNote(); });
    pmNote->addAction(QStringLiteral("Close Note"), this, &TfrmStickyNote::closeNote);
    pmNote->addAction(QStringLiteral("Delete Note"), this, [this] { deleteNote(); });
    pmNote->addSeparator();
    pmNote->addAction(QStringLiteral("Minimize"), this, &TfrmStickyNote::minimizeNote);
    pmNote->addAction(QStringLiteral("Restore"), this, &TfrmStickyNote::restoreNote);
    pmNote->addSeparator();
    auto *defaults = pmNote->addMenu(QStringLiteral("Save Default"));
    // The name goes on the menu's action, not on the menu, because contextMenuEvent looks for a
    // QAction of that name below pmNote and hides the entry through it.
    defaults->menuAction()->setObjectName(QStringLiteral("mnuSaveDefault"));
    // Stores the picked font as the default for this note's LinkType and leaves the note itself
    // unchanged. The colour is not part of the dialog; it comes from the text at the cursor.
    defaults->addAction(QStringLiteral("Set Font"), this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, redNote->currentFont(), this);
        if (!ok)
            return;
        const QColor c = redNote->textColor();
        try {
            m_store.saveDefaultFont(m_note.LinkType, f.family(), f.pointSize(), c.red() | (c.green() << 8) | (c.blue() << 16));
        } catch (const std::exception &e) {
            m_prompter.message(prompt::Kind::Error, kCaption, QString::fromUtf8(e.what()));
        }
    });
    defaults->addAction(QStringLiteral("Position, Size, Color"), this, [this] { saveAsDefault(); });
}

// A minimized note passes its RestoreBounds, so that the small minimized shape does not become the
// default size.
void TfrmStickyNote::saveAsDefault()
{
    try {
        m_store.saveDefaults(m_note.LinkType, m_note.Minimized ? m_note.RestoreBounds : geometry(), m_note.color, m_alpha);
    } catch (const std::exception &e) {
        m_prompter.message(prompt::Kind::Error, kCaption, QString::fromUtf8(e.what()));
    }
}

// Clamps first, so the record, m_alpha and the window opacity agree: 300 becomes 255 and an
// opacity of 1.0.
void TfrmStickyNote::setAlpha(int alpha)
{
    m_alpha = std::clamp(alpha, 0, 255);
    m_note.transparency = m_alpha;
    setWindowOpacity(m_alpha / 255.0);
}

// Keeps the colour twice: as QColor for painting and packed in the record with red lowest. Red
// 255, green 128, blue 0 becomes 255 + 128 * 256 = 33023.
void TfrmStickyNote::setNoteColor(const QColor &colour)
{
    m_colour = colour;
    m_note.color = colour.red() | (colour.green() << 8) | (colour.blue() << 16);
    redNote->setStyleSheet(QStringLiteral("QTextEdit{background:%1;}").arg(colour.name()));
    update();
}

QString TfrmStickyNote::GetProperties() const { return boundsText(m_note.Minimized ? m_note.RestoreBounds : geometry()); }

// Returns false both for a deleted note, without a message, and for a failed save, after showing
// the error. The text is written out as RTF on each call, so a retry after a failure sends the
// current content.
bool TfrmStickyNote::SaveSticky()
{
    if (m_note.Deleted)
        return false;
    m_note.message = QString::fromLatin1(richtext::writeRtf(*redNote->document()));
    // While minimized, the window geometry is not the note's normal place, so the record keeps the
    // bounds it got from minimizing.
    if (!m_note.Minimized)
        m_note.bounds = geometry();
    try {
        m_store.save(m_note);
    } catch (const std::exception &e) {
        m_prompter.message(prompt::Kind::Error, kCaption, stickytexts::saveError() + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Acts on the loss of activation only. The isVisible test keeps a note that was just hidden by
// closing, deleting or reassigning from being stored again.
void TfrmStickyNote::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !m_note.Deleted)
        SaveSticky();
}

// Places the children by hand, as there is no Qt layout. The editor starts at y 24, or at 44 when
// the to-do row shows; a 200 high note with that row gets 200 - 44 - 26 = 130 for text. The 26
// pixels below stay free for the footer and the resize corner, and the minimum of 10 prevents a
// negative size on a minimized note.
void TfrmStickyNote::layoutToDo()
{
    const int top = kStrip + 2 + (m_note.ToDo && !m_note.Minimized ? 20 : 0);
    lblToDo->setVisible(m_note.ToDo && !m_note.Minimized);
    chkToDo->setVisible(m_note.ToDo && !m_note.Minimized);
    chkToDo->move(50, kStrip + 1);
    redNote->setGeometry(5, top, std::max(10, width() - 12), std::max(10, height() - top - 26));
}

void TfrmStickyNote::toggleToDo()
{
    m_note.ToDo = !m_note.ToDo;
    layoutToDo();
}

// The store records the change in m_note and returns the text to show beside the box.
void TfrmStickyNote::chkToDoClick(bool ticked)
{
    if (!m_handleToDoClicks)
        return;
    chkToDo->setText(m_store.setCompleted(m_note, ticked));
}

// The store works out the minimized bounds from the current geometry and the usable screen area,
// with 1024 x 768 standing in when there is no screen. Only then can m_note.bounds be applied.
void TfrmStickyNote::minimizeNote()
{
    if (m_note.Minimized)
        return;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    m_store.minimize(m_note, geometry(), screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    setGeometry(m_note.bounds);
    layoutToDo();
}

void TfrmStickyNote::restoreNote()
{
    if (!m_note.Minimized)
        return;
    setGeometry(m_store.restore(m_note));
    // Needed even after setGeometry: if the size does not change, Qt sends no resize event, and
    // the to-do row would keep its old visibility.
    layoutToDo();
}

// Saves before the window goes, so a failed save leaves the note on screen.
bool TfrmStickyNote::assignToOther(int usersId)
{
    m_note.LinkId = usersId;
    if (!SaveSticky())
        return false;
    if (usersId != m_store.user().usersId) {
        hide();
        // Receivers still get a valid pointer here, since deleteLater waits for the event loop.
        // That also lets the menu action that led here finish first.
        Q_EMIT noteDeleted(this);
        deleteLater();
    }
    return true;
}

// Does not destroy the window or emit noteDeleted; the object lives on hidden.
void TfrmStickyNote::closeNote()
{
    m_note.Closed = true;
    hide();
}

bool TfrmStickyNote::clearNote()
{
    if (m_prompter.message(prompt::Kind::Confirmation, kCaption, stickytexts::clearQuestion(), prompt::Buttons::YesNoCancel) != prompt::Answer::Yes)
        return false;
    redNote->clear();
    // Unticking a ticked box fires toggled, so chkToDoClick also withdraws the completion in the
    // store.
    if (m_note.ToDo)
        chkToDo->setChecked(false);
    return true;
}

// Anything but Yes cancels. If the store throws, the window stays open and no signal is sent.
bool TfrmStickyNote::deleteNote()
{
    if (m_prompter.message(prompt::Kind::Confirmation, kCaption, stickytexts::deleteQuestion(), prompt::Buttons::YesNoCancel) != prompt::Answer::Yes)
        return false;
    try {
        m_store.remove(m_note);
    } catch (const std::exception &e) {
        m_prompter.message(prompt::Kind::Error, kCaption, QString::fromUtf8(e.what()));
        return false;
    }
    hide();
    Q_EMIT noteDeleted(this);
    deleteLater();
    return true;
}

// textCursor() returns a copy, but inserting through it edits the shared document; selected text
// is replaced by the date.
void TfrmStickyNote::insertDate() { redNote->textCursor().insertText(QLocale().toString(m_store.now(), QLocale::ShortFormat)); }

void TfrmStickyNote::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Three pixels less than the window each way, leaving room for the shadow, which is the same
    // shape shifted by 3.
    shape.addRoundedRect(QRectF(0, 0, width() - 3, height() - 3), 10, 10);
    p.fillPath(shape.translated(3, 3), QColor(0, 0, 0, 60));
    p.fillPath(shape, m_colour);
    p.setPen(QColor(0xA0, 0xA0, 0xA4));
    p.drawPath(shape);
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA4), 1, Qt::DotLine));
    p.drawLine(0, kStrip, width() - 6, kStrip);
    // The grip in the middle of the strip.
    p.setPen(QColor(0x80, 0x80, 0x80));
    for (int i = 0; i < 3; ++i)
        p.drawLine(width() / 2 - 10, 7 + i * 4, width() / 2 + 10, 7 + i * 4);
    // The footer: the creator and the date.
    p.setPen(palette().color(QPalette::Shadow));
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QPoint(5, height() - 9),
               m_note.CreatedBy + QStringLiteral(" - ") + QLocale().toString(m_note.CreatedOn, QLocale::ShortFormat));
    // The resize grip.
    for (int i = 0; i < 3; ++i)
        p.drawLine(width() - 6 - i * 4, height() - 6, width() - 6, height() - 6 - i * 4);
}

// Chooses the drag mode from where the press lands. In a 200 x 200 note, x and y both above 180
// start a resize; elsewhere below the strip nothing is dragged.
void TfrmStickyNote::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (pos.y() < kStrip)
        m_drag = Drag::Move;
    else if (pos.x() > width() - 20 && pos.y() > height() - 20)
        m_drag = Drag::Size;
    else
        m_drag = Drag::None;
    m_dragFrom = event->globalPosition().toPoint();
}

// Mouse tracking also delivers moves with no button down, and the left button test drops them.
void TfrmStickyNote::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton))
        return;
    // Global coordinates are needed because the window moves under the pointer. Each event applies
    // just the step since the last: from (500, 300) to (510, 305) moves the note by (10, 5).
    const QPoint now = event->globalPosition().toPoint();
    const QPoint delta = now - m_dragFrom;
    m_dragFrom = now;
    if (m_drag == Drag::Move) {
        move(pos() + delta);
        return;
    }
    const ResizeOutcome out = constrainResize(size() + QSize(delta.x(), delta.y()), m_note.Minimized);
    if (out.accepted)
        resize(out.size);
}

void TfrmStickyNote::mouseReleaseEvent(QMouseEvent *) { m_drag = Drag::None; }

void TfrmStickyNote::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->position().y() >= kStrip)
        return;
    if (m_note.Minimized)
        restoreNote();
    else
        minimizeNote();
}

// The menu is built once, so its entries are adjusted before each popup. Where the user's settings
// require an admin for assigning, only a supervisor sees that entry.
void TfrmStickyNote::contextMenuEvent(QContextMenuEvent *event)
{
    // Assigning is for personal notes only.
    pmNote->actions().first()->setVisible(m_note.LinkType == QLatin1String("P")
                                          && (!m_store.user().requireAdminToAssign || m_store.user().supervisor));
    if (auto *defaults = pmNote->findChild<QAction *>(QStringLiteral("mnuSaveDefault")))
        defaults->setVisible(m_store.canChangeDefaults());
    pmNote->popup(event->globalPos());
}

void TfrmStickyNote::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutToDo();
    QPainterPath region;
    region.addRoundedRect(QRectF(0, 0, width() - 3, height() - 3), 10, 10);
    region.addRoundedRect(QRectF(5, 10, width() - 6, height() - 10), 10, 10);
    setMask(QRegion(region.toFillPolygon().toPolygon()));
}

// The pointers are QPointer because notes delete themselves; an entry then turns null, so test it
// before use.
std::vector<QPointer<TfrmStickyNote>> showStickyNotes(StickyNotes &store, const QString &kind, int ownerId, prompt::Prompter &prompter,
                                                      QWidget *owner)
{
    std::vector<QPointer<TfrmStickyNote>> out;
    for (StickyNote &n : store.load(kind, ownerId)) {
        auto *w = new TfrmStickyNote(store, std::move(n), prompter, owner);
        // Has to be set before show(). Otherwise each new note would take the focus from the
        // owner.
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->show();
        out.emplace_back(w);
    }
    return out;
}

TfrmStickyNote *newStickyNote(StickyNotes &store, const QString &kind, int ownerId, prompt::Prompter &prompter, QWidget *owner)
{
    StickyNote n = store.newNote(kind, ownerId);
    if (owner) {
        // Puts the note 60 pixels below the owner's top and near its middle: an 800 wide owner
        // gives x = 400 - 93 = 307. Without an owner the bounds from the store stand.
        const QPoint at = owner->mapToGlobal(QPoint(owner->width() / 2 - 93, 60));
        n.bounds.moveTopLeft(at);
    }
    auto *w = new TfrmStickyNote(store, std::move(n), prompter, owner);
    w->show();
    w->activateWindow();
    w->redNote->setFocus();
    return w;
}

} // namespace kv::mykelvaro
