/*
 * Builds the widget for one note, paints a BoardNote into it and turns mouse presses on its parts
 * into signals. showNote and setBodyText bring the note's data in; signals tagged with the uid
 * carry the user's wishes out. A drag does not move the widget here: it emits steps, and the new
 * place arrives through a later showNote. One event filter on the child widgets handles the mouse
 * and keeps the drag state between press and release. m_loading separates text set by the program
 * from text typed by the user.
 */
#include "bbspostobject.h"

#include "boardpixmaps.h"

#include <data/boards/hls.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kv::boardswidgets {

using boards::BoardNote;

// Creates the child widgets once; their texts, colours and width-dependent positions are filled in
// by showNote, so a new object is not presentable until that has run.
TBBSPostObject::TBBSPostObject(int uid, QWidget *board) : QFrame(board), m_uid(uid)
{
    setObjectName(QStringLiteral("BBSPost%1").arg(uid));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAutoFillBackground(true);
    setMinimumSize(boards::BulletinBoard::kMinWidth, boards::BulletinBoard::kMinHeight);
    resize(200, 200);
    auto *layout = new QVBoxLayout(this);
    // One pixel on each side keeps the children off the box frame, which is one pixel wide.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setFixedHeight(23);
    // With this policy a right press arrives as a plain mouse press for eventFilter, and no
    // context-menu request climbs to the board's canvas, which would open its own menu.
    header->setContextMenuPolicy(Qt::PreventContextMenu);
    imgExpires = new QLabel(header);
    imgExpires->setObjectName(QStringLiteral("imgExpires"));
    imgExpires->setPixmap(boardPixmap(QStringLiteral("EXPIRES")));
    imgExpires->setGeometry(4, 3, 16, 16);
    imgPin = new QLabel(header);
    imgPin->setObjectName(QStringLiteral("imgPin"));
    imgPin->setPixmap(boardPixmap(QStringLiteral("PIN")));
    imgPin->setGeometry(82, 0, 26, 22);
    imgPin->setCursor(Qt::SizeAllCursor);
    imgPriority = new QLabel(header);
    imgPriority->setObjectName(QStringLiteral("imgPriority"));
    imgPriority->resize(16, 16);
    layout->addWidget(header);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFixedHeight(16);
    lblTitle->setAutoFillBackground(true);
    lblTitle->setFont(QFont(QStringLiteral("Tahoma"), 8, QFont::Bold));
    layout->addWidget(lblTitle);

    body = new QTextEdit(this);
    body->setObjectName(QStringLiteral("body"));
    body->setFrameShape(QFrame::NoFrame);
    body->document()->setDocumentMargin(4);
    body->setFocusPolicy(Qt::ClickFocus);
    body->setContextMenuPolicy(Qt::PreventContextMenu);
    // The stretch of 1 gives the body all the height that the fixed header, title and footer leave
    // over.
    layout->addWidget(body, 1);

    lblFooter = new QLabel(this);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));
    lblFooter->setFixedHeight(14);
    lblFooter->setAutoFillBackground(true);
    lblFooter->setFont(QFont(QStringLiteral("Tahoma"), 8));
    layout->addWidget(lblFooter);
    imgGrip = new QLabel(lblFooter);
    imgGrip->setObjectName(QStringLiteral("imgGrip"));
    imgGrip->setPixmap(boardPixmap(QStringLiteral("GRIP")));
    imgGrip->resize(12, 12);
    imgGrip->setCursor(Qt::SizeFDiagCursor);

    for (QWidget *w : {static_cast<QWidget *>(imgPin), static_cast<QWidget *>(imgGrip), header, static_cast<QWidget *>(lblTitle)})
        w->installEventFilter(this);
    // A QTextEdit gets its mouse events on the viewport, so filtering the editor alone would miss
    // clicks in the text.
    body->viewport()->installEventFilter(this);
    body->installEventFilter(this);
    // textChanged also fires while setBodyText fills the document; without the flag, merely
    // loading a note would count as an edit.
    connect(body, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            Q_EMIT bodyChanged(m_uid);
    });
}

// The menus stay the caller's; a null menu just means that a right click on that part requests
// nothing.
void TBBSPostObject::setMenus(QMenu *headerMenu, QMenu *bodyMenu)
{
    m_headerMenu = headerMenu;
    m_bodyMenu = bodyMenu;
}

void TBBSPostObject::setLocked(bool locked) { body->setReadOnly(locked); }

// Replaces the whole document. It is cleared first, so an empty stored text leaves an empty body
// rather than the previous one.
void TBBSPostObject::setBodyText(const QString &stored)
{
    m_loading = true;
    QTextDocument *doc = body->document();
    doc->clear();
    if (!stored.isEmpty())
        richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(stored), *doc);
    doc->setModified(false);
    m_loading = false;
}

// Latin-1 maps each byte of the RTF to one character, so the bytes pass through the QString
// unchanged.
QString TBBSPostObject::bodyText() const { return QString::fromLatin1(richtext::writeRtf(*body->document())); }

