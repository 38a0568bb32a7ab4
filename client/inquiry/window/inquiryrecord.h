#pragma once

// The inquiry window without widgets: the state, rules and data access behind
// TfrmInqRec. It loads one inquiry with its dependent records, applies the
// user's rights and the read-only mode, keeps the header fields the window
// shows, the state panel and time fields, the call timer, the tab strip with
// lazily made pages, and runs validation, the save routine, OK, quick save,
// refer and finish.
//
// Saving is one database transaction: the started count, the time-line
// events of the command, the inquiry, every dependent row and the contract's
// charge are written, or none is (on an error the records in memory and the
// contract are put back as they were before the attempt, so the user can try
// again and each is written once). The contact's notes are written back only
// when this window changed them; notes are added through the add-note
// commands, each with the operator's stamp. The department check
// binds its value. The window never blocks on a dialog: questions go through
// the prompter, dialogs through InquiryWindowDialogs.
//
// Main thread only; one instance per opened inquiry.

#include "calltimer.h"
#include "launchparams.h"
#include "tablayout.h"
#include "tabpages.h"
#include "timearithmetic.h"
#include "windowseams.h"

#include <rules/inquiryseams.h>

#include <core/exception.h>
#include <core/formatsettings.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv::data {
class IInterface;
class IMetaData;
class TPDField;
class IINQUIRY;
class IINQDATA;
class ILINKS;
class IUSERS;
} // namespace kv::data
namespace kv::maindata {
class TMainData;
}
namespace kv::cmlinks {
class TCMLinks;
class IContract;
} // namespace kv::cmlinks
namespace kv::prompt {
class Prompter;
}
namespace kv::launch {
class Launcher;
}
namespace kv::picklist {
class PickListStore;
class ListEditController;
} // namespace kv::picklist

namespace kv::inquiry {

class TdmFrameworkEvents;

// A save refused because another save changed a column this window changed too.
class EInquiryConflict : public Exception {
public:
    using Exception::Exception;
};

// Modal results as the window's buttons set them.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrRetry = 4, mrYes = 6, mrKeepOpen = -1 };

struct InquiryRecordServices {
    maindata::TMainData *mainData = nullptr; // required
    cmlinks::TCMLinks *links = nullptr;      // required
    prompt::Prompter *prompter = nullptr;    // required
    TdmFrameworkEvents *rules = nullptr;     // required: new time logs, started count, pending task
    InquiryWindowDialogs dialogs;
    InquiryWindowCommands commands;
    launch::Launcher *launcher = nullptr;    // the launch pad; none: its items report that nothing starts
    TabPageFactory pageFactory;              // none: no tab gets a page
    // The workstation's pick lists, shared by its windows (a store that keeps
    // its reads for a while); none: the window reads its own.
    std::shared_ptr<picklist::PickListStore> pickLists;
    std::function<QDateTime()> clock;        // none: the current time
    // The operator's date and time forms: the due date, the state panel, the note stamp.
    FormatSettings formatSettings = FormatSettings::system();
    // Runs between the writes of a save (tests inject a failure here).
    std::function<void(const QString &step)> saveStepHook;
};

// An item of the category, product and priority boxes.
struct ComboItem {
    int id = 0;
    QString text;
};

// The header controls' values, as the window shows and edits them.
struct HeaderFields {
    QString contactName, company, phone, extension, email;
    int categoryId = -1, productId = -1, priorityId = -1; // -1: no selection
    QString description, status, line;
    QString dueDate; // text of the date edit, in the operator's short date form (or empty)
    bool billable = false;
    QString origProb;
};

// What the window may do, after rights and the read-only mode.
struct WindowEnables {
    bool showCatProdList = true;
    bool billable = true;
    bool refer = true;
    bool finish = true;
    bool priorityEditable = true;
    bool createRma = true;
    bool save = true;
    bool addNotes = true;
    bool timer = true;
    bool userFields = false;
};

class TInquiryRecordModel : public IFieldMappingProvider, public IGetCurrentCategoryProduct, public IInquiryQuickSave,
                            public IInquiryNotesNotice, public ITabRefresh, public IInquiryTimeWorked {
public:
    explicit TInquiryRecordModel(InquiryRecordServices services);
    ~TInquiryRecordModel() override;

    // --- the open sequence
    void SetReadOnly(bool value);
    void LoadInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry);
    void AddLink(const std::shared_ptr<data::ILINKS> &link);

