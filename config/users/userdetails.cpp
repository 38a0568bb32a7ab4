/*
 * Edits one user in memory and stores the user in a single transaction. SetWizardManager() fills
 * the page from the session value USERDEPTID, or starts a new user when no row matches. The chosen
 * template entry decides which row the rights are read from and whether they can be changed: only
 * a stored user on its own custom rights can edit them. Next, a tab change of a new user and the
 * contact manager test all go through save(), which turns a new user into a stored one by setting
 * m_usersId. Much of the code branches on whether that id is positive.
 */
#include "userdetails.h"

#include "userrows.h"

#include <settings/usersettingstable.h>
#include "usersdeptsmain.h"

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <foundation/booltext.h>
#include <passwords/userpasswords.h>
#include <prompter/prompter.h>
#include <schema/builtins.h>
#include <secrets/secretbox.h>
#include <settings/kelvarosettings.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace kv::config {

namespace {
// Lets optional columns hold NULL instead of an empty string.
QVariant nullWhenEmpty(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }
// Builds the key under which an address is kept in the user's account choice: x.y.z becomes x_y_z.
// Reading and writing must both use it, or stored choices are no longer found.
QString memberName(const QString &address) { return QString(address).replace(QLatin1Char('.'), QLatin1Char('_')); }
// Blank text, malformed JSON and JSON that is not an object all give an empty object, so callers
// can look up members without further checks.
QJsonObject parseObject(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.trimmed().isEmpty() ? QByteArray("{}") : text.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}
} // namespace

TUserDetails::TUserDetails(const PageContext &context) : WizardPage(pages::userDetails(), context) {}

// The order of the steps matters. Departments come before the user row, whose DEPTS_ID is turned
// into a list index; the row comes before modules, templates and accounts, which need the user's
// id; and the template list must exist before a choice in it is applied.
void TUserDetails::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    manager().SetNextButton(QStringLiteral("&Save"), images::Save);
    m_cmEnabled = data().Settings().GetSetting(QStringLiteral("ContactMgr"), QStringLiteral("ContactManager")) != QLatin1String("STD");
    auto depts = data().query(QStringLiteral("SELECT * FROM DEPTS ORDER BY DEPTNAME"));
    if (!depts) {
        prompter().error(userstexts::caption(), depts.error());
        return;
    }
    for (auto &d = **depts; !d.eof(); d.next())
        m_departments << Choice{d.value(QStringLiteral("DEPTS_ID")).toLongLong(), d.value(QStringLiteral("DEPTNAME")).toString()};

    bool ok = false;
    const qint64 id = data().GetSession(QStringLiteral("USERDEPTID")).toLongLong(&ok);
    // A session value that is not a number is looked up as -1. Finding no row is not an error
    // here: it means a new user.
    auto rows = data().query(QStringLiteral("select * from users where Users_id = :id"), {{QStringLiteral(":id"), ok ? id : -1}});
    if (!rows) {
        prompter().error(userstexts::caption(), rows.error());
        return;
    }
    if ((*rows)->isEmpty()) {
        m_active = true;
    } else {
        auto &r = **rows;
        m_usersId = r.value(QStringLiteral("USERS_ID")).toLongLong();
        m_userId = r.value(QStringLiteral("OPERID")).toString();
        m_userName = r.value(QStringLiteral("OPNAME")).toString();
        m_supervisor = r.value(QStringLiteral("SUPERVISOR")).toInt() != 0;
        m_active = r.value(QStringLiteral("USERACTIVE")).toInt() != 0;
        m_title = r.value(QStringLiteral("OPTITLE")).toString();
        m_extension = r.value(QStringLiteral("OPEXT")).toString();
        m_email = r.value(QStringLiteral("OPEMAIL")).toString();
        m_emailIdentity = r.value(QStringLiteral("EMAILIDENTITY")).toString();
        m_cmUser = r.value(QStringLiteral("OP_CM_USERID")).toString();
        auto cmPassword = RevealContactManagerPassword(data().ServerDir(), r.value(QStringLiteral("OP_CM_PASSWORD_PROT")).toString(),
                                                       r.value(QStringLiteral("OP_CM_PASSWORD")).toString(), m_cmUser);
        m_cmPassword = cmPassword ? cmPassword.value() : QString();
        const qint64 deptsId = r.value(QStringLiteral("DEPTS_ID")).toLongLong();
        // If no department matches, the index stays -1 and validateedits() keeps Next disabled.
        for (int i = 0; i < m_departments.size(); ++i)
            if (m_departments.at(i).value == deptsId)
                m_department = i;
        const QVariant templateId = r.value(QStringLiteral("TEMPLATE_ID"));
        // A user without a template is given its own id, which is the value of entry 0, the custom
        // rights.
        m_storedTemplateId = templateId.isNull() ? m_usersId : templateId.toLongLong();
        m_userIdReadOnly = true;
    }
    // A user without a module list (made before users got one) is offered
    // every module; the save writes the list.
    m_modules = schema::modulesInList(schema::allModulesList());
    if (m_usersId > 0) {
        if (auto stored = storedModules(m_usersId))
            m_modules = *stored;
    }
    validateedits();
    loadTemplates();
    // Entry 0 is the fallback for a new user and for a stored template id that is no longer in the
    // list. Example: user 12 with template 5 gets the entry whose value is 5; with 12 or NULL
    // stored it gets entry 0.
    m_template = 0;
    for (int i = 0; i < m_templates.size(); ++i)
        if (m_templates.at(i).value == m_storedTemplateId && m_usersId > 0)
            m_template = i;
    applyTemplateChoice();
    m_multipleSmtp = StrToBoolDef(data().Settings().GetSetting(QStringLiteral("POSTOFFICE"), QStringLiteral("MultipleSmtp")), false);
    if (m_multipleSmtp)
        loadAccountChoice();
    Q_EMIT changed();
}

