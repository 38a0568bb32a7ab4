#pragma once

// The task dialog (TTaskDetailsFrm) without its window, its entry points
// NewTask, NewInquiryTask and EditTask, and the rules by which a TASKS record
// is filled: a completed task is reopened only after the reopen question; the
// dialog writes into the record only on OK or Refer; bit 15 of SYSFLAG tells
// that the task's owner is not the user who last saved or referred it; notes
// are stamped and put in front of earlier ones, optionally also in front of
// the inquiry's resolution notes after "[TASK NOTES]".

#include "tabservices.h"

#include <QList>
#include <QString>

#include <memory>

namespace kv::data {
class IINQUIRY;
class ITASKS;
} // namespace kv::data

namespace kv::inquiry {

struct TaskFlag {
    int id;
    QString caption;
};
// The eight task flags, "No Flag" (0) to "White" (7).
const QList<TaskFlag> &TaskFlags();

// Bit 15 of a task's SYSFLAG: set when `owner` is not `user` (case ignored),
// cleared when it is; the other bits are kept.
int TaskOwnerFlag(int sysflag, const QString &owner, const QString &user);

class TaskDetailsModel {
public:
    TaskDetailsModel(TabServices services, std::shared_ptr<data::ITASKS> task, std::shared_ptr<data::IINQUIRY> inquiry, bool readOnly,
                     bool allowRefer);

    QString Caption() const;
    bool ReadOnly() const { return m_readOnly; }
    // OK, Refer, Add Note and Edit Notes, after the dialog's rules.
    bool OkEnabled() const { return !m_readOnly && m_mayChange; }
    bool ReferEnabled() const;
    bool AddNoteEnabled() const { return !m_readOnly && m_mayChange && m_services.askNote != nullptr; }
    bool EditNotesVisible() const { return m_editNotesRight; }
    bool EditNotesEnabled() const { return AddNoteEnabled() && m_editNotesRight; }
    bool LinkToInquiryVisible() const { return m_linkVisible; }

    struct PriorityItem {
        int id;
        QString text;
    };
    const QList<PriorityItem> &Priorities() const { return m_priorities; }

    // The dialog's fields, filled from the record; the window edits them.
    int flagId = 0;
    QString inquiryNumber;
    QString category, status, notes, subject;
    QString dueDate; // the operator's short date form, empty for none
    int priorityId = -1;
    QString lastBy, lastDate, owner;
    int progress = 0; // 0..100, offered in steps of 10 (a stored value between them is kept)
    bool complete = false;
    bool linkToInquiry = true; // unticked on a new task of an inquiry: the task is saved without inquiry
    // The control a refused OK or Refer put the focus on ("edCategory", "edStatus").
    QString focusControl;

    // OK: checks the lists and copies the fields into the record. False
    // keeps the dialog open.
    bool Accept();
    // Refer: the same checks, then the refer dialog; true when referred.
    bool Refer();
    // "Add Note" and "Edit Notes".
    bool AddNote();
    bool EditNotes();

    std::shared_ptr<data::ITASKS> Task() const { return m_task; }
    const TabServices &Services() const { return m_services; }

private:
    bool checkLists();
    void stamp();
    QString operId() const;

    TabServices m_services;
    DialogServices m_dialog;
    std::shared_ptr<data::ITASKS> m_task;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    bool m_readOnly;
    bool m_allowRefer;
    bool m_mayChange = true;
    bool m_editNotesRight = false;
    bool m_referRight = false;
    bool m_linkVisible = false;
    QList<PriorityItem> m_priorities;
};

// The entry points. Each returns true when the dialog closed with OK or Refer.
bool EditTask(const std::shared_ptr<data::ITASKS> &task, const std::shared_ptr<data::IINQUIRY> &inquiry, bool readOnly, bool allowRefer,
              const TabServices &services);
bool NewTask(const std::shared_ptr<data::ITASKS> &task, const TabServices &services);
bool NewInquiryTask(const std::shared_ptr<data::ITASKS> &task, const std::shared_ptr<data::IINQUIRY> &inquiry, const TabServices &services);
// Fills a fresh record as NewTask does, without showing anything.
void FillNewTask(data::ITASKS &task, const DialogServices &dialog);

} // namespace kv::inquiry