    // --- what the window shows
    bool ReadOnly() const { return m_readOnly; }
    QString Caption() const;
    QString OwnerText() const;
    HeaderFields &Header() { return m_header; }
    const std::vector<ComboItem> &Categories() const { return m_categories; }
    const std::vector<ComboItem> &Products() const { return m_products; }
    const std::vector<ComboItem> &Priorities() const { return m_priorities; }
    void SelectCategory(int categoryId); // loads its products, keeps a product still present
    void SelectPriority(int priorityId); // updates the state panel
    const WindowEnables &Enables() const { return m_enables; }
    bool WorkflowVisible() const { return m_workflowVisible; }
    bool WorkflowChecked() const { return m_workflowChecked; }
    void SetWorkflowChecked(bool on) { m_workflowChecked = on; }
    QString ResolutionNotes() const;
    QString ContactNotes() const { return m_contactNotes; }
    // The lower memo: the resolution notes, or (where the contact manager
    // maps a notes field) the contact's notes.
    bool ContactNotesOffered() const { return m_contactNotesShown; }
    bool LowerShowsContactNotes() const { return m_lowerShowsContactNotes; }
    void ShowContactNotes(bool on) { m_lowerShowsContactNotes = on && m_contactNotesShown; }
    QString LowerNotes() const { return m_lowerShowsContactNotes ? m_contactNotes : ResolutionNotes(); }
    // The add-note buttons beside the two memos.
    bool ProblemNoteEnabled() const { return !m_readOnly && m_enables.addNotes; }
    bool LowerNoteEnabled() const;
    // The add-note commands (button or F2): the note dialog, then the memo's
    // new text (ORIGPROB, NOTES or the contact's notes). False when cancelled
    // or not allowed.
    bool AddProblemNote();
    bool AddLowerNote();
    // The control a failed validation put the focus on ("cbxCategory",
    // "ORVledStatus", ...; empty: none or a tab page's).
    QString FocusControl() const { return m_focusControl; }

    struct StatePanel {
        bool visible = false;
        QString text;
        bool red = false;
    };
    StatePanel UpdateStateInfo();
    const StatePanel &StateInfo() const { return m_stateInfo; }
    // A date as the due-date edit shows it (the operator's short date form).
    QString FormatDate(const QDate &date) const;
    // "TimeOpenEdit" and "TimeWrkEdit".
    QString TimeOpenText();
    // The time worked as the window last worked it out: at load and after a
    // quick save from the time logs it read, and by UpdateTimeWorked (a tab
    // page after a change) from the window's time-log list, so an entry
    // logged, changed or deleted before the save counts at once.
    QString TimeWorkedText() const;
    void UpdateTimeWorked() override;
    // Told after UpdateTimeWorked (the window shows the new time worked).
    void SetTimeWorkedHandler(std::function<void()> handler) { m_timeWorkedShown = std::move(handler); }
    // ITabRefresh: the created pages other than the current one refresh.
    void Refresh() override;

    // --- tabs
    const std::vector<TabItem> &Tabs() const { return m_tabs; }
    const QStringList &SkippedTabs() const { return m_skippedTabs; }
    int CurrentTab() const { return m_currentTab; }
    // Selects a tab, making its page on first selection; the page or nullptr.
    ITabPage *SelectTab(int index);
    ITabPage *Page(int index) const;
    // Runs the pending task open (the window's one-shot task timer).
    void OpenPendingTask();
    bool HasPendingTask() const { return m_pendingTask; }
    int NextTempId() { return m_nextTempId--; }

    // --- call timer
    CallTimer &Timer() { return m_timer; }
    void ResetTimer(); // asks first

