/*
 * Shows departments, users, templates and sales people as one flat list of rows, and edits a
 * single department. The list page rebuilds its rows in fill(), where each child holds the index
 * of its parent, and its commands act on the focused row. Session values carry the chosen id and
 * kind to the detail pages and back, so fill() can select the same row again. The department page
 * loads by that id, checks that the entered id is free among departments and users, then writes
 * the row and any rename in one transaction.
 */
#include "usersdeptsmain.h"

#include "userrows.h"

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

namespace kv::config {

namespace {
// Text that is not a number gives -1, which matches no Kind and which the department page takes as
// a new record.
int sessionInt(TKelvaroData &data, const QString &name)
{
    bool ok = false;
    const int v = data.GetSession(name).toInt(&ok);
    return ok ? v : -1;
}
} // namespace

TUsersDeptsMain::TUsersDeptsMain(const PageContext &context) : WizardPage(pages::usersDepts(), context) {}

// The base class gets the manager first because the button calls below go through manager(). The
// three flags are set before fill(), which reads them all.
void TUsersDeptsMain::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    m_salesOnly = data().GetSession(QStringLiteral("UserDeptsType")) == QLatin1String("SALESONLY");
    // The button label tells where NextPageEvent() leads: the hub normally, the workflow menu in
    // sales-only mode.
    if (!m_salesOnly) {
        manager().ShowBackButton(false);
        manager().SetNextButton(QStringLiteral("&Main"), images::Main);
    } else {
        manager().SetNextButton(QStringLiteral("&Return"), images::Main);
    }
    m_addSales = data().Settings().GetSettingDef(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE"), QStringLiteral("0")) ==
                 QLatin1String("2");
    // setShowDisabled() stores "-1" for true, and any other text reads as false.
    m_showDisabled = data().GetSession(QStringLiteral("USERDEPTSHOWDISABLED")) == QLatin1String("-1");
    fill();
}

// The kind is needed as well as the id: a department and a user can have the same number, and both
// group rows use -1.
int TUsersDeptsMain::findRow(int kind, qint64 id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == kind && m_rows[i].id == id)
            return int(i);
    return -1;
}

void TUsersDeptsMain::failed(const QString &text) { prompter().error(userstexts::caption(), text); }

bool TUsersDeptsMain::refuse(const QString &text)
{
    prompter().error(userstexts::caption(), text);
    return false;
}

