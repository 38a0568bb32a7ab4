#pragma once

// Item models of My Kelvaro's dialogs: the reminders list and the user
// picker of the sticky notes. Roles in mykelvaroroles.h.

#include "reminders.h"
#include "stickynotes.h"

#include <itemmodels/nodetreemodel.h>
#include <itemmodels/rowtablemodel.h>

#include <vector>

namespace kv::mykelvaro {

// The user's reminders: subject, alarm, hide-until date, created and
// modified, in the order the store gives them.
class RemindersModel : public models::RowTableModel<Reminder> {
    Q_OBJECT
public:
    explicit RemindersModel(QObject *parent = nullptr);
    void setReminders(const std::vector<Reminder> &reminders);
    // -1 for an invalid index.
    int reminderIdAt(const QModelIndex &index) const;

protected:
    QVariant cell(const Reminder &row, int column, int role) const override;
};

// Users under their departments. A department node stands for its first
// user, as the picker's OK takes it.
class PickUsersModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit PickUsersModel(QObject *parent = nullptr);
    void setUsers(const std::vector<PickUser> &users);
    // The user an index stands for; 0 when it stands for none.
    int userIdAt(const QModelIndex &index) const;

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    struct Node {
        QString text;
        int usersId = 0;
        QString opName;
        bool department = false;
    };
    QList<Node> m_nodes;
};

} // namespace kv::mykelvaro