    // --- commands; each returns the modal result the window ends with
    bool ValidateInquiry();
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }
    int Ok();       // OK button (modal result mrOk first)
    int SaveShortcut(); // Ctrl+S
    bool QuickSave() override;
    int Refer();    // Refer button (mrRetry first) or toolbar (mrNone)
    int Finish();   // Finish button (mrYes first) or toolbar (mrNone)
    void Cancel();  // drops buffered contact writes
    // The error of the last save that failed (empty after a good save).
    QString LastSaveError() const { return m_lastSaveError; }

    // --- the record and its lists
    std::shared_ptr<data::IINQUIRY> Inquiry() const { return m_inquiry; }
    const RecordList &Links() const { return m_links; }
    // A link another program stored for this window (the screen-capture
    // tool): the LINKS row replaces the link with its key or joins the list.
    // False when the row is gone.
    bool LinkSaved(qint64 linksId);
    const RecordList &TimeLogs() const { return m_timeLogs; }
    const RecordList &DeletedTimeLogs() const { return m_deletedTimeLogs; }
    const RecordList &Tasks() const { return m_tasks; }
    const RecordList &Rmas() const { return m_rmas; }
    data::IInterfacePtr InqData() const { return m_inqData; }
    std::shared_ptr<cmlinks::IContract> Contract() const { return m_contract; }
    QDateTime OpenedAt() const { return m_openedAt; }

    // --- the window's other commands (menus, toolbar, side buttons)
    // Which of the commands behind InquiryWindowCommands can run here.
    enum class Command { HotTips, KnownIssues, Search, Email, StickyNote, CreateRma, CategoryProductList, CompanyDetails,
                         UserFields, Schedule, Print, Copy, Flag, Launch };
    bool CommandEnabled(Command command) const;
    // Copy: the contact's lines, and with `withInquiry` the inquiry's and both notes.
    QString CopyText(bool withInquiry) const;
    // Asks whether to include the inquiry information; the clipboard's text.
    QString Copy();
    // The flag menu: "Set Flag &1 (Red)" .. "Set Flag &7 (White)" (or their
    // prompts) and "&Clear Flag"; choosing item 1..7 stores its image number
    // in USERFLAG, item 0 clears it.
    QStringList FlagItems() const;
    void SetFlag(int item);
    static int FlagImage(int item); // item 1..7 -> 7, 1, 2, 3, 4, 5, 6
    bool UserFields();
    bool Schedule();
    // E-mail: the composer for the inquiry; a suspended message is kept and
    // shown again by the next E-mail. OK, Refer and Finish first ask whether
    // to give a suspended message up.
    EmailOutcome Email();
    bool EmailSuspended() const { return m_emailSuspended; }
    // The subject from Options/InquiryEmailSubject: %INQNO%, %DESCR% and
    // %CONCOM% replaced by the inquiry's values.
    QString EmailSubject() const;
    // The header as the controls show it (the composer's merge values).
    EmailWindowValues EmailValues() const;
    bool CompanyDetails();
    bool CreateRma();
    void Print();
    struct LaunchItem {
        QString caption, command, params;
    };
    // The launch pad's items (settings group INQLAUNCHPAD); `found` false
    // when the group is missing (the Launch button is then hidden).
    QList<LaunchItem> LaunchPadItems(bool *found = nullptr) const;
    bool LaunchPadConfigurable() const;
    // Categories and products read again (after the tree editor), keeping the selection.
    void ReloadCategories();
    const InquiryRecordServices &Services() const { return m_services; }
    // The pick lists behind the description, status and line edits.
    picklist::PickListStore &PickLists() { return *m_pickLists; }
    bool ConfigureLaunchPad();
    // Expands the item's markers, quick-saves and starts it; errors are shown.
    bool RunLaunchItem(const LaunchItem &item);
    // The values the launch markers stand for.
    LaunchValues LaunchMarkerValues() const;

    // IFieldMappingProvider
    QString GetMappedValue(const QString &mapping) override;
    // IGetCurrentCategoryProduct: the header as the window last handed it over.
    int GetCurrentCategory() const override { return m_header.categoryId; }
    int GetCurrentProduct() const override { return m_header.productId; }
    QString GetCurrentContactName() const override { return m_header.contactName; }
    // IInquiryNotesNotice: a page changed the inquiry's notes in memory; the
    // handler (the window) shows them again.
    void ReloadNotes() override;
    void SetNotesReloadHandler(std::function<void()> handler) { m_notesReload = std::move(handler); }

    // Captures the call as a time log (OK, refer, finish run it).
    void CreateTimeLog();
    // Applies the window to the record (header, escalation on a priority change).
    void ApplyWindowToRecord();

