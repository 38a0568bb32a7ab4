/*
 * Refers an inquiry, or assigns a task, to a user or department picked from a tree read from the
 * database. ReferInquiry and ReferTask each build a ReferModel, set its options, hand it to the
 * show callback and go on only when that returns true and accept has stored a choice. ReferInquiry
 * then works out the new escalation, writes to the inquiry and last sends the optional notice, so
 * the notice reflects the new values. A query that fails while the tree is read raises an
 * exception that leaves the constructor and both functions.
 */
#include "refermodel.h"

#include <backend/emailsystem.h>
#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <foundation/dateconvert.h>
#include <framework/framework.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

using data::As;

namespace {

const QString crlf = QStringLiteral("\r\n");
constexpr int referredFlag = 32768;

// Runs a statement on the main connection and turns a failed result into an Exception, so callers
// can walk the record set without checking for an error.
std::unique_ptr<db::RecordSet> query(DialogServices &services, const QString &sql, const db::Params &params = {})
{
    auto rows = services.mainData->Connection()->query(sql, params);
    if (!rows)
        throw Exception(rows.error());
    return std::move(rows.value());
}

bool flag(const QVariant &value) { return !data::isNullOrUnassigned(value) && value.toInt() != 0; }

} // namespace

ReferModel::ReferModel(DialogServices services) : m_services(std::move(services))
{
    HourglassScope hourglass(m_services);
    auto depts = query(m_services, QStringLiteral("SELECT * FROM Depts ORDER BY DeptID"));
    for (depts->first(); !depts->eof(); depts->next()) {
        ReferDepartment dept;
        dept.node.kind = ReferNode::Department;
        dept.node.name = depts->value(QStringLiteral("DEPTNAME")).toString();
        dept.node.id = depts->value(QStringLiteral("DEPTID")).toString();
        dept.node.key = depts->value(QStringLiteral("DEPTS_ID")).toInt();
        auto users = query(m_services, QStringLiteral("SELECT * FROM Users WHERE Depts_ID = :Depts_ID ORDER BY OpName"),
                           {{QStringLiteral(":Depts_ID"), dept.node.key}});
        for (users->first(); !users->eof(); users->next()) {
            // An inactive user is skipped before the online test below, so one who is still marked
            // OPON does not make the department look online.
            if (!flag(users->value(QStringLiteral("USERACTIVE"))))
                continue;
            ReferNode user;
            user.kind = ReferNode::User;
            user.name = users->value(QStringLiteral("OPNAME")).toString();
            user.id = users->value(QStringLiteral("OPERID")).toString();
            user.key = users->value(QStringLiteral("USERS_ID")).toInt();
            user.online = flag(users->value(QStringLiteral("OPON")));
            dept.node.online = dept.node.online || user.online;
            dept.users.append(user);
        }
        // Appended even when no active user was found; such a department counts as offline, and
        // accept asks before taking it unless pick-only is on.
        m_departments.append(dept);
    }
    m_priorities = loadPriorities();
}

// Resolves a path to a node, or to null when the department or user index is out of range. The
// pointer refers into m_departments, so it must not outlive the model.
const ReferNode *ReferModel::node(const ReferNodePath &path) const
{
    if (path.department < 0 || path.department >= m_departments.size())
        return nullptr;
    const ReferDepartment &dept = m_departments.at(path.department);
    if (path.user < 0)
        return &dept.node;
    return path.user < dept.users.size() ? &dept.users.at(path.user) : nullptr;
}

ReferNodePath ReferModel::SelectById(const QString &id) const
{
    // Departments are searched in DEPTID order and the first match ends the search. The default
    // path returned otherwise has department -1, for which node gives null.
    for (int d = 0; d < m_departments.size(); ++d)
        for (int u = 0; u < m_departments.at(d).users.size(); ++u)
            if (m_departments.at(d).users.at(u).id.compare(id, Qt::CaseInsensitive) == 0)
                return {d, u};
    return {};
}

