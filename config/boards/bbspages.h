/*
 * Declares wizard pages that keep their own working values and reach everything shared through one
 * base class. Control enters through the slots and the wizard's overrides: SetWizardManager sets
 * up the buttons, LoadState fills a page, NextPageEvent checks and navigates, and SaveState hands
 * the values on. Pages refer to each other by name through the bbspages functions, so no page
 * class here needs to know another.
 */
#pragma once

// The board maintenance pages: the entry page (TBBSMaintMainForm), the menu
// of one board (TBBSBoardEditForm), the board's settings (TBBSMainEditForm),
// its subscribers and moderators (TBBSUserEditForm), the choice of a board
// (TBBSSelectBoardForm) and the confirmation of a board's deletion
// (TBBSConfirmDeleteForm). What they share lives in TBBSData.

#include "bbsdata.h"

#include <config/core/wizard.h>

#include <QString>

#include <functional>
#include <vector>

namespace kv::config {

namespace bbspages {
// Each name serves as the registry key, as the navigation target and as the class name handed to
// WizardPage, so the three must stay equal.
inline QString maintMain() { return QStringLiteral("TBBSMaintMainForm"); }
inline QString boardEdit() { return QStringLiteral("TBBSBoardEditForm"); }
inline QString mainEdit() { return QStringLiteral("TBBSMainEditForm"); }
inline QString userEdit() { return QStringLiteral("TBBSUserEditForm"); }
inline QString selectBoard() { return QStringLiteral("TBBSSelectBoardForm"); }
inline QString confirmDelete() { return QStringLiteral("TBBSConfirmDeleteForm"); }
inline QString postMaint() { return QStringLiteral("TBBSPostMaintForm"); }
// One text covers both grounds for refusal, an empty name and one already in use.
inline QString invalidName()
{
    return QStringLiteral("Unable to save this bulletin board.\r\n\r\nThe name you specified is either invalid or is currently\r\n"
                          "being used by another bulletin board.  Please rename\r\nyour bulletin board and try again.");
}
} // namespace bbspages

// The pages' common ground: the board data and one way to report a failure.
class BoardPage : public WizardPage {
    Q_OBJECT
public:
    BoardPage(const QString &className, const PageContext &context) : WizardPage(className, context) {}

protected:
    // Looked up in the session at each call instead of being kept, so the pages share one
    // instance, which is created at the first use.
    TBBSData &bbs() const { return TBBSData::of(data()); }
    // Runs a step; a database error is shown and the page stays.
    bool guarded(const std::function<void()> &body);
    // Gives an empty pair of quotes when no board is open, as boardName() is then empty.
    QString quotedBoardName() const { return QLatin1Char('"') + bbs().boardName() + QLatin1Char('"'); }
};

class TBBSMaintMainForm : public BoardPage {
    Q_OBJECT
public:
    explicit TBBSMaintMainForm(const PageContext &context) : BoardPage(bbspages::maintMain(), context) {}
    bool isExitPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    QString title() const override { return QStringLiteral("  Bulletin Board System Maintenance"); }

    static QString newText() { return QStringLiteral("Create a new bulletin board."); }
    static QString editText()
    {
        return QStringLiteral("Edit an existing bulletin board, perform any required maintenance on posts, assign\rmembership to users.");
    }
    static QString deleteText() { return QStringLiteral("Remove a bulletin board from existence."); }

public Q_SLOTS:
    void newBoard();
    void editBoard();
    void deleteBoard();
};

// The menu keeps nothing itself: its slots open pages that work on the row already held in
// TBBSData, and Next returns to the entry page.
class TBBSBoardEditForm : public BoardPage {
    Q_OBJECT
public:
    explicit TBBSBoardEditForm(const PageContext &context) : BoardPage(bbspages::boardEdit(), context) {}
    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override;

public Q_SLOTS:
    void editSettings();
    void editUsers();
    void editPosts();
};

// Edits a copy of the board's values. LoadState takes it from the row, and SaveState writes it
// back only after NextPageEvent has accepted the name.
class TBBSMainEditForm : public BoardPage {
    Q_OBJECT
public:
    explicit TBBSMainEditForm(const PageContext &context) : BoardPage(bbspages::mainEdit(), context) {}
    bool hasNextPage() const override { return true; }
    bool hasState() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void LoadState() override;
    void SaveState() override;
    void NextPageEvent() override;
    QString helpTopic() const override { return QStringLiteral("New Bulletin Board Settings"); }
    QString title() const override { return QStringLiteral("  Bulletin Board Settings"); }