private:
    QDateTime now() const;
    QString setting(const QString &group, const QString &name, const QString &def = QString()) const;
    bool settingBool(const QString &group, const QString &name, bool def) const;
    bool right(const char *column) const;
    QString operId() const;
    void loadCombos();
    void loadProducts(int categoryId);
    RecordList selectList(const QString &objectType, const QString &keyColumn, const QString &orderBy);
    void timeWorkedFromList();
    void countFieldMappings();
    std::array<int, 6> readFieldMappings();
    void buildTabs();
    void applyRights();
    void handOver(ITabPage *page, const TabItem &item);
    void copyHeader(bool clearLock);
    void applyPriorityEscalation();
    void assignSysFlag();
    bool ownedByDepartment();
    std::optional<int> departmentOf(const QString &owner);
    void recordContactActivity(bool finished);
    bool customEnhancement(const QString &number) const;
    bool saveRoutine();
    void writeAll(bool full);
    static void setInquiryId(data::TPDField &field, int id);
    void rememberStored();
    void checkConcurrentChanges();
    void savedOrRefused(bool saved);
    static bool needsWrite(data::IMetaData &record);
    static bool emptyNewRecord(data::IMetaData &record);
    void writeList(const RecordList &list, const RecordList &deleted, const QString &objectType, const QString &keyColumn);
    void step(const QString &name);
    // A time-line event: written now, or during a save command queued for
    // the save's transaction.
    void timeline(int kind, const QString &text, const QDateTime &when);
    void runSaveWrites();
    struct SaveCommand;
    bool confirmSuspendedEmail();
    bool checkList(picklist::ListEditController &edit, const QString &text, const QString &caption);
    QDate readDueDate(const QString &text) const;

    InquiryRecordServices m_services;
    std::shared_ptr<picklist::PickListStore> m_pickLists;
    std::unique_ptr<picklist::ListEditController> m_descrList, m_statusList, m_lineList;

    QDateTime m_openedAt;
    QString m_contactNotes;
    QString m_contactNotesLoaded; // as read when the window opened (or last saved)
    bool m_contactNotesShown = false;
    bool m_lowerShowsContactNotes = false;
    QString m_focusControl;
    bool m_collecting = false;    // a save command runs: writes wait for its transaction
    std::vector<std::function<void()>> m_saveWrites;
    QString m_notesField; // the contact field MAP_conNotepad names
    std::shared_ptr<cmlinks::IContract> m_contract;
    QString m_contactId;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    data::IInterfacePtr m_inqData;
    RecordList m_links, m_deletedLinks, m_timeLogs, m_deletedTimeLogs, m_tasks, m_deletedTasks, m_resaveTasks, m_rmas,
        m_deletedRmas;
    // The inquiry's values as this window last knew the row to hold them
    // (read at load, written by its saves), by field index; what a save is
    // about to write, and the other save's values of a refused conflict.
    std::vector<QVariant> m_stored;
    std::vector<std::pair<int, QVariant>> m_pendingStored, m_conflictStored;
    QHash<QString, bool> m_listMissing;
    QHash<QString, std::optional<int>> m_departments; // owner -> DEPTS_ID of that department, during one command // "TABLE.FIELD" of a list edit -> it has no list
    int m_fieldMapRows[3] = {0, 0, 0};  // FIELDMAP rows of views 1-3 mapping a table and a field
    int m_fieldMapNamed[3] = {0, 0, 0}; // rows of views 1-3 naming a table
    bool m_readOnly = false;
    int m_appliedPriorityId = 0;
    int m_nextTempId = -1;
    bool m_workflowVisible = true;
    bool m_workflowChecked = true;
    bool m_createFlag = false;
    bool m_reopenFlag = false;
    int m_modalResult = mrNone;
    QString m_lastSaveError;
    QString m_timeWorkedText = QStringLiteral("00:00:00");

    HeaderFields m_header;
    std::vector<ComboItem> m_categories, m_products, m_priorities;
    std::vector<std::shared_ptr<data::IInterface>> m_priorityRecords;
    WindowEnables m_enables;
    StatePanel m_stateInfo;
    CallTimer m_timer;

    TabLayout m_layout;
    std::vector<TabItem> m_tabs;
    std::vector<std::unique_ptr<ITabPage>> m_pages; // parallel to m_tabs; empty until made
    QStringList m_skippedTabs;
    int m_currentTab = -1;
    bool m_pendingTask = false;
    std::function<void()> m_notesReload;
    std::function<void()> m_timeWorkedShown;
    bool m_emailSuspended = false;
};

} // namespace kv::inquiry
