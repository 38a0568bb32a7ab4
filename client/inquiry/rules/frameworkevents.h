#pragma once

// TdmFrameworkEvents: the rule book behind every inquiry the client creates
// or opens, and the factories of the records that hang off an inquiry.
//
// Life cycle: NewInquiry draws the number and builds an unsaved record (STATE
// N); OpenInquiry checks access, lock, closed state, contact and contract,
// re-opens a finished inquiry (STATE R), locks and saves it, publishes it in
// the client's status file and shows the inquiry window; when that window is
// cancelled a re-open is undone and a never-saved new inquiry deleted.
//
// The lock is USERLOCKED/OPENID, taken with one conditional UPDATE (two
// workstations: one winner) and released only by its holder; a lock the same
// operator left behind (a crash) does not stop him, and his start-up clears
// it. Every question and window goes through the seams of inquiryseams.h and
// the prompter, so nothing here blocks on a dialog.
//
// Main thread only. Data-layer and link errors propagate; internal errors are
// raised as EFrameworkAssertion naming the broken expectation.

#include "inquiryseams.h"
#include "lookupcache.h"

#include <linkclient/contract.h>

#include <core/exception.h>
#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace kv::data {
class IINQUIRY;
class ILINKS;
class IBUGS;
class IRMA;
class ITIMELOG;
class ITIMELOGAUDIT;
} // namespace kv::data
namespace kv::maindata {
class TMainData;
}
namespace kv::cmlinks {
class TCMLinks;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

class EFrameworkAssertion : public Exception {
public:
    using Exception::Exception;
};

// LockInquiry found the inquiry held by another operator.
class EInquiryLocked : public Exception {
public:
    using Exception::Exception;
};

// The inquiry to lock no longer exists (deleted by another workstation).
class EInquiryMissing : public Exception {
public:
    using Exception::Exception;
};

// The display number of inquiry counter n: n div 10000, "-", n mod 10000 in
// at least four digits (10012 gives 1-0012).
QString FormatInquiryNumber(int n);

struct FrameworkEventsServices {
    maindata::TMainData *mainData = nullptr; // required: connection, settings, operator, numbers, locks
    cmlinks::TCMLinks *links = nullptr;      // required by NewInquiry, OpenInquiry and CheckContract
    prompt::Prompter *prompter = nullptr;    // required
    IInquiryDialogs *dialogs = nullptr;      // none: asked through the prompter
    std::function<std::unique_ptr<IInquiryWindow>()> inquiryWindow;
    std::function<std::unique_ptr<INewInquiryWindow>()> newInquiryWindow;
    // The workflow scripts' defaults; none: priority and billable stay unset.
    std::function<std::unique_ptr<IDefaultsLogic>()> defaultsLogic;
    std::function<QDateTime()> clock;        // none: the current time
    FormatSettings formatSettings = FormatSettings::system();
    // Shows (true) and restores (false) the hourglass cursor; none: nothing.
    std::function<void(bool)> hourglass;
    // The workstation's configuration look-ups, shared with its inquiry
    // windows; none: a cache that keeps nothing (every look-up reads).
    std::shared_ptr<LookupCache> lookups;
};

// The links an opened window is to show: none, one record or a list.
using InquiryLinks = std::variant<std::monostate, std::shared_ptr<data::ILINKS>, std::vector<std::shared_ptr<data::ILINKS>>>;

class TdmFrameworkEvents {
public:
    explicit TdmFrameworkEvents(FrameworkEventsServices services);
    ~TdmFrameworkEvents();