bool ReferModel::accept(const ReferNodePath &focused)
{
    const ReferNode *chosen = node(focused);
    if (!chosen)
        return false;
    // Pick-only use, as in ReferTask, skips the question. Otherwise a department is asked about
    // only when none of its listed users is online.
    if (!chosen->online && !m_pickOnly) {
        const QString question =
            chosen->kind == ReferNode::User
                ? QStringLiteral("%1 is not currently online\r\nDo you still wish to refer to them?").arg(chosen->name)
                : QStringLiteral("No users from department %1 are online\r\nDo you still wish to refer this inquiry?").arg(chosen->name);
        if (m_services.prompter->message(prompt::Kind::Confirmation, QStringLiteral("Confirm"), question, prompt::Buttons::YesNo)
            != prompt::Answer::Yes)
            return false;
    }
    m_chosen = *chosen;
    return true;
}

bool EscalatesNever(const QString &escAfter)
{
    // A text without a blank, such as "3Days" or an empty one, has no number and unit to split and
    // so counts as never; EscalationDate relies on this to find a blank. Only the first word is
    // compared, so "never again" matches too.
    return !escAfter.contains(QLatin1Char(' '))
           || escAfter.section(QLatin1Char(' '), 0, 0).compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0;
}

QDateTime EscalationDate(const QString &escAfter, const QDateTime &now)
{
    if (EscalatesNever(escAfter))
        return QDateTime(QDate(2200, 1, 1), QTime(0, 0));
    // For "3 Days" blank is 1, n is 3 and unit is D, giving now plus three days; for "2 weeks" the
    // unit is W and the result lies 14 days ahead. Just the first letter of the unit counts, in
    // upper or lower case.
    const qsizetype blank = escAfter.indexOf(QLatin1Char(' '));
    const int n = StrToIntStrict(escAfter.left(blank));
    const QString rest = escAfter.mid(blank + 1).trimmed();
    // Nothing after the blank leaves a null unit, which matches no case and ends in the plain now
    // below.
    const QChar unit = rest.isEmpty() ? QChar() : rest.at(0).toUpper();
    if (unit == QLatin1Char('D'))
        return now.addDays(n);
    // Widened to 64 bits before multiplying: from 596,524 hours on, the seconds no longer fit a
    // 32-bit int.
    if (unit == QLatin1Char('H'))
        return now.addSecs(qint64(n) * 3600);
    if (unit == QLatin1Char('M'))
        return now.addSecs(qint64(n) * 60);
    if (unit == QLatin1Char('W'))
        return now.addDays(qint64(n) * 7);
    return now;
}

QString ReferRecipients(const ReferNode &node)
{
    // The key holds USERS_ID or DEPTS_ID, so the kind decides which column it is matched against;
    // a department thus gathers the addresses of its users.
    const QString where = node.kind == ReferNode::User ? QStringLiteral("Users_ID = :key") : QStringLiteral("Depts_ID = :key");
    QStringList addresses;
    for (const auto &row : data::GetObjectType(QStringLiteral("Users"))
                               ->SelectWithParams(where, {{QStringLiteral(":key"), node.key}}, QStringLiteral("OpName"))) {
        const QString address = As<data::IUSERS>(row)->OPEMAIL().AsString();
        if (!address.isEmpty())
            addresses.append(address);
    }
    return addresses.join(QStringLiteral("; "));
}

