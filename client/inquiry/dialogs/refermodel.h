#pragma once

// The "Refer to" dialog (TReferFrm) without its window, and the two
// functions that run it: ReferInquiry hands an inquiry to a user or a
// department queue (optionally with a new priority, which restarts its
// escalation, and a notice by e-mail); ReferTask reassigns a task.
//
// The tree is the departments (ordered by DEPTID) with their active users
// (by name); a department is on line when one of its shown users is. The
// dialog itself changes nothing: the functions write only after OK, and an
// escalation period that cannot be read is reported before anything changes.

#include "dialogservices.h"
#include "notemodel.h"
#include "prioritymodel.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv::data {
class IINQUIRY;
class ITASKS;
} // namespace kv::data
namespace kv::mail {
class IEmailSystem;
}

namespace kv::inquiry {

struct ReferNode {
    enum Kind { User = 0, Department = 1 };
    Kind kind = User;
    QString name; // OPNAME or DEPTNAME
    QString id;   // OPERID or DEPTID: the new owner
    int key = 0;  // USERS_ID or DEPTS_ID
    bool online = false;
};

struct ReferDepartment {
    ReferNode node;
    QList<ReferNode> users;
};

// Where a node sits: the department's index and the user's (-1 for the department itself).
struct ReferNodePath {
    int department = -1;
    int user = -1;
    bool valid() const { return department >= 0; }
    friend bool operator==(const ReferNodePath &, const ReferNodePath &) = default;
};

class ReferModel {
public:
    // Reads the tree and the priorities.
    explicit ReferModel(DialogServices services);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    bool optionsVisible() const { return m_optionsVisible; }
    void setOptionsVisible(bool visible) { m_optionsVisible = visible; }
    bool pickOnly() const { return m_pickOnly; }
    void setPickOnly(bool on) { m_pickOnly = on; }
    bool priorityEnabled() const { return m_priorityEnabled; }
    void setPriorityEnabled(bool on) { m_priorityEnabled = on; }
    // ShowOnlineOnly: the view hides every node that is not on line.
    bool onlineOnly() const { return m_onlineOnly; }
    void ShowOnlineOnly() { m_onlineOnly = true; }

    const QList<ReferDepartment> &departments() const { return m_departments; }
    const ReferNode *node(const ReferNodePath &path) const;
    // The priorities after "<No Change>" (which is not in this list).
    const QList<PriorityItem> &priorities() const { return m_priorities; }
    static QString noChangeText() { return QStringLiteral("<No Change>"); }

    // The first user whose OPERID equals `id` ignoring case; invalid when none.
    ReferNodePath SelectById(const QString &id) const;

    // OK with the focused node: false keeps the dialog open (no node, or the
    // user answered No to the not-on-line question); true sets chosen().
    bool accept(const ReferNodePath &focused);
    const std::optional<ReferNode> &chosen() const { return m_chosen; }

    // The options the window hands over on OK: the priority chosen (nullopt
    // for "<No Change>") and the e-mail notice box.
    std::optional<int> priorityChoice;
    bool notifyByEmail = false;
    // The node the window selects when it opens (ReferTask's current owner).
    ReferNodePath preselected;

private:
    DialogServices m_services;
    QString m_caption = QStringLiteral("Refer to");
    bool m_optionsVisible = true;
    bool m_pickOnly = false;
    bool m_priorityEnabled = true;
    bool m_onlineOnly = false;
    QList<ReferDepartment> m_departments;
    QList<PriorityItem> m_priorities;
    std::optional<ReferNode> m_chosen;
};

// Shows the dialog modally; true when it closed with OK.
using ReferShower = std::function<bool(ReferModel &)>;

struct ReferServices {
    DialogServices dialog;
    ReferShower show;                         // required
    NoteAsker askNote;                        // the notice's notes; none: no notice
    mail::IEmailSystem *emailSystem = nullptr; // none: no notice
};

// The escalation a priority's ESCAFTER period starts ("Never" and a text
// without a blank: 1 January 2200; D days, H hours, M minutes, W weeks, any
// other unit now). Raises EConvertError for a number that is no integer.
QDateTime EscalationDate(const QString &escAfter, const QDateTime &now);
// True for a period that never escalates (escalation operator and code stay).
bool EscalatesNever(const QString &escAfter);

// The notice's recipients: the non-empty OPEMAIL of the node's users, by name, joined with "; ".
QString ReferRecipients(const ReferNode &node);
// The notice's body lines joined with CR LF.
QString ReferNoticeBody(data::IINQUIRY &inquiry, const QString &notes, TdmFrameworkEvents &rules);

// True when referred (the caller saves the inquiry; a changed priority has
// already been saved with its escalation).
bool ReferInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry, const ReferServices &services);
// True when reassigned (the caller saves the task).
bool ReferTask(const std::shared_ptr<data::ITASKS> &task, const ReferServices &services);

} // namespace kv::inquiry