// Rebuilds everything, so row indices taken before the call no longer hold. The selection returns
// only if the session's row is still listed; otherwise nothing is focused. Sales people are not
// matched against the session.
void TUsersDeptsMain::fill()
{
    const int wantedId = sessionInt(data(), QStringLiteral("USERDEPTID"));
    const int wantedKind = sessionInt(data(), QStringLiteral("USERDEPTTYPE"));
    m_rows.clear();
    m_focused = -1;
    if (!m_salesOnly) {
        auto depts = data().query(QStringLiteral("select * from depts order by DeptName"));
        auto users = data().query(QStringLiteral("select * from users order by OPERID"));
        auto templates = data().query(QStringLiteral("SELECT * FROM USERS WHERE DEPTS_ID IS NULL ORDER BY OPNAME"));
        // If one of the three queries fails, none of their rows are shown and only the first error
        // is reported. The sales part below still runs.
        if (!depts || !users || !templates) {
            failed(!depts ? depts.error() : !users ? users.error() : templates.error());
        } else {
            for (auto &d = **depts; !d.eof(); d.next()) {
                Row dept{Department, d.value(QStringLiteral("DEPTS_ID")).toLongLong(), d.value(QStringLiteral("DEPTNAME")).toString(),
                         d.value(QStringLiteral("DEPTID")).toString(), false, -1};
                // The size before push_back is the index the new row will get, and the
                // department's users store it as their parent.
                const int deptRow = int(m_rows.size());
                m_rows.push_back(dept);
                if (wantedKind == Department && wantedId == dept.id)
                    m_focused = deptRow;
                auto &u = **users;
                // The users are queried once and scanned again for each department, so the cursor
                // must go back to the start. Without first(), only the first department would get
                // users.
                for (u.first(); !u.eof(); u.next()) {
                    const QVariant deptsId = u.value(QStringLiteral("DEPTS_ID"));
                    // Users with no department are templates and are listed under their own group
                    // further down.
                    if (deptsId.isNull() || deptsId.toLongLong() != dept.id)
                        continue;
                    const bool active = u.value(QStringLiteral("USERACTIVE")).toInt() != 0;
                    // A NULL USERACTIVE converts to 0, so such a user counts as disabled and is
                    // hidden unless disabled users are shown.
                    if (!active && !m_showDisabled)
                        continue;
                    // The text reads like "Ann (ANN1)". The OPERID is also kept alone in `code`,
                    // because removeUser() looks up references by it.
                    Row user{User, u.value(QStringLiteral("USERS_ID")).toLongLong(),
                             u.value(QStringLiteral("OPNAME")).toString() + QStringLiteral(" (") +
                                 u.value(QStringLiteral("OPERID")).toString() + QLatin1Char(')'),
                             u.value(QStringLiteral("OPERID")).toString(), !active, deptRow};
                    if (wantedKind == User && wantedId == user.id)
                        m_focused = int(m_rows.size());
                    m_rows.push_back(user);
                }
            }
            // The group row is added even when there are no templates. Its id of -1 stands for no
            // record.
            const int group = int(m_rows.size());
            m_rows.push_back(Row{TemplateGroup, -1, QStringLiteral("User Templates"), {}, false, -1});
            for (auto &t = **templates; !t.eof(); t.next()) {
                Row tmpl{Template, t.value(QStringLiteral("USERS_ID")).toLongLong(), t.value(QStringLiteral("OPNAME")).toString(), {}, false,
                         group};
                if (wantedKind == Template && wantedId == tmpl.id)
                    m_focused = int(m_rows.size());
                m_rows.push_back(tmpl);
            }
        }
    }
    if (m_addSales) {
        const int group = int(m_rows.size());
        m_rows.push_back(Row{SalesGroup, -1, QStringLiteral("Sales People"), {}, false, -1});
        const QStringList lines = data().Settings().GetSettingGroup(QStringLiteral("SALESEMAIL"));
        // An entry "K1=Ann|mail" becomes "(K1) Ann <mail>". The value is everything after the
        // first '=', so a later '=' stays part of it.
        for (int i = 0; i < lines.size(); ++i) {
            const QString key = lines.at(i).section(QLatin1Char('='), 0, 0);
            const QString value = lines.at(i).section(QLatin1Char('='), 1);
            const QString name = value.section(QLatin1Char('|'), 0, 0);
            const QString mail = value.section(QLatin1Char('|'), 1, 1);
            // The id is only the position in this list and can shift after a delete, so edit() and
            // removeSalesPerson() use the key in `code`.
            m_rows.push_back(Row{SalesPerson, i,
                                 QStringLiteral("(") + key + QStringLiteral(") ") + name + QStringLiteral(" <") + mail + QLatin1Char('>'),
                                 key, false, group});
        }
    }
    // Sent once, after rows and focus agree with each other.
    Q_EMIT changed();
}

// An index outside the list clears the focus. Together with fill() this keeps m_focused either -1
// or a valid index, which the methods below rely on when they index m_rows.
void TUsersDeptsMain::focus(int row)
{
    m_focused = row >= 0 && row < int(m_rows.size()) ? row : -1;
    Q_EMIT changed();
}

QString TUsersDeptsMain::editCaption() const
{
    if (m_focused < 0)
        return QStringLiteral("&Edit");
    switch (m_rows[size_t(m_focused)].kind) {
    case Department:
        return QStringLiteral("&Edit Department");
    case User:
        return QStringLiteral("&Edit User");
    // A group row takes the caption of its children, although editEnabled() is false for it.
    case TemplateGroup:
    case Template:
        return QStringLiteral("&Edit Template");
    default:
        return QStringLiteral("&Edit Sales Person");
    }
}

QString TUsersDeptsMain::deleteCaption() const
{
    if (m_focused < 0)
        return QStringLiteral("Delete");
    switch (m_rows[size_t(m_focused)].kind) {
    case Department:
        return QStringLiteral("Delete Department");
    case User:
        return QStringLiteral("Delete User");
    case TemplateGroup:
    case Template:
        return QStringLiteral("Delete Template");
    default:
        return QStringLiteral("Delete Sales Person");
    }
}

