#pragma once

// TInqTab_Tasks without widgets: the inquiry's tasks as the window handed
// them over (its task list, the deleted list and the re-save list), shown as
// a table, and the page's commands: open, add, refer, delete and unlink a
// task, and whether completed tasks are shown. The page never writes: the
// window saves, re-saves and deletes what the lists hold when the inquiry is
// saved. In a read-only window tasks only open read-only.

#include "tabservices.h"

#include <window/tabpages.h>

#include <QAbstractTableModel>

#include <memory>

namespace kv::data {
class IINQUIRY;
class ITASKS;
} // namespace kv::data

namespace kv::inquiry {

// The grid's default columns ("INQTASKS").
struct TaskColumn {
    QString field;
    QString caption;
    int width;
};
const QList<TaskColumn> &TaskColumns();

class TasksTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<std::shared_ptr<data::ITASKS>> rows, const FormatSettings &fs);
    std::shared_ptr<data::ITASKS> task(int row) const;
    int rowOfKey(int tasksId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct PriorityLook {
        QString text;
        int importance = 0;
        int normalText = 0, normalBack = 0xFFFFFF, highText = 0xFFFFFF, highBack = 0x800000;
    };
    void loadPriorities();
    QList<std::shared_ptr<data::ITASKS>> m_rows;
    QMap<int, PriorityLook> m_priorities;
    FormatSettings m_fs;
};

class TInqTab_TasksModel : public ITabPage, public ITaskListHolder, public IInquiryHolder, public IReadOnlyTab, public INotesNoticeUser {
public:
    explicit TInqTab_TasksModel(TabServices services);
    ~TInqTab_TasksModel() override;

    void SetDeletedTasks(const RecordList &list) override { m_deleted = list; }
    void SetResaveTasks(const RecordList &list) override { m_resave = list; }
    void SetTasks(const RecordList &list) override;
    void OpenTask(int taskId) override;
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool value) override { m_readOnly = value; }
    void SetNotesNotice(IInquiryNotesNotice *window) override { m_notes = window; }

    TasksTableModel &Table() { return m_table; }
    bool ShowCompleted() const { return m_showCompleted; }
    void SetShowCompleted(bool on);
    void Refresh();

    // The commands on the task of a table row (the focused row); each
    // returns true when the lists changed.
    bool OpenRow(int row);
    bool AddTask();
    bool ReferRow(int row);
    bool DeleteRow(int row);
    bool UnlinkRow(int row);
    // What the buttons may do.
    bool CanChange() const { return !m_readOnly; }
    bool CanRefer() const { return !m_readOnly && m_services.tasks.refer != nullptr; }

private:
    std::shared_ptr<data::ITASKS> find(int tasksId, const QString &missing) const;
    int rowKey(int row) const;
    void afterDialog();

public:
    const TabServices &Services() const { return m_services; }

private:
    TabServices m_services;
    RecordList m_tasks, m_deleted, m_resave;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    bool m_readOnly = false;
    bool m_showCompleted = false;
    int m_nextTempId = -2;
    IInquiryNotesNotice *m_notes = nullptr;
    TasksTableModel m_table;
};

} // namespace kv::inquiry
