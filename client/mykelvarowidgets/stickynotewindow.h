#pragma once

// TfrmStickyNote: a floating, frameless, semi-transparent rich-text note over
// its owner window, stored whenever it loses the focus. Windows that show
// notes (the dashboard for personal notes, the inquiry window for an
// inquiry's notes) call showStickyNotes and newStickyNote.

#include <client/mykelvaro/stickynotes.h>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QTreeView;
class QTextEdit;

namespace kv::prompt {
class Prompter;
}

namespace kv::mykelvaro {

class PickUsersModel;

// TfrmSelectUsers: the user picker, users under their departments.
class TfrmSelectUsers : public QDialog {
    Q_OBJECT
public:
    TfrmSelectUsers(db::Connection &connection, QWidget *parent = nullptr);
    int LoadUsers();
    int SelectedUserId = 0;
    QTreeView *tvUsers = nullptr;
    // OK: a user node (or a department node, standing for its first user) is chosen.
    bool choose();

private:
    db::Connection &m_connection;
    PickUsersModel *m_users = nullptr;
};

class TfrmStickyNote : public QWidget {
    Q_OBJECT
public:
    TfrmStickyNote(StickyNotes &store, StickyNote note, prompt::Prompter &prompter, QWidget *owner);

    StickyNote &note() { return m_note; }
    // Stores the note (insert the first time, then update) unless deleted;
    // an error is shown and the note stays as it is.
    bool SaveSticky();
    // "Name=Value" lines of the restore bounds.
    QString GetProperties() const;

    void setAlpha(int alpha);
    int alpha() const { return m_alpha; }
    void setNoteColor(const QColor &colour);
    void toggleToDo();
    void minimizeNote();
    void restoreNote();
    void assignToSelf(int usersId) { m_note.LinkId = usersId; }
    void assignToAll() { m_note.LinkId = 0; }
    // "Assign Note To Other User" after the picker's OK: stored at once; a
    // note given to someone else leaves this user's screen.
    bool assignToOther(int usersId);
    void closeNote();
    // "Position, Size, Color" under "Save Default".
    void saveAsDefault();
    // The answer to the confirmation is asked through the prompter.
    bool deleteNote();
    bool clearNote();
    void insertDate();

    QTextEdit *redNote = nullptr;
    QCheckBox *chkToDo = nullptr;
    QLabel *lblToDo = nullptr;
    QMenu *pmNote = nullptr;

Q_SIGNALS:
    void noteDeleted(TfrmStickyNote *note);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenu();
    void layoutToDo();
    void chkToDoClick(bool ticked);

    StickyNotes &m_store;
    StickyNote m_note;
    prompt::Prompter &m_prompter;
    QColor m_colour;
    int m_alpha = 210;
    bool m_handleToDoClicks = false;
    QPoint m_dragFrom;
    enum class Drag { None, Move, Size } m_drag = Drag::None;
};

// The notes of kind for owner (and those for every owner), each shown over
// `owner`; closed by the owner when it goes.
std::vector<QPointer<TfrmStickyNote>> showStickyNotes(StickyNotes &store, const QString &kind, int ownerId, prompt::Prompter &prompter,
                                                      QWidget *owner);
// A new empty note of kind for owner, shown and focused; stored at its first
// loss of focus.
TfrmStickyNote *newStickyNote(StickyNotes &store, const QString &kind, int ownerId, prompt::Prompter &prompter, QWidget *owner);

} // namespace kv::mykelvaro
