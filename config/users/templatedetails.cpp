/*
 * Loads one template, lets the page change its name, rights and attached users in memory, and
 * writes everything back on Save. A template is found through the session value USERDEPTID; when
 * no such row exists, the page works on a new template and its id stays -1 until a save succeeds.
 * The setters touch only members, so the database changes solely in save(), which stores the
 * template first because the attached users need its id. NextPageEvent() leaves the page only
 * after a successful save.
 */
#include "templatedetails.h"

#include "userrows.h"
#include "usersdeptsmain.h"

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <prompter/prompter.h>

namespace kv::config {

TTemplateDetails::TTemplateDetails(const PageContext &context) : WizardPage(pages::templateDetails(), context) {}

void TTemplateDetails::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    manager().SetNextButton(QStringLiteral("&Save"), images::Save);
    bool ok = false;
    const qint64 id = data().GetSession(QStringLiteral("USERDEPTID")).toLongLong(&ok);
    m_templateId = ok ? id : -1;
    // Only active users with a department are listed, and save() walks this same list, so it
    // neither attaches, detaches nor updates an inactive user.
    auto users = data().query(QStringLiteral("SELECT * FROM USERS WHERE (DEPTS_ID IS NOT NULL) and (USERACTIVE <> 0) ORDER BY OPNAME"));
    if (!users) {
        prompter().error(userstexts::caption(), users.error());
    } else {
        for (auto &u = **users; !u.eof(); u.next()) {
            const QVariant templ = u.value(QStringLiteral("TEMPLATE_ID"));
            m_users << AttachedUser{u.value(QStringLiteral("USERS_ID")).toLongLong(),
                                    u.value(QStringLiteral("OPNAME")).toString() + QStringLiteral(" (") +
                                        u.value(QStringLiteral("OPERID")).toString() + QLatin1Char(')'),
                                    m_templateId != -1 && !templ.isNull() && templ.toLongLong() == m_templateId};
        }
    }
    // The department test keeps an ordinary user's id from being opened as a template. With no
    // match the id falls back to -1, which makes save() insert a row.
    auto row = data().query(QStringLiteral("SELECT * FROM USERS WHERE USERS_ID = :id AND DEPTS_ID IS NULL"),
                            {{QStringLiteral(":id"), m_templateId}});
    if (row && !(*row)->isEmpty())
        m_name = (*row)->value(QStringLiteral("OPNAME")).toString();
    else
        m_templateId = -1;
    auto rights = readRights(data(), m_templateId);
    m_rights.readFull(rights ? rights.value() : RightsRow());
    manager().EnableNext(!m_name.isEmpty());
    Q_EMIT changed();
}

void TTemplateDetails::setName(const QString &text)
{
    m_name = text;
    manager().EnableNext(!m_name.isEmpty());
}

void TTemplateDetails::setAttached(int index, bool checked)
{
    if (index < 0 || index >= m_users.size())
        return;
    m_users[index].checked = checked;
    Q_EMIT changed();
}

void TTemplateDetails::toggleRight(int node)
{
    m_rights.toggle(node);
    Q_EMIT changed();
}

bool TTemplateDetails::save()
{
    auto fail = [this](const QString &text) {
        prompter().error(userstexts::caption(), text);
        return false;
    };
    // For a new template the id is -1, so the name is compared with every stored template; an
    // existing one leaves itself out and can keep its name.
    auto taken = data().CountSql(
        QStringLiteral("SELECT COUNT(*) FROM USERS WHERE (DEPTS_ID IS NULL) and (USERS_ID <> :id) and (OPNAME = :name)"),
        {{QStringLiteral(":id"), m_templateId}, {QStringLiteral(":name"), m_name}});
    if (!taken)
        return fail(taken.error());
    if (taken.value() > 0)
        return fail(nameTaken());
    // Taken once before the loop, so the template and each checked user get identical rights.
    const RightsRow rights = m_rights.writeTemplate();
    db::Transaction tx(data().KelvaroDB());
    Result<void> done = tx.begin();
    qint64 id = m_templateId;
    if (done && id <= 0) {
        auto inserted = data().insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), {{QStringLiteral("OPNAME"), m_name}});
        if (inserted)
            id = inserted.value();
        else
            done = inserted.failure();
    } else if (done) {
        auto updated = data().execute(QStringLiteral("UPDATE USERS SET OPNAME = :name WHERE USERS_ID = :id"),
                                      {{QStringLiteral(":name"), m_name}, {QStringLiteral(":id"), id}});
        if (!updated)
            done = updated.failure();
    }
    if (done)
        done = writeRights(data(), id, rights);
    // The first failure ends the loop, and the commit below is then skipped.
    for (const AttachedUser &user : m_users) {
        if (!done)
            break;
        if (user.checked) {
            auto attached = data().execute(QStringLiteral("UPDATE USERS SET TEMPLATE_ID = :t WHERE USERS_ID = :id"),
                                           {{QStringLiteral(":t"), id}, {QStringLiteral(":id"), user.usersId}});
            done = attached ? writeRights(data(), user.usersId, rights) : Result<void>(attached.failure());
        } else {
            // The extra test on TEMPLATE_ID matters because unchecked users may belong to another
            // template. With template 5 being saved, an unchecked user on template 7 keeps its 7.
            auto detached = data().execute(QStringLiteral("UPDATE USERS SET TEMPLATE_ID = NULL WHERE USERS_ID = :id AND TEMPLATE_ID = :t"),
                                           {{QStringLiteral(":t"), id}, {QStringLiteral(":id"), user.usersId}});
            if (!detached)
                done = detached.failure();
        }
    }
    if (done)
        done = tx.commit();
    if (!done)
        return fail(done.error());
    // Set only after the commit: a new template whose save failed still has -1, so the next try
    // inserts again instead of updating a row that was never kept.
    m_templateId = id;
    data().SetSession(QStringLiteral("USERDEPTID"), QString::number(id));
    return true;
}

void TTemplateDetails::NextPageEvent()
{
    if (save())
        manager().BackToPage(pages::usersDepts());
}

} // namespace kv::config