// Entry 0 always stands for custom rights, and changeTab() relies on that position. Its value is
// the user's own id, or -1 while there is no row. It is added before the query, so the list is
// never empty, even when the query fails.
void TUserDetails::loadTemplates()
{
    m_templates.clear();
    m_templates << Choice{m_usersId > 0 ? m_usersId : -1, customRights()};
    auto rows = data().query(QStringLiteral("SELECT * FROM USERS WHERE DEPTS_ID IS NULL ORDER BY USERS_ID"));
    if (!rows) {
        prompter().error(userstexts::caption(), rows.error());
        return;
    }
    for (auto &t = **rows; !t.eof(); t.next())
        m_templates << Choice{t.value(QStringLiteral("USERS_ID")).toLongLong(), t.value(QStringLiteral("OPNAME")).toString()};
}

// The value of the chosen entry is the USERS row to read the rights from, be it the user's own or
// a template's. Rights are replaced by what is stored, so toggles not yet saved are lost. After a
// failed read all rights are shown as unset.
void TUserDetails::applyTemplateChoice()
{
    const qint64 value = m_templates.value(m_template).value;
    auto row = readRights(data(), value);
    if (!row)
        prompter().error(userstexts::caption(), row.error());
    m_rights.readLeaves(row ? row.value() : RightsRow());
    // Example: for user 12, entry 0 has value 12 and can be edited, while a template with value 5
    // is read-only. A new user has -1 and cannot edit until it is saved.
    m_rightsEditable = m_usersId > 0 && value == m_usersId;
}

void TUserDetails::setTemplateChoice(int index)
{
    if (index < 0 || index >= m_templates.size())
        return;
    m_template = index;
    applyTemplateChoice();
    // A template with a module list of its own hands it on.
    const qint64 value = m_templates.at(index).value;
    // Leaves out custom rights, for a new user (-1) as well as a stored one. Going back to custom
    // rights therefore keeps the module list last taken from a template.
    if (value > 0 && value != m_usersId) {
        if (auto fromTemplate = storedModules(value))
            m_modules = *fromTemplate;
    }
    Q_EMIT changed();
}

// Returns nothing both when no list is stored and when reading fails; only the failure is shown.
// Callers then keep the list they have.
std::optional<QStringList> TUserDetails::storedModules(qint64 usersId)
{
    auto stored = UserSettingsTable(*data().connection()).data(usersId, schema::moduleAccessKey());
    if (!stored) {
        prompter().error(userstexts::caption(), stored.error());
        return std::nullopt;
    }
    if (!*stored)
        return std::nullopt;
    return schema::modulesInList(**stored);
}

