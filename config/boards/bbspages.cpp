/*
 * Carries out the creation, editing and deletion of a board as a chain of pages. The maintenance
 * mode set on the entry page tells later pages which buttons to show and where to go next, while
 * the board row, the lists and the log travel in TBBSData. Creating runs from the settings to the
 * subscribers and writes everything there; editing returns to the board's menu after a save;
 * deleting asks for confirmation first. Queries and writes run inside guarded, so a failure ends
 * in a message.
 */
#include "bbspages.h"

#include "bbspostmaint.h"

#include <core/exception.h>
#include <db/connection.h>
#include <prompter/prompter.h>

#include <QLocale>

#include <exception>

namespace kv::config {

// Catches std::exception and its descendants; anything else passes through. Callers that navigate
// afterwards must test the result, since false means the body stopped partway.
bool BoardPage::guarded(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        prompter().error(QStringLiteral("Bulletin Board"), QString::fromUtf8(e.what()));
        return false;
    }
}

// --- TBBSMaintMainForm

void TBBSMaintMainForm::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    // Started straight on this page (the client's "Configure Bulletin
    // Boards"), Back ends the utility.
    if (manager.HasReturnPoint())
        manager.SetBackButton(QStringLiteral("&Back"), images::Back);
    else
        manager.SetBackButton(QStringLiteral("&Close"), images::Exit);
}

void TBBSMaintMainForm::newBoard()
{
    // The row must exist before the settings page opens, because that page's LoadState reads its
    // values from it, and the mode must be set because the page picks its buttons by it.
    // CreateNewBoard empties the lists, which would otherwise bring back an earlier board's
    // subscribers.
    bbs().insertBoard();
    bbs().setMaintMode(tMaintMode::mmCreate);
    bbs().CreateNewBoard();
    manager().ShowPage(bbspages::mainEdit(), true);
}

void TBBSMaintMainForm::editBoard()
{
    // No row is opened yet; the selection page does that and then branches on this mode.
    bbs().setMaintMode(tMaintMode::mmEdit);
    manager().ShowPage(bbspages::selectBoard(), true);
}

void TBBSMaintMainForm::deleteBoard()
{
    bbs().setMaintMode(tMaintMode::mmDelete);
    manager().ShowPage(bbspages::selectBoard(), true);
}

// --- TBBSBoardEditForm

void TBBSBoardEditForm::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    manager.SetNextButton(QStringLiteral("&Return"), images::Main);
}

QString TBBSBoardEditForm::title() const { return QStringLiteral("  Edit Bulletin Board ") + quotedBoardName(); }

void TBBSBoardEditForm::editSettings() { manager().ShowPage(bbspages::mainEdit(), true); }
void TBBSBoardEditForm::editUsers() { manager().ShowPage(bbspages::userEdit(), true); }
void TBBSBoardEditForm::editPosts() { manager().ShowPage(bbspages::postMaint(), true); }
void TBBSBoardEditForm::NextPageEvent() { manager().BackToPage(bbspages::maintMain()); }

// --- TBBSMainEditForm

void TBBSMainEditForm::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    manager.SetBackButton(QStringLiteral("Cancel"), images::Cancel);
    if (bbs().MaintMode() == tMaintMode::mmEdit)
        manager.SetNextButton(QStringLiteral("&Save"), images::Save);
}

void TBBSMainEditForm::LoadState()
{
    // Leaving counts as a cancel until NextPageEvent has accepted the name and cleared the flag,
    // so SaveState drops the changes on other ways out.
    bbs().setCancelOperation(true);
    m_values = bbs().settings();
    // Keeps the style a valid index into styles(), which has two entries: a stored 5 becomes 0.
    if (m_values.style < 0 || m_values.style > 1)
        m_values.style = 0;
    Q_EMIT changed();
}

void TBBSMainEditForm::NextPageEvent()
{
    bool valid = false;
    const QString name = m_values.name.trimmed();
    // An empty name is refused without a query. When the query itself fails, guarded has already
    // shown the error, so the method returns without adding the invalid-name message.
    if (!guarded([&] { valid = !name.isEmpty() && bbs().ValidName(name); }))
        return;
    if (!valid) {
        prompter().error(QStringLiteral("Bulletin Board"), bbspages::invalidName());
        return;
    }
    m_values.name = name;
    // Cleared before the page change, because SaveState reads it to tell saving from cancelling.
    // The trimmed name is put into m_values first, as that is what SaveState writes.
    bbs().setCancelOperation(false);
    if (bbs().MaintMode() == tMaintMode::mmEdit)
        manager().BackToPage(bbspages::boardEdit());
    else
        manager().ShowPage(bbspages::userEdit(), true);
}

void TBBSMainEditForm::SaveState()
{
    if (bbs().CancelOperation()) {
        guarded([this] { bbs().cancelBoard(); });
        return;
    }
    bbs().setSettings(m_values, QDateTime::currentDateTime());
    // A new board is written with its subscribers; an edited one now.
    if (bbs().MaintMode() == tMaintMode::mmEdit)
        guarded([this] { bbs().postBoard(); });
}