bool TUsersDeptsMain::editEnabled() const
{
    if (m_focused < 0)
        return false;
    const int kind = m_rows[size_t(m_focused)].kind;
    return kind != TemplateGroup && kind != SalesGroup;
}

// The focused row goes into the session before fill(), which reads it from there to restore the
// selection. A disabled user who was selected loses the focus when disabled users are hidden.
void TUsersDeptsMain::setShowDisabled(bool show)
{
    if (m_focused >= 0) {
        data().SetSession(QStringLiteral("USERDEPTID"), QString::number(m_rows[size_t(m_focused)].id));
        data().SetSession(QStringLiteral("USERDEPTTYPE"), QString::number(m_rows[size_t(m_focused)].kind));
    }
    m_showDisabled = show;
    fill();
    data().SetSession(QStringLiteral("USERDEPTSHOWDISABLED"), show ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TUsersDeptsMain::addDepartment()
{
    // An id of -1 makes the department page start a new record, since it loads only keys above 0.
    data().SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("-1"));
    manager().ShowPage(pages::deptDetails(), true);
}

void TUsersDeptsMain::addUser()
{
    data().SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("-1"));
    manager().ShowPage(pages::userDetails(), true);
}

void TUsersDeptsMain::addTemplate()
{
    data().SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("-1"));
    manager().ShowPage(pages::templateDetails(), true);
}

void TUsersDeptsMain::addSalesPerson()
{
    // Without the sales list in use, fill() adds no sales rows, so there is nothing to add to.
    if (!m_addSales)
        return;
    data().SetSession(QStringLiteral("SALESPERSONID"), QString());
    manager().ShowPage(pages::salespersonDetails(), true);
}

void TUsersDeptsMain::edit()
{
    if (m_focused < 0)
        return;
    const Row row = m_rows[size_t(m_focused)];
    // Both values are written before the page is shown: the details page loads by the id, and
    // fill() uses the pair to find the row again later.
    data().SetSession(QStringLiteral("USERDEPTID"), QString::number(row.id));
    data().SetSession(QStringLiteral("USERDEPTTYPE"), QString::number(row.kind));
    switch (row.kind) {
    case Department:
        manager().ShowPage(pages::deptDetails(), true);
        break;
    case User:
        manager().ShowPage(pages::userDetails(), true);
        break;
    case Template:
        manager().ShowPage(pages::templateDetails(), true);
        break;
    case SalesPerson:
        // The sales person is passed by key, because the id stored above is only a list position.
        data().SetSession(QStringLiteral("SALESPERSONID"), row.code);
        manager().ShowPage(pages::salespersonDetails(), true);
        break;
    default:
        break;
    }
}

void TUsersDeptsMain::remove()
{
    // With nothing focused, the command just refreshes the list.
    if (m_focused < 0) {
        fill();
        return;
    }
    // A copy, not a reference: the remove methods call fill(), which clears m_rows while `row` is
    // still in scope.
    const Row row = m_rows[size_t(m_focused)];
    switch (row.kind) {
    case Department:
        removeDepartment(row);
        break;
    case User:
        removeUser(row);
        break;
    case Template:
        removeTemplate(row);
        break;
    case SalesPerson:
        removeSalesPerson(row);
        break;
    default:
        fill();
        break;
    }
}