void TUserDetails::setModuleAllowed(const QString &keyword, bool allowed)
{
    // Removing the keyword before adding it prevents a duplicate when an allowed module is allowed
    // again.
    QStringList modules = m_modules;
    modules.removeAll(keyword.toUpper());
    if (allowed)
        modules << keyword.toUpper();
    // The detour through the stored text form gives the list the same shape it has when
    // storedModules() loads it.
    m_modules = schema::modulesInList(schema::moduleList(modules));
    Q_EMIT changed();
}

// Called by save() before the commit. It takes the id as an argument because m_usersId is not yet
// set while a new user is being saved.
Result<void> TUserDetails::saveModules(qint64 usersId)
{
    return UserSettingsTable(*data().connection()).write(usersId, m_userId.toUpper(), schema::moduleAccessKey(),
                                                         schema::moduleList(m_modules));
}

// The check sits here as well as in the page's state, so a template's rights cannot be changed
// through a user. True means the toggle was made.
bool TUserDetails::toggleRight(int node)
{
    if (!m_rightsEditable)
        return false;
    m_rights.toggle(node);
    Q_EMIT changed();
    return true;
}

void TUserDetails::checkAll(bool checked)
{
    if (!m_rightsEditable)
        return;
    m_rights.checkAll(checked);
    Q_EMIT changed();
}

// Next needs an id, a name and a department. The setters may run before a manager is attached,
// hence the test.
void TUserDetails::validateedits()
{
    if (hasManager())
        manager().EnableNext(!m_userId.isEmpty() && !m_userName.isEmpty() && m_department >= 0);
}

void TUserDetails::setUserId(const QString &text)
{
    // Ignored once the id is fixed, which happens when a stored user is loaded, a password is
    // given or a save succeeds.
    if (m_userIdReadOnly)
        return;
    // Longer input is cut, not refused: HELPDESK01 becomes HELPDESK.
    m_userId = text.left(kMaxUserIdLength);
    validateedits();
}

void TUserDetails::setUserName(const QString &text)
{
    m_userName = text;
    validateedits();
}

void TUserDetails::setDepartment(int index)
{
    // An index outside the list counts as no department, which also disables Next.
    m_department = index >= 0 && index < m_departments.size() ? index : -1;
    validateedits();
}

// Combines two documents: the system-wide accounts decide which addresses appear, and the user's
// own document decides which of them are allowed and which is the default. Choices for addresses
// that are no longer configured are dropped.
void TUserDetails::loadAccountChoice()
{
    m_accounts.clear();
    m_defaultAccount.clear();
    const QJsonObject all = parseObject(data().Settings().GetSetting(QStringLiteral("POSTOFFICE"), QStringLiteral("SmtpAccounts")));
    QJsonObject mine;
    if (!m_userId.isEmpty()) {
        auto stored = UserSettingsTable(*data().connection()).dataOfOperator(m_userId, QStringLiteral("SmtpAccounts"));
        if (stored && *stored)
            mine = parseObject(**stored);
    }
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString address = it.value().toObject().value(QStringLiteral("ManagedEmailAddress")).toString();
        if (address.isEmpty())
            continue;
        // An address without an entry gives an empty object, so it reads as not allowed.
        const QJsonObject entry = mine.value(memberName(address)).toObject();
        const bool allowed = entry.value(QStringLiteral("allow")).toBool();
        m_accounts << Account{address, allowed};
        // A default mark counts only on an allowed account. If several carry it, the last one
        // wins.
        if (allowed && entry.value(QStringLiteral("default")).toBool())
            m_defaultAccount = address;
    }
}

QStringList TUserDetails::defaultChoices() const
{
    QStringList list;
    for (const Account &a : m_accounts)
        if (a.allowed)
            list << a.address;
    return list;
}

void TUserDetails::setAccountAllowed(int index, bool allowed)
{
    if (index < 0 || index >= m_accounts.size())
        return;
    m_accounts[index].allowed = allowed;
    // The default must be one of the allowed accounts, so withdrawing that account clears it.
    // save() then asks for a new default if more than one is still allowed.
    if (!allowed && m_defaultAccount.compare(m_accounts.at(index).address, Qt::CaseInsensitive) == 0)
        m_defaultAccount.clear();
    Q_EMIT changed();
}