// --- TBBSUserEditForm

void TBBSUserEditForm::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    if (bbs().MaintMode() == tMaintMode::mmEdit)
        manager.SetBackButton(QStringLiteral("Cancel"), images::Cancel);
    manager.SetNextButton(QStringLiteral("&Save"), images::Save);
}

void TBBSUserEditForm::LoadState()
{
    const bool creating = bbs().MaintMode() == tMaintMode::mmCreate;
    // A board being created has no stored subscribers to read back, so lists kept from an earlier
    // showing are taken from TBBSData and stay in step with the log. Two empty lists mean nothing
    // was kept, and the users are loaded.
    if (creating && (!bbs().UserList().isEmpty() || !bbs().MembersList().isEmpty())) {
        m_available = bbs().UserList();
        m_subscribed = bbs().MembersList();
    } else {
        guarded([this] { members::load(*bbs().connection(), bbs().boardId(), m_available, m_subscribed); });
    }
    Q_EMIT changed();
}

void TBBSUserEditForm::SaveState()
{
    bbs().UserList() = m_available;
    bbs().MembersList() = m_subscribed;
}

void TBBSUserEditForm::select(Side side, int row, bool selected)
{
    MemberList &l = list(side);
    if (row >= 0 && row < l.size())
        l[row].selected = selected;
}

void TBBSUserEditForm::selectText(Side side, const QString &text)
{
    MemberList &l = list(side);
    for (int i = 0; i < l.size(); ++i) {
        // A moderator's entry is also found by the bare name, so "Smith" matches Smith with the
        // mark behind it. The loop does not stop at a match, so users sharing a name are selected
        // together.
        if (l[i].text == text || (!l[i].isHeader() && l[i].name() == text))
            l[i].selected = true;
    }
}

void TBBSUserEditForm::add()
{
    members::moveSelected(m_available, m_subscribed, bbs().membershipLog(), true);
    Q_EMIT changed();
}

void TBBSUserEditForm::remove()
{
    members::moveSelected(m_subscribed, m_available, bbs().membershipLog(), false);
    Q_EMIT changed();
}

void TBBSUserEditForm::addAll()
{
    // Headers are selected too, so whole departments move and tidy removes the emptied headers.
    members::selectAll(m_available);
    add();
}

void TBBSUserEditForm::removeAll()
{
    members::selectAll(m_subscribed);
    remove();
}

void TBBSUserEditForm::setModerator()
{
    members::setModerator(m_subscribed, bbs().membershipLog(), true);
    Q_EMIT changed();
}

void TBBSUserEditForm::clearModerator()
{
    members::setModerator(m_subscribed, bbs().membershipLog(), false);
    Q_EMIT changed();
}

void TBBSUserEditForm::NextPageEvent()
{
    const bool saved = guarded([this] {
        // A new board is written only now, with its subscribers, in one transaction.
        db::Connection &c = *bbs().connection();
        // The board's data module was created on this same connection, which is why its row and
        // the membership rows share the transaction.
        valueOrThrow(c.beginTransaction());
        try {
            // Posted first because the membership rows need the board's id. boardId() is read only
            // afterwards, since a new row's id is below 1 until it is saved.
            if (bbs().boardIsNew())
                bbs().postBoard();
            members::save(c, bbs().boardId(), bbs().membershipLog());
            valueOrThrow(c.commit());
        } catch (...) {
            (void)c.rollback();
            // Passed on so that guarded shows the original error; the result of the rollback is
            // ignored.
            throw;
        }
        // Cleared only after the commit, so a failed save leaves the pending changes in the log.
        bbs().membershipLog().clear();
    });
    if (!saved)
        return;
    if (bbs().MaintMode() == tMaintMode::mmEdit)
        manager().BackToPage(bbspages::boardEdit());
    else
        manager().BackToPage(bbspages::maintMain());
}

// --- TBBSSelectBoardForm

void TBBSSelectBoardForm::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    // Next stays off until select gets a valid row.
    manager.EnableNext(false);
}

void TBBSSelectBoardForm::LoadState()
{
    // Emptied before the query, so a failed one shows no boards instead of old rows.
    m_rows.clear();
    guarded([this] {
        // The subqueries keep boards without posts in the result, with a count of 0 and null for
        // the last post's date and author.
        auto rows = bbs().connection()->query(
            QStringLiteral("select m.*, (select count(*) from bbspost p where p.bbs_id = m.bbs_id) as PostCount,"
                           " (select max(p2.PostedOn) from bbsPost p2 where p2.bbs_id = m.bbs_id) as LastPostOn,"
                           " (select p2.PostedBy from bbsPost p2 where p2.bbs_id = m.bbs_id order by PostedOn desc limit 1) as LastPostBy"
                           " from bbsmain m order by BBSName"));
        if (!rows)
            throw Exception(rows.error());
        db::RecordSet &rs = **rows;
        for (rs.first(); !rs.eof(); rs.next()) {
            Row r;
            r.bbsId = rs.value(QStringLiteral("BBS_ID")).toInt();
            r.name = rs.value(QStringLiteral("BBSName")).toString();
            r.posts = rs.value(QStringLiteral("PostCount")).toInt();
            const QVariant last = rs.value(QStringLiteral("LastPostOn"));
            const QDateTime when = last.toDateTime();
            // No post gives "Never", a readable date gives the locale's short form, and a value
            // that does not convert to a date is shown as stored.
            r.lastPostOn = last.isNull() || !last.isValid() ? QStringLiteral("Never")
                                                            : (when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : last.toString());
            r.lastPostBy = rs.isNull(QStringLiteral("LastPostBy")) ? QStringLiteral(" ") : rs.value(QStringLiteral("LastPostBy")).toString();
            m_rows.push_back(r);
        }
    });
    Q_EMIT changed();
}