// Built from the inquiry as it stands in memory. ReferInquiry gets here through sendNotice after
// its own writes, so the Priority line describes the newly chosen priority. The notes section and
// the second address line are left out when empty.
QString ReferNoticeBody(data::IINQUIRY &inquiry, const QString &notes, TdmFrameworkEvents &rules)
{
    QStringList lines;
    if (!notes.isEmpty())
        lines << QStringLiteral("Referring Notes") << QStringLiteral("===============") << notes;
    lines << QString() << QStringLiteral("Contact Details") << QStringLiteral("===============") << QString();
    lines << QStringLiteral("Contact    : ") + inquiry.CONNAME().AsString();
    lines << QStringLiteral("Company    : ") + inquiry.CONCOM().AsString();
    lines << QStringLiteral("Address    : ") + inquiry.CONADDR1().AsString();
    if (!inquiry.CONADDR2().AsString().isEmpty())
        lines << QStringLiteral("Address2   : ") + inquiry.CONADDR2().AsString();
    lines << QStringLiteral("City,St    : ") + inquiry.CONCITY().AsString() + QStringLiteral(" ,") + inquiry.CONSTATE().AsString()
                 + QLatin1Char(' ') + inquiry.CONZIP().AsString();
    lines << QStringLiteral("Phone      : ") + inquiry.CONPHONE().AsString();
    lines << QStringLiteral("Fax        : ") + inquiry.CONFAX().AsString();
    lines << QStringLiteral("E-mail     : ") + inquiry.CONEMAIL().AsString();
    lines << QString();
    const int prodId = inquiry.PROD_ID().AsInteger();
    lines << QStringLiteral("Inquiry    : ") + inquiry.INQNO().AsString();
    lines << QStringLiteral("Category   : ") + rules.GetProductCategoryName(prodId);
    lines << QStringLiteral("Product    : ") + rules.GetProductDescription(prodId);
    lines << QStringLiteral("Description: ") + inquiry.DESCR().AsString();
    lines << QStringLiteral("Status     : ") + inquiry.STATUS().AsString();
    lines << QStringLiteral("Priority   : ") + rules.GetPriorityDescription(inquiry.PRIORITY_ID().AsInteger());
    lines << QString() << QString();
    lines << QStringLiteral("Problem Notes") << QStringLiteral("=============") << QString() << inquiry.ORIGPROB().AsString() << QString();
    lines << QStringLiteral("Resolution Notes") << QStringLiteral("================") << QString() << inquiry.NOTES().AsString();
    return lines.join(crlf);
}

namespace {

void sendNotice(const std::shared_ptr<data::IINQUIRY> &inquiry, const ReferNode &node, const ReferServices &services)
{
    const QString recipients = ReferRecipients(node);
    // Checked before the notes are asked for, so nobody types a text that has no one to go to. The
    // referral stands whether or not a notice leaves: this function returns nothing and its caller
    // reports success.
    if (recipients.isEmpty()) {
        services.dialog.prompter->warning(
            QStringLiteral("Warning"),
            QStringLiteral("Unable to refer the inquiry by e-mail as the\r\naccount specified does not have an e-mail \r\n"
                           "address configured.  The inquiry will be only\r\nbe reassigned to the specified queue."));
        return;
    }
    if (!services.askNote || !services.emailSystem)
        return;
    NoteRequest request;
    request.caption = QStringLiteral("Refer Inquiry Notes");
    request.showInstructions = true;
    request.instructions =
        QStringLiteral("Please enter any notes relating to this inquiry that you want to include in the e-mail notification.");
    request.updateCaption = QStringLiteral("&Send");
    const auto note = services.askNote(request);
    if (!note)
        return;
    auto message = services.emailSystem->CreateMessage();
    if (!message)
        return;
    message->SetTo(recipients);
    message->SetSubject(QStringLiteral("Inquiry # ") + inquiry->INQNO().AsString() + QStringLiteral(" has been referred to ") + node.id);
    message->SetBody(ReferNoticeBody(*inquiry, note->text, *services.dialog.rules));
    // The inquiry has been referred already; a notice that cannot be written
    // is told, not hidden.
    if (auto sent = message->Send(); !sent)
        services.dialog.prompter->error(errorCaption(), QStringLiteral("The referral notice could not be sent: ") + sent.error());
}

} // namespace

