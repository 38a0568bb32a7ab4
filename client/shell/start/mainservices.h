#pragma once

// What the main window offers the rest of the client: the interfaces a page
// or window asks it for (relink, tab counts, bulletin-board state) and the
// operations behind its published methods (open an inquiry by its number or
// at a task, relink an inquiry to its contact), without widgets. TMainForm
// answers the interfaces and forwards to the classes here; the interfaces
// are not reference-counted: the window lives as long as the process.

#include "neighbours.h"

#include <prompter/prompter.h>

#include <db/sqldialect.h>

#include <QDateTime>
#include <QString>

#include <functional>

namespace kv::maindata {
class TMainData;
}

namespace kv::client {

// Queue pages' relink menu items.
class IInquiryRelink {
public:
    static constexpr const char *Iid = "{2541C679-FF47-4E0D-B92E-E66EC40E1EDA}";
    virtual ~IInquiryRelink() = default;
    virtual void RelinkInquiry(int InquiryId) = 0;
};

// The pages call these after their own refreshes so the tab captions follow.
class IMainTabCounts {
public:
    static constexpr const char *Iid = "{C04072BC-919C-4CF1-9D8A-2983D1C2AC15}";
    virtual ~IMainTabCounts() = default;
    virtual void RefreshCurrentCount() = 0;
    virtual void RefreshEmailCount() = 0;
    virtual void RefreshTasksCount() = 0;
};

class IBulletinBoardState {
public:
    static constexpr const char *Iid = "{CD8CCC44-47D9-4900-885B-DA25EAD5DA2B}";
    virtual ~IBulletinBoardState() = default;
    // 0, 1 or 2.
    virtual int RefreshBulletinBoards() = 0;
};

struct TasksCaption {
    QString caption;
    bool overdue = false; // the tab is coloured light red
};

// The counted tab captions of the operator's open work, through the
// object-type registry ("Current (n)", "E-Mail (n)", "Tasks (n/m)").
// Database failures are raised (kv::Exception).
class TabCounter {
public:
    using Clock = std::function<QDateTime()>;
    // Over a connection of SQL mode `mode`; `clock` empty: the current time.
    TabCounter(QString operId, db::SqlMode mode, Clock clock = {});

    QString currentCaption() const;
    QString emailCaption() const;
    // Overdue: open tasks due before the current moment.
    TasksCaption tasksCaption() const;

    static constexpr unsigned kOverdueColour = 0xFFD9D9; // RGB 255, 217, 217

private:
    QString m_operId;
    db::SqlMode m_mode;
    Clock m_clock;
};

struct MainServicesContext {
    maindata::TMainData *mainData = nullptr;
    prompt::Prompter *prompter = nullptr;
    IFrameworkEvents *frameworkEvents = nullptr;
    // Runs the current queue page's refresh when the page exists.
    std::function<void()> refreshCurrentQueue;
};

// The main window's inquiry operations. Failures of the steps (a missing
// row, a lock held by someone else, the database) are raised to the caller.
class MainFormServices {
public:
    explicit MainFormServices(MainServicesContext context) : m_context(std::move(context)) {}

    // The first inquiry whose INQNO is exactly `InqNo`, opened; a warning when none.
    void OpenInquiryByNumber(const QString &InqNo);
    // The inquiry of a task, opened at that task.
    void OpenTask(int TaskId);
    // The new-inquiry window picks the inquiry's contact; when it does, the
    // inquiry is saved and its time logs and links move to that contact, all
    // in one transaction.
    void RelinkInquiry(int InquiryId);

private:
    void refreshQueue();
    MainServicesContext m_context;
};

namespace servicetexts {
inline QString inquiryNotFound() { return QStringLiteral("The inquiry you requested could not be found."); }
inline QString taskNotLoaded()
{
    return QStringLiteral("Unable to load requested task, or task does not support the ITASKS interface.");
}
inline QString inquiryNotLoaded()
{
    return QStringLiteral("Unable to load inquiry, or inquiry does not support the IINQUIRY interface.");
}
inline QString noIInquiry() { return QStringLiteral("Inquiry does not support IInquiry"); }
} // namespace servicetexts

} // namespace kv::client