// Derives the shades from the note's colour in hue, lightness and saturation. At lightness 100 the
// title bar gets 70, the footer text 180 and the text is black; at lightness 20 the title bar gets
// 50, the footer text 100 and the text is white. Dark colours are shifted up and light ones down,
// so the parts stay distinct.
void TBBSPostObject::applyColor(int color)
{
    const QColor c = boards::fromWindowsColor(color);
    const boards::Hls hls = boards::rgbToHls(c);
    const QColor title = boards::hlsToRgb({hls.hue, hls.lightness > 30 ? hls.lightness - 30 : hls.lightness + 30, hls.saturation});
    const QColor footerText = boards::hlsToRgb({hls.hue, hls.lightness <= 100 ? hls.lightness + 80 : hls.lightness - 80, hls.saturation / 3});
    const QColor text = hls.lightness <= 64 ? QColor(Qt::white) : QColor(Qt::black);
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    // The style draws the editor's background; its style sheet takes the colour.
    body->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: none; }").arg(c.name(), text.name()));
    QPalette tp = lblTitle->palette();
    tp.setColor(QPalette::Window, title);
    tp.setColor(QPalette::WindowText, text);
    lblTitle->setPalette(tp);
    QPalette fp = lblFooter->palette();
    fp.setColor(QPalette::Window, c);
    fp.setColor(QPalette::WindowText, footerText);
    lblFooter->setPalette(fp);
}

// Repaints everything but the body text, so it can run after each drag step without disturbing
// what is being typed. The note's position is in the coordinates of the parent widget.
void TBBSPostObject::showNote(const BoardNote &note, const QDate &today)
{
    setGeometry(note.left, note.top, note.width, note.height);
    setVisible(!note.hidden);
    applyColor(note.color);
    const QString bitmap = priorityBitmap(note.priority);
    if (!bitmap.isEmpty()) {
        imgPriority->setPixmap(boardPixmap(bitmap));
        imgPriority->setToolTip(boards::boardtexts::priorityHint(note.priority));
    }
    // Placed from the right edge, so it has to be set again after a resize: in a note 200 wide the
    // icon starts at x = 175.
    imgPriority->move(note.width - 25, 2);
    // An expiry date can be valid and still be the mark of a deleted note; the clock is shown only
    // for a real expiry.
    const bool expiry = note.expires.isValid() && !boards::isDeletedExpiry(note.expires);
    imgExpires->setVisible(expiry);
    if (expiry)
        imgExpires->setToolTip(QStringLiteral("Expires ") + QLocale::c().toString(note.expires.date(), QStringLiteral("MMMM dd, yyyy")));
    lblTitle->setText(note.subject);
    // Centred, or from the left when the subject is wider than the bar.
    const bool wide = QFontMetrics(lblTitle->font()).horizontalAdvance(note.subject) > note.width - 4;
    lblTitle->setAlignment((wide ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    const QLocale locale;
    // A note posted today shows its time, an older one its date; the tooltip gives both.
    const QString when = note.postedOn.date() == today ? locale.toString(note.postedOn.time(), QLocale::LongFormat)
                                                       : locale.toString(note.postedOn.date(), QLocale::ShortFormat);
    lblFooter->setText(QLatin1Char(' ') + note.postedBy + QLatin1Char(' ') + when);
    lblFooter->setToolTip(QStringLiteral("Created By ") + note.postedBy + QStringLiteral(" on ") +
                          locale.toString(note.postedOn.date(), QLocale::ShortFormat) + QStringLiteral(" at ") +
                          locale.toString(note.postedOn.time(), QLocale::LongFormat));
    imgGrip->move(note.width - 19, 1);
}

// Returning true ends the event here; otherwise the child widget handles it as usual. The pin and
// grip are tested first because they carry the drag state.
bool TBBSPostObject::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (watched == imgPin || watched == imgGrip) {
        // The cast is made before the event type is known, so me may be used only in branches that
        // have checked for a mouse event.
        auto *me = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonDblClick && watched == imgPin) {
            // The first press of the double click has already started a move, which must end
            // before the properties open. The flag makes the next left press on the pin end
            // without starting a drag.
            m_moving = false;
            m_skipNextPinDown = true;
            Q_EMIT propertiesRequested(m_uid);
            return true;
        }
        if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            if (watched == imgPin && m_skipNextPinDown) {
                m_skipNextPinDown = false;
                return true;
            }
            // Global coordinates are needed because the widget itself moves under the mouse during
            // the drag, which would shift local ones.
            m_start = me->globalPosition().toPoint();
            (watched == imgPin ? m_moving : m_resizing) = true;
            raise();
            Q_EMIT activated(m_uid);
            return true;
        }
        if (type == QEvent::MouseMove && (m_moving || m_resizing)) {
            const QPoint now = me->globalPosition().toPoint();
            const QPoint d = now - m_start;
            // The start point advances with each move, so the signals carry steps, not totals: a
            // press at (100,100) followed by moves to (105,103) and (110,103) emits (5,3) and then
            // (5,0).
            m_start = now;
            if (m_moving)
                Q_EMIT moveRequested(m_uid, d.x(), d.y());
            else
                Q_EMIT resizeRequested(m_uid, d.x(), d.y());
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            m_moving = m_resizing = false;
            return true;
        }
    }
    if ((watched == header || watched == lblTitle) && type == QEvent::MouseButtonPress) {
        // raise() brings the note above its overlapping siblings.
        raise();
        Q_EMIT activated(m_uid);
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton && m_headerMenu)
            Q_EMIT menuRequested(m_uid, m_headerMenu, me->globalPosition().toPoint());
        // Only the right press is consumed; a left press goes on to the widget.
        return me->button() == Qt::RightButton;
    }
    if ((watched == body->viewport() || watched == body) && type == QEvent::MouseButtonPress) {
        Q_EMIT activated(m_uid);
        auto *me = static_cast<QMouseEvent *>(event);
        // Consuming the right press keeps it from the editor. Other presses fall through, so that
        // the editor can place its cursor.
        if (me->button() == Qt::RightButton && m_bodyMenu) {
            Q_EMIT menuRequested(m_uid, m_bodyMenu, me->globalPosition().toPoint());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace kv::boardswidgets