bool ReferInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry, const ReferServices &services)
{
    DialogServices dialog = services.dialog;
    const QVariant oldPriority = inquiry->PRIORITY_ID().Value();
    ReferModel model(dialog);
    model.setCaption(QStringLiteral("Refer %1 to").arg(inquiry->INQNO().AsString()));
    auto user = dialog.mainData->CurrentUser();
    model.setPriorityEnabled(user && user->SEC_ESC_INQUIRY().AsBoolean());
    if (!services.show(model) || !model.chosen())
        return false;
    const ReferNode chosen = *model.chosen();

    // An inquiry without a priority counts as changed by any choice. Choosing the priority it
    // already has, say 3 over 3, is no change and does not restart the escalation.
    const bool priorityChanged = model.priorityChoice
                                 && (data::isNullOrUnassigned(oldPriority) || oldPriority.toInt() != *model.priorityChoice);
    std::shared_ptr<data::IPRIORITY> priority;
    QDateTime escDate;
    if (priorityChanged) {
        priority = std::dynamic_pointer_cast<data::IPRIORITY>(data::LoadObject(QStringLiteral("Priority"), *model.priorityChoice));
        if (priority) {
            // Read the period before anything changes: a broken setting is
            // reported and the inquiry is neither referred nor saved.
            try {
                escDate = EscalationDate(priority->ESCAFTER().AsString(), dialog.now());
            } catch (const Exception &e) {
                dialog.prompter->error(errorCaption(),
                                       QStringLiteral("The escalation period \"%1\" of priority \"%2\" cannot be read: %3")
                                           .arg(priority->ESCAFTER().AsString(), priority->ESCDESC().AsString(), e.message()));
                return false;
            }
        }
    }

    if (model.priorityChoice)
        inquiry->PRIORITY_ID().SetAsInteger(*model.priorityChoice);
    inquiry->NOPER().SetAsString(chosen.id);
    if (priorityChanged && priority) {
        inquiry->IMPORTANCE().SetAsInteger(priority->IMPORTANCE().AsInteger());
        // ESCDATE is written for a priority that never escalates too, as 1 January 2200; ESCOPER
        // and ESCPRI then stay as they were.
        inquiry->ESCDATE().SetAsDateTime(data::toTDateTime(escDate));
        if (!EscalatesNever(priority->ESCAFTER().AsString())) {
            if (!priority->ESCUSER().AsString().isEmpty())
                inquiry->ESCOPER().SetAsString(priority->ESCUSER().AsString());
            if (priority->ESCCODE().AsInteger() != 0)
                inquiry->ESCPRI().SetAsInteger(priority->ESCCODE().AsInteger());
        }
        data::SaveObject(QStringLiteral("Inquiry"), inquiry);
    }
    // Or-ing keeps the other bits: a SYSFLAG of 5 becomes 32773. This comes after the SaveObject
    // above, so the flag is stored only by the caller's own save.
    inquiry->SYSFLAG().SetAsInteger(inquiry->SYSFLAG().AsInteger() | referredFlag);
    if (model.notifyByEmail)
        sendNotice(inquiry, chosen, services);
    return true;
}

bool ReferTask(const std::shared_ptr<data::ITASKS> &task, const ReferServices &services)
{
    ReferModel model(services.dialog);
    model.setCaption(QStringLiteral("Assign new task to"));
    model.setOptionsVisible(false);
    model.setPickOnly(true);
    const QString operId = services.dialog.mainData->User().operId();
    // A task without an owner starts on the current operator. When the id belongs to no active
    // user in the tree, preselected is an invalid path.
    const QString owner = task->NOPERID().AsString().isEmpty() ? operId : task->NOPERID().AsString();
    model.preselected = model.SelectById(owner);
    if (!services.show(model) || !model.chosen())
        return false;
    task->NOPERID().SetAsString(model.chosen()->id);
    task->SOPERID().SetAsString(operId);
    return true;
}

} // namespace kv::inquiry