// Writes only the allowed accounts; a missing member means not allowed when loadAccountChoice()
// reads it back. A single allowed account becomes the default by itself. With two allowed, only
// the one matching m_defaultAccount is marked.
QString TUserDetails::accountChoiceJson() const
{
    QJsonObject doc;
    const QStringList allowed = defaultChoices();
    for (const QString &address : allowed) {
        QJsonObject entry{{QStringLiteral("allow"), true}};
        if (address.compare(m_defaultAccount, Qt::CaseInsensitive) == 0 || allowed.size() == 1)
            entry.insert(QStringLiteral("default"), true);
        doc.insert(memberName(address), entry);
    }
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

// A stored user already owns its id. A new user's id must be free at this point, because
// setNewPassword() freezes it.
bool TUserDetails::canChangePassword()
{
    if (m_usersId > 0)
        return true;
    auto taken = data().CountSql(QStringLiteral("select count(*) from users where OPERID = :id"), {{QStringLiteral(":id"), m_userId}});
    if (!taken) {
        prompter().error(userstexts::caption(), taken.error());
        return false;
    }
    if (taken.value() > 0) {
        prompter().error(userstexts::caption(), userdetailtexts::idTakenPassword());
        return false;
    }
    return true;
}

bool TUserDetails::setNewPassword(const QString &password, const QString &confirmation)
{
    if (password != confirmation) {
        prompter().error(userdetailtexts::passwordDialogCaption(), userdetailtexts::passwordsDiffer());
        return false;
    }
    m_newPassword = confirmation;
    // The id may no longer change once a password was given for it.
    m_userIdReadOnly = true;
    Q_EMIT changed();
    return true;
}

// Checks come first, then all writes between begin and commit. Each write runs only while done
// holds no error, so the first failure skips the rest and its text is shown. Members change only
// after the commit, which lets a failed save be tried again with the password still pending.
bool TUserDetails::save()
{
    auto fail = [this](const QString &text) {
        prompter().error(userstexts::caption(), text);
        return false;
    };
    // Only a new user needs this check, since the id of a stored user is read-only.
    if (m_usersId <= 0) {
        auto taken = data().CountSql(QStringLiteral("select count(*) from users where OPERID = :id"), {{QStringLiteral(":id"), m_userId}});
        if (!taken)
            return fail(taken.error());
        if (taken.value() > 0)
            return fail(userdetailtexts::idTakenUser());
    }
    // User and department ids must not overlap, and this is checked on every save, also for stored
    // users.
    auto dept = data().CountSql(QStringLiteral("select count(*) from depts where DEPTID = :id"), {{QStringLiteral(":id"), m_userId}});
    if (!dept)
        return fail(dept.error());
    if (dept.value() > 0)
        return fail(userdetailtexts::idTakenDept());
    if (m_multipleSmtp && m_defaultAccount.isEmpty() && defaultChoices().size() > 1) {
        // The tab is set directly: changeTab() would call save() again for a user without a row.
        m_tab = EMailAccounts;
        Q_EMIT changed();
        return fail(userdetailtexts::needDefaultAccount());
    }
    // Sealed before the transaction starts, so a failure here leaves nothing to undo.
    auto sealed = secrets::protectSecret(data().ServerDir(), m_cmPassword);
    if (!sealed)
        return fail(sealed.error());

    // One list serves both insert and update. OP_CM_PASSWORD is always set to NULL, so after a
    // save only the sealed column holds the password. A new user on custom rights stores -1 as
    // TEMPLATE_ID; that matches no template on the next load, which selects entry 0 again.
    const db::Params values{
        {QStringLiteral("OPERID"), m_userId},
        {QStringLiteral("OPNAME"), m_userName},
        {QStringLiteral("SUPERVISOR"), m_supervisor},
        {QStringLiteral("DEPTS_ID"), m_departments.value(m_department).value},
        {QStringLiteral("OPTITLE"), nullWhenEmpty(m_title)},
        {QStringLiteral("OPEXT"), nullWhenEmpty(m_extension)},
        {QStringLiteral("OP_CM_USERID"), m_cmUser},
        {QStringLiteral("OP_CM_PASSWORD"), QVariant()},
        {QStringLiteral("OP_CM_PASSWORD_PROT"), nullWhenEmpty(sealed.value())},
        {QStringLiteral("OPEMAIL"), nullWhenEmpty(m_email)},
        {QStringLiteral("EMAILIDENTITY"), m_emailIdentity},
        {QStringLiteral("USERACTIVE"), m_active},
        {QStringLiteral("TEMPLATE_ID"), m_templates.value(m_template).value},
    };
    db::Transaction tx(data().KelvaroDB());
    Result<void> done = tx.begin();
    qint64 id = m_usersId;
    if (done && id <= 0) {
        auto inserted = data().insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), values);
        if (inserted)
            id = inserted.value();
        else
            done = inserted.failure();
    } else if (done) {
        QStringList sets;
        db::Params params;
        // Each column also names its parameter, giving for example OPERID = :OPERID, OPNAME =
        // :OPNAME. A column added to values is thus updated without further changes here.
        for (const auto &[column, value] : values) {
            sets << column + QStringLiteral(" = :") + column;
            params.append({QLatin1Char(':') + column, value});
        }
        params.append({QStringLiteral(":key"), id});
        auto updated = data().execute(QStringLiteral("UPDATE USERS SET ") + sets.join(QStringLiteral(", ")) +
                                          QStringLiteral(" WHERE USERS_ID = :key"),
                                      params);
        if (!updated)
            done = updated.failure();
    }
    // The rights are copied into the user's own row even when a template is chosen. From here on
    // the local id is used, as it is valid for new and stored users alike.
    if (done)
        done = writeRights(data(), id, m_rights.writeUser());
    // Without a pending password the stored one is left alone.
    if (done && m_newPassword)
        done = SetUserPassword(data().KelvaroDB(), id, *m_newPassword);
    if (done)
        done = saveModules(id);
    if (done && m_multipleSmtp && !m_userId.isEmpty()) {
        done = UserSettingsTable(*data().connection())
                   .writeOfOperator(m_userId, id, QStringLiteral("SmtpAccounts"), accountChoiceJson());
    }
    if (done)
        done = tx.commit();
    if (!done)
        return fail(done.error());
    m_usersId = id;
    // Dropped so that a later save does not set the same password again.
    m_newPassword.reset();
    m_userIdReadOnly = true;
    data().SetSession(QStringLiteral("USERDEPTID"), QString::number(id));
    return true;
}

