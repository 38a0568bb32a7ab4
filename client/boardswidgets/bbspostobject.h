#pragma once

// TBBSPostObject: one note on the board: the header with the expiry icon,
// the pin (drag to move, double-click for the properties) and the priority
// icon, the title, the rich-text body, and the footer with the author, the
// date and the grip (drag to resize). It shows a BoardNote and reports what
// the user does; the board window changes the note through BulletinBoard.

#include <client/boards/bulletinboard.h>

#include <QFrame>
#include <QPoint>

class QLabel;
class QMenu;
class QTextEdit;

namespace kv::boardswidgets {

class TBBSPostObject : public QFrame {
    Q_OBJECT
public:
    TBBSPostObject(int uid, QWidget *board);

    int uid() const { return m_uid; }
    // Shows the note's place, size, colour, subject, priority, expiry and author.
    void showNote(const boards::BoardNote &note, const QDate &today);
    // Loads the stored text into the body (no change is reported).
    void setBodyText(const QString &stored);
    // The body as it is stored.
    QString bodyText() const;
    void setLocked(bool locked);
    void setMenus(QMenu *headerMenu, QMenu *bodyMenu);

    QWidget *header;
    QLabel *imgExpires;
    QLabel *imgPin;
    QLabel *imgPriority;
    QLabel *lblTitle;
    QTextEdit *body;
    QLabel *lblFooter;
    QLabel *imgGrip;

Q_SIGNALS:
    void moveRequested(int uid, int dx, int dy);
    void resizeRequested(int uid, int dx, int dy);
    void propertiesRequested(int uid);
    void bodyChanged(int uid);
    void menuRequested(int uid, QMenu *menu, QPoint globalPos);
    void activated(int uid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColor(int color);

    int m_uid;
    bool m_moving = false;
    bool m_resizing = false;
    bool m_skipNextPinDown = false;
    bool m_loading = false;
    QPoint m_start;
    QMenu *m_headerMenu = nullptr;
    QMenu *m_bodyMenu = nullptr;
};

} // namespace kv::boardswidgets