    // The two entries match the style range 0 to 1 that LoadState accepts. A third would need that
    // range widened, or style 2 would be reset to 0 on loading.
    static QStringList styles() { return {QStringLiteral("Brown Cork"), QStringLiteral("Gray Cork")}; }
    const BoardSettings &values() const { return m_values; }
    // Takes the values unchecked and emits no changed signal; the name is tested later, in
    // NextPageEvent.
    void setValues(const BoardSettings &values) { m_values = values; }

private:
    BoardSettings m_values;
};

// Works on its own copies of the two lists but writes to the log in TBBSData directly, so
// SaveState has to hand the lists back to keep both in step.
class TBBSUserEditForm : public BoardPage {
    Q_OBJECT
public:
    enum class Side { Available, Subscribed };
    explicit TBBSUserEditForm(const PageContext &context) : BoardPage(bbspages::userEdit(), context) {}
    bool hasNextPage() const override { return true; }
    bool hasState() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void LoadState() override;
    void SaveState() override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  Bulletin Board Subscriptions"); }

    const MemberList &available() const { return m_available; }
    const MemberList &subscribed() const { return m_subscribed; }
    // Selects entries of a list by their text ("//" + department for a header).
    void select(Side side, int row, bool selected);
    void selectText(Side side, const QString &text);

public Q_SLOTS:
    void add();
    void remove();
    void addAll();
    void removeAll();
    void setModerator();
    void clearModerator();

private:
    // Returns a reference, so select and selectText change the page's list and not a copy.
    MemberList &list(Side side) { return side == Side::Available ? m_available : m_subscribed; }
    MemberList m_available;
    MemberList m_subscribed;
};

class TBBSSelectBoardForm : public BoardPage {
    Q_OBJECT
public:
    // One board as the selection shows it, with the last post already turned into display text.
    // bbsId is what NextPageEvent opens the board by.
    struct Row {
        int bbsId = 0;
        QString name;
        int posts = 0;
        QString lastPostOn;
        QString lastPostBy;
    };
    explicit TBBSSelectBoardForm(const PageContext &context) : BoardPage(bbspages::selectBoard(), context) {}
    bool hasNextPage() const override { return true; }
    bool hasState() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void LoadState() override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  Select Bulletin Board"); }

    const std::vector<Row> &rows() const { return m_rows; }
    int selected() const { return m_selected; }
    // The row of that board name, or -1.
    int findRow(const QString &name) const;

public Q_SLOTS:
    void select(int row);
    // A double click: the row is chosen as by Next.
    void activate(int row);

private:
    std::vector<Row> m_rows;
    // An index into m_rows, or -1 while no valid row is selected.
    int m_selected = -1;
    // Turns true once a board was opened and is not reset, which suffices because the page is
    // created anew each time it is shown.
    bool m_chosen = false;
};

class TBBSConfirmDeleteForm : public BoardPage {
    Q_OBJECT
public:
    explicit TBBSConfirmDeleteForm(const PageContext &context) : BoardPage(bbspages::confirmDelete(), context) {}
    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  Confirm Delete Bulletin Board"); }

    QString label() const;
    static QString confirmCaption() { return QStringLiteral("Confirm, Delete the entire bulletin board and all postings."); }
    bool confirmed() const { return m_confirmed; }

public Q_SLOTS:
    // Switches Next along with the flag, so withdrawing the confirmation disables it again.
    void setConfirmed(bool on);

private:
    // Starts false on each new page, so an earlier confirmation does not carry over to another
    // board.
    bool m_confirmed = false;
};

// Registers the board pages (replacing the entry page's seam).
void registerBoardPages(PageRegistry &registry);

} // namespace kv::config