// The checks run from users to inquiries, priorities and rates, and the first one that finds
// something ends the delete with its own message.
void TUsersDeptsMain::removeDepartment(const Row &row)
{
    // Disabled users count too, so a department that looks empty in the tree can still be refused.
    auto users = data().CountSql(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE DEPTS_ID = :id"), {{QStringLiteral(":id"), row.id}});
    if (!users)
        return failed(users.error());
    if (users.value() > 0) {
        refuse(userstexts::deptHasUsers());
        return;
    }
    // Passing false counts finished inquiries as well. The DEPTID finds inquiries and priorities,
    // while the numeric key finds rates.
    auto refs = ownerReferences(data(), row.code, false, QStringLiteral("RATEDEPTONLY"), row.id);
    if (!refs)
        return failed(refs.error());
    if (refs->inquiries > 0) {
        refuse(userstexts::deptHasInquiries());
        return;
    }
    if (!refs->priorities.isEmpty()) {
        refuse(userstexts::namedByPriorities().arg(QStringLiteral("department"), refs->priorities.join(QStringLiteral(", "))));
        return;
    }
    if (refs->rates > 0) {
        refuse(userstexts::namedByRates().arg(QStringLiteral("department")));
        return;
    }
    // Asked only after the checks pass, so nobody confirms a delete that would then be refused.
    if (!prompter().confirm(userstexts::caption(), userstexts::confirmDeleteDept()))
        return;
    if (auto done = data().execute(QStringLiteral("delete from depts where DEPTS_ID = :id"), {{QStringLiteral(":id"), row.id}}); !done)
        return failed(done.error());
    fill();
}

void TUsersDeptsMain::removeUser(const Row &row)
{
    // Passing true counts only open inquiries, so a user named just by finished ones can be
    // deleted.
    auto refs = ownerReferences(data(), row.code, true, QStringLiteral("RATEUSERONLY"), row.id);
    if (!refs)
        return failed(refs.error());
    if (refs->inquiries > 0) {
        refuse(userstexts::userHasInquiries());
        return;
    }
    if (!refs->priorities.isEmpty()) {
        refuse(userstexts::namedByPriorities().arg(QStringLiteral("user"), refs->priorities.join(QStringLiteral(", "))));
        return;
    }
    if (refs->rates > 0) {
        refuse(userstexts::namedByRates().arg(QStringLiteral("user")));
        return;
    }
    if (!prompter().confirm(userstexts::caption(), userstexts::confirmDeleteUser()))
        return;
    // The settings and the user must go together, so commit is reached only when both deletes
    // succeed. The settings go first because they refer to the user's key.
    db::Transaction tx(data().KelvaroDB());
    Result<void> done = tx.begin();
    if (done) {
        auto a = data().execute(QStringLiteral("delete from usersettings where USERS_ID = :id"), {{QStringLiteral(":id"), row.id}});
        // If the first delete failed, the second is not run and `b` carries the first error on to
        // `done`.
        auto b = a ? data().execute(QStringLiteral("delete from USERS where USERS_ID = :id"), {{QStringLiteral(":id"), row.id}})
                   : Result<int>(a.failure());
        done = b ? tx.commit() : Result<void>(b.failure());
    }
    if (!done)
        return failed(done.error());
    fill();
}

void TUsersDeptsMain::removeTemplate(const Row &row)
{
    if (!prompter().confirm(userstexts::caption(), userstexts::confirmDeleteTemplate()))
        return;
    // The DEPTS_ID condition keeps the delete to templates: a row that has been given a department
    // since the list was filled is left alone.
    if (auto done = data().execute(QStringLiteral("delete from USERS where USERS_ID = :id AND DEPTS_ID IS NULL"),
                                   {{QStringLiteral(":id"), row.id}});
        !done)
        return failed(done.error());
    fill();
}

void TUsersDeptsMain::removeSalesPerson(const Row &row)
{
    if (!prompter().confirm(userstexts::caption(), userstexts::confirmDeleteSales()))
        return;
    // The entry is removed before the SALESEMAIL group is saved, so the saved group no longer
    // holds it.
    data().Settings().DeleteSetting(QStringLiteral("SALESEMAIL"), row.code);
    data().Settings().SaveSettings(QStringLiteral("SALESEMAIL"));
    fill();
}

void TUsersDeptsMain::NextPageEvent()
{
    manager().BackToPage(m_salesOnly ? pages::workflowMenu() : pages::hub());
}

TDeptDetails::TDeptDetails(const PageContext &context) : WizardPage(pages::deptDetails(), context) {}

// A key of 0 or less means a new department and leaves the fields blank. For an existing one,
// m_storedId keeps the id as loaded, so save() can tell whether it was changed.
void TDeptDetails::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    m_key = sessionInt(data(), QStringLiteral("USERDEPTID"));
    if (m_key > 0) {
        auto rows = data().query(QStringLiteral("select * from DEPTS where DEPTS_ID = :id"), {{QStringLiteral(":id"), m_key}});
        if (!rows) {
            prompter().error(userstexts::caption(), rows.error());
        } else if (!(*rows)->isEmpty()) {
            m_deptId = m_storedId = (*rows)->value(QStringLiteral("DEPTID")).toString();
            m_deptName = (*rows)->value(QStringLiteral("DEPTNAME")).toString();
            m_deptEmail = (*rows)->value(QStringLiteral("DEPTEMAIL")).toString();
        }
    }
    // Runs after the load in every case, so Next starts disabled while the id or the name is
    // blank.
    EditChanged();
}