int TBBSSelectBoardForm::findRow(const QString &name) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void TBBSSelectBoardForm::select(int row)
{
    // A row out of range becomes -1, which also turns Next off. With 3 rows, 0 to 2 are kept and 3
    // gives -1.
    m_selected = row >= 0 && row < int(m_rows.size()) ? row : -1;
    if (!m_chosen && hasManager())
        manager().EnableNext(m_selected >= 0);
}

void TBBSSelectBoardForm::activate(int row)
{
    select(row);
    if (m_selected >= 0 && !m_chosen)
        NextPageEvent();
}

void TBBSSelectBoardForm::NextPageEvent()
{
    if (m_selected < 0)
        return;
    bool found = false;
    if (!guarded([&] { found = bbs().openBoard(m_rows[size_t(m_selected)].bbsId); }))
        return;
    if (!found) {
        prompter().error(QStringLiteral("Bulletin Board"), QStringLiteral("The selected bulletin board no longer exists."));
        LoadState();
        return;
    }
    // Set only once the board is open. From then on select leaves the Next button alone and a
    // further double click does not open the board again.
    m_chosen = true;
    switch (bbs().MaintMode()) {
    case tMaintMode::mmEdit:
        // The lists and the log may still hold another board's changes; without this they could be
        // saved to the board just opened.
        bbs().CreateNewBoard();
        manager().ShowPage(bbspages::boardEdit(), true);
        break;
    case tMaintMode::mmDelete: manager().ShowPage(bbspages::confirmDelete(), true); break;
    case tMaintMode::mmUsers:
        bbs().CreateNewBoard();
        manager().ShowPage(bbspages::userEdit(), true);
        break;
    case tMaintMode::mmCreate: break;
    }
}

// --- TBBSConfirmDeleteForm

void TBBSConfirmDeleteForm::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    manager.EnableNext(false);
    manager.SetBackButton(QStringLiteral("Cancel"), images::Cancel);
    manager.SetNextButton(QStringLiteral("&Finish"), images::Finish);
}

QString TBBSConfirmDeleteForm::label() const
{
    return QStringLiteral("You currently have the bulletin board named ") + quotedBoardName() +
           QStringLiteral(" selected and requested its deletion.  Once you delete a bulletin board, all of the bulletin board posts will "
                          "also be deleted.");
}

void TBBSConfirmDeleteForm::setConfirmed(bool on)
{
    m_confirmed = on;
    if (hasManager())
        manager().EnableNext(on);
}

void TBBSConfirmDeleteForm::NextPageEvent()
{
    // Repeats the condition that enables the button, so a call arriving by another way deletes
    // nothing without confirmation.
    if (!m_confirmed)
        return;
    const int id = bbs().boardId();
    // All three go together: a board is never left half deleted.
    const bool deleted = guarded([&] {
        db::Connection &c = *bbs().connection();
        const db::Params p = {{QStringLiteral(":id"), id}};
        valueOrThrow(c.beginTransaction());
        try {
            // Posts and subscriptions go first, and the board row they refer to by BBS_ID goes
            // last.
            valueOrThrow(c.execute(QStringLiteral("delete from BBSPOST where BBS_ID = :id"), p));
            valueOrThrow(c.execute(QStringLiteral("delete from BBSUSER where BBS_ID = :id"), p));
            valueOrThrow(c.execute(QStringLiteral("delete from BBSMAIN where BBS_ID = :id"), p));
            valueOrThrow(c.commit());
        } catch (...) {
            (void)c.rollback();
            throw;
        }
    });
    if (deleted)
        manager().BackToPage(bbspages::maintMain());
}

void registerBoardPages(PageRegistry &registry)
{
    // The keys come from the same functions that ShowPage and BackToPage are called with, so a
    // page is registered under the very name used to reach it.
    registry.addClass<TBBSMaintMainForm>(bbspages::maintMain());
    registry.addClass<TBBSBoardEditForm>(bbspages::boardEdit());
    registry.addClass<TBBSMainEditForm>(bbspages::mainEdit());
    registry.addClass<TBBSUserEditForm>(bbspages::userEdit());
    registry.addClass<TBBSSelectBoardForm>(bbspages::selectBoard());
    registry.addClass<TBBSConfirmDeleteForm>(bbspages::confirmDelete());
    registry.addClass<TBBSPostMaintForm>(bbspages::postMaint());
}

} // namespace kv::config