// The other tabs work on a stored row, so a new user must pass the three checks and a save first.
// General is always open, which lets the missing fields be filled in.
bool TUserDetails::changeTab(int target)
{
    if (m_usersId > 0 || target == General) {
        m_tab = target;
        Q_EMIT changed();
        return true;
    }
    if (m_userId.isEmpty()) {
        prompter().error(userstexts::caption(), userdetailtexts::needIdNameDept());
        return false;
    }
    if (m_userName.isEmpty()) {
        prompter().error(userstexts::caption(), userdetailtexts::needName());
        return false;
    }
    if (m_department < 0) {
        prompter().error(userstexts::caption(), userdetailtexts::needDept());
        return false;
    }
    if (!save())
        return false;
    // Custom rights of the now stored user are editable.
    m_templates[0].value = m_usersId;
    // Needed because rights were loaded while the id was -1. With entry 0 chosen, its value now
    // equals m_usersId and the rights become editable.
    applyTemplateChoice();
    m_tab = target;
    Q_EMIT changed();
    return true;
}

// The link page gets its mode and login through the data object, which is filled before the page
// is shown. The user is saved first, so a refused save keeps this page open and no test runs.
void TUserDetails::testContactManager()
{
    data().SetSession(QStringLiteral("CMLinkVerify_Mode"), QStringLiteral("VERIFYUSERLOGIN"));
    data().TestCMUserPass(m_cmUser, m_cmPassword);
    if (!save())
        return;
    // Marked before the link page is shown, while this page is still the current one.
    manager().MarkReturnPoint();
    manager().ShowPage(pages::cmLinkVerify(), true);
}

void TUserDetails::NextPageEvent()
{
    // A failed save has already shown its reason, so the page simply stays open with the entries
    // intact.
    if (save())
        manager().BackToPage(QStringLiteral("tUsersDeptsMain"));
}

} // namespace kv::config
