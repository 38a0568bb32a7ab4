#pragma once

// Item models of My Kelvaro's dialogs: the reminders list and the user
// picker of the sticky notes. Roles in mykelvaroroles.h.

#include "dashboard.h"
#include "reminders.h"
#include "stickynotes.h"

#include <itemmodels/nodetreemodel.h>
#include <itemmodels/rowtablemodel.h>

#include <QAbstractTableModel>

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

// The rows of one dashboard section; columns without a title are keys the
// view hides. Which kinds of row open is the page's to say.
class SectionRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SectionRowsModel(QObject *parent = nullptr);

    void setTable(SectionTable table, bool rowsOpen);
    const SectionTable &table() const { return m_table; }
    // The row's number (its first column); empty outside the rows.
    QString keyAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SectionTable m_table;
    bool m_rowsOpen = false;
};

} // namespace kv::mykelvaro
