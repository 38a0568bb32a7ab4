#pragma once

// TBulletinBoardForm: one board as a cork board of notes, over BulletinBoard.
// The notes move by their pin and resize by their grip; the board, note and
// body menus add, align, sort, edit, delete and set the defaults; nothing is
// written before "Save Changes" or the question on closing.

#include <client/boards/bulletinboard.h>

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QScrollArea;
class QToolBar;

namespace kv::prompt {
class Prompter;
}

namespace kv::registry {
class Registry;
}

namespace kv::boardswidgets {

class TBBSPostObject;

class TBulletinBoardForm : public QDialog {
    Q_OBJECT
public:
    // The board and the prompter must outlive the window.
    TBulletinBoardForm(boards::BulletinBoard &board, prompt::Prompter &prompter, QWidget *parent = nullptr);

    // Loads the board (raising its messages) and shows its notes.
    void LoadBoard(int bbsId);

    // The dialog of a new post or of a post's properties; nullopt when
    // cancelled. Tests replace it.
    using PostDialog = std::function<std::optional<boards::PostValues>(const QString &caption, int defaultColor, const boards::PostValues &values)>;
    void setPostDialog(PostDialog dialog) { m_postDialog = std::move(dialog); }

    boards::BulletinBoard &board() { return m_board; }
    QScrollArea *scrollBox() const { return m_scroll; }
    TBBSPostObject *postObject(int uid) const { return m_posts.value(uid); }
    QList<TBBSPostObject *> postObjects() const { return m_posts.values(); }
    QAction *action(const QString &name) const;
    QMenu *boardMenu() const { return m_boardMenu; }
    QMenu *noteMenu() const { return m_noteMenu; }
    QMenu *bodyMenu() const { return m_bodyMenu; }
    int boardWidth() const;

    void done(int result) override;

protected:
    // The cork fills the visible board whatever the window's size.
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

public Q_SLOTS:
    void AddPost();
    void AlignPosts();
    void SavePosts();
    void sortPosts(boards::BulletinBoard::SortKind kind);
    void properties(int uid);
    void deleteNote(int uid);
    void setAsDefault();
    void selectFont();

private:
    TBBSPostObject *makePost(const boards::BoardNote &note);
    void showNotes();
    void showNote(int uid);
    QAction *addAction(const QString &name, const QString &text, const QKeySequence &key, std::function<void()> handler);
    QMenu *sortMenu();
    void applyRights();
    void guarded(const std::function<void()> &body);
    TBBSPostObject *menuPost() const { return m_posts.value(m_menuUid); }

    boards::BulletinBoard &m_board;
    prompt::Prompter &m_prompter;
    PostDialog m_postDialog;
    QScrollArea *m_scroll;
    QWidget *m_canvas;
    QToolBar *m_toolBar;
    QMenu *m_boardMenu;
    QMenu *m_noteMenu;
    QMenu *m_bodyMenu;
    QHash<QString, QAction *> m_actions;
    QHash<int, TBBSPostObject *> m_posts;
    int m_menuUid = 0;
    int m_focusUid = 0;
    bool m_closing = false;
};

// Opens board `bbsId` for the user modally, as the bulletin-board menu and
// the dashboard's board links do; false (after saying why) when it cannot.
// With `formStates` the window opens where it was last closed, at its size.
bool showBulletinBoard(std::shared_ptr<db::Connection> connection, const boards::BoardUser &user, int bbsId,
                       prompt::Prompter &prompter, QWidget *parent, registry::Registry *formStates = nullptr);

} // namespace kv::boardswidgets