    // --- life cycle
    std::shared_ptr<data::IINQUIRY> NewInquiry(const QString &contactId, const QString &altContactId);
    // 1 when the window closed with anything but Cancel, else 0. `inquiry`
    // is replaced by the locked record it showed; a cancelled new inquiry is
    // deleted and its INQUIRY_ID set back to -1.
    int OpenInquiry(std::shared_ptr<data::IINQUIRY> &inquiry, const InquiryLinks &links, bool isNew);
    int OpenInquiryTask(std::shared_ptr<data::IINQUIRY> &inquiry, int taskId, const InquiryLinks &links, bool isNew);
    // The locked record; EInquiryLocked ("User %s has this inquiry locked.")
    // when another operator holds it, EInquiryMissing when it is gone.
    std::shared_ptr<data::IINQUIRY> LockInquiry(int inquiryId);
    // Releases the operator's own lock; unsaved changes of `inquiry` are not written.
    void UnlockInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry);
    bool IsInUserQueue(const QString &queueId);
    bool CheckContract(const QString &contactId, const QString &altContactId, bool creating);
    void ShowContractWarnings(const cmlinks::ContractRef &contract);
    std::shared_ptr<data::IINQUIRY> ShowNewInquiryDialog(const QString &caption, const QString &searchValue,
                                                         const QString &searchField, bool autoSearch, const QString &contactId);
    void IncStartedCount();
    // The next free inquiry number (drawn again while an inquiry already has it).
    QString DrawInquiryNumber();

    // The workstation's configuration look-ups (never null).
    LookupCache &Lookups() { return *m_services.lookups; }

    int PendingTaskId() const { return m_pendingTaskId; }
    void SetPendingTaskId(int taskId) { m_pendingTaskId = taskId; }
    // The window of the inquiry being opened (frmInqRec), or nullptr.
    IInquiryWindow *CurrentInquiryWindow() const { return m_currentWindow; }
    static QString LastSearchField();

    // --- factories and look-ups
    QString GetDefaultListValue(const QString &tableName, const QString &fieldName);
    // GetDefaultListValue of several fields of one table, read in one statement.
    QStringList GetDefaultListValues(const QString &tableName, const QStringList &fieldNames);
    QString GetProductCategoryName(int prodId);
    QString GetProductDescription(int prodId);
    QString GetPriorityDescription(int priorityId);
    QString LookupRate(const QString &code, const QString &rateTable);
    int GetLinkLaunchId(int linkToken);
    std::shared_ptr<data::ILINKS> NewLink(int inquiryId, const QString &contactId);
    std::shared_ptr<data::IBUGS> NewBug();
    std::shared_ptr<data::IRMA> NewRma(const QString &custName, const QString &custCom, const QString &inqNo,
                                       const QString &productCode, const QString &mask);
    std::shared_ptr<data::ITIMELOG> NewTimeLog();
    // Kind 0: deletion ("D"), 1: edit ("E"), other: no code.
    std::shared_ptr<data::ITIMELOGAUDIT> NewTimeLogAudit(const std::shared_ptr<data::ITIMELOG> &timeLog, int kind,
                                                         const std::shared_ptr<data::IINQUIRY> &inquiry);

private:
    class Hourglass;
    QDateTime now() const;
    QString operId() const;
    int usersId() const;
    bool isSupervisor() const;
    QString setting(const QString &group, const QString &name, const QString &defaultValue);
    QString readDefaultListValue(const QString &tableName, const QString &fieldName);
    QStringList readDefaultListValues(const QString &tableName, const QStringList &fieldNames);
    bool contactFound(const std::shared_ptr<data::IINQUIRY> &inquiry);
    bool overrideContract(const QString &caption, const QString &question);
    void writeStatus(const QString &inqNo, bool readOnly, const QString &inquiryId, const QString &contactId);
    int openInquiry(std::shared_ptr<data::IINQUIRY> &inquiry, const InquiryLinks &links, bool isNew);

    FrameworkEventsServices m_services;
    std::unique_ptr<IInquiryDialogs> m_ownDialogs;
    IInquiryDialogs *m_dialogs = nullptr;
    int m_pendingTaskId = 0;
    IInquiryWindow *m_currentWindow = nullptr;
};

} // namespace kv::inquiry