void TDeptDetails::setDeptId(const QString &text)
{
    // Longer text is cut to 8 characters, so ACCOUNTING becomes ACCOUNTI.
    m_deptId = text.left(kMaxIdLength);
    EditChanged();
}

void TDeptDetails::setDeptName(const QString &text)
{
    m_deptName = text;
    EditChanged();
}

// The e-mail is optional and does not affect the button. The guard lets the setters run before the
// page has a manager.
void TDeptDetails::EditChanged()
{
    if (hasManager())
        manager().EnableNext(!m_deptId.isEmpty() && !m_deptName.isEmpty());
}

// Both id checks come before the transaction, so a refusal writes nothing.
bool TDeptDetails::save()
{
    // Leaving out the department's own key lets it be saved with its id unchanged.
    auto taken = data().CountSql(QStringLiteral("SELECT COUNT(*) FROM DEPTS WHERE DEPTS_ID <> :key AND DEPTID = :id"),
                                 {{QStringLiteral(":key"), m_key}, {QStringLiteral(":id"), m_deptId}});
    if (!taken) {
        prompter().error(userstexts::caption(), taken.error());
        return false;
    }
    if (taken.value() > 0) {
        prompter().error(userstexts::caption(), userstexts::deptIdTaken());
        return false;
    }
    // Inquiries and priorities store only the id, so one shared by a user and a department could
    // not be told apart.
    auto isUser = data().CountSql(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE OPERID = :id"), {{QStringLiteral(":id"), m_deptId}});
    if (!isUser) {
        prompter().error(userstexts::caption(), isUser.error());
        return false;
    }
    if (isUser.value() > 0) {
        prompter().error(userstexts::caption(), userstexts::deptIdIsUser());
        return false;
    }
    // An e-mail of only spaces is stored as NULL; other text is stored as typed.
    const QVariant email = m_deptEmail.trimmed().isEmpty() ? QVariant() : QVariant(m_deptEmail);
    db::Transaction tx(data().KelvaroDB());
    Result<void> done = tx.begin();
    if (done && m_key <= 0) {
        auto id = data().insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"),
                                {{QStringLiteral("DEPTID"), m_deptId}, {QStringLiteral("DEPTNAME"), m_deptName},
                                 {QStringLiteral("DEPTEMAIL"), email}});
        if (!id)
            done = id.failure();
        else
            m_key = id.value();
    } else if (done) {
        auto updated = data().execute(QStringLiteral("UPDATE DEPTS SET DEPTID = :id, DEPTNAME = :name, DEPTEMAIL = :mail WHERE DEPTS_ID = :key"),
                                      {{QStringLiteral(":id"), m_deptId}, {QStringLiteral(":name"), m_deptName},
                                       {QStringLiteral(":mail"), email}, {QStringLiteral(":key"), m_key}});
        // The rename runs only when the id really changed, for example from OPS to DESK. An empty
        // old id is skipped because renameOwner() would match it against blank recipient lines and
        // fill them with the new id.
        if (!updated)
            done = updated.failure();
        else if (!m_storedId.isEmpty() && m_storedId != m_deptId)
            done = renameOwner(data(), m_storedId, m_deptId);
    }
    // Reached with the result of the insert, update or rename; a failure in one of them skips the
    // commit and is reported below.
    if (done)
        done = tx.commit();
    if (!done) {
        prompter().error(userstexts::caption(), done.error());
        return false;
    }
    // Updated only after the commit, so a later save compares against the id that is really in the
    // database.
    m_storedId = m_deptId;
    return true;
}

void TDeptDetails::NextPageEvent()
{
    // When the save is refused or fails, the page stays open with the entered text.
    if (save())
        manager().BackToPage(pages::usersDepts());
}

} // namespace kv::config
