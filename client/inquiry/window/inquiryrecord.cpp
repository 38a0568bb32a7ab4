/*
 * Holds one inquiry while its window is open: loads the record and its dependent lists, hands them
 * to tab pages made on first use, and saves them in one database transaction. LoadInquiry comes
 * first; the commands then validate, change the record in memory and write through writeAll, with
 * Ok, Refer and Finish passing through saveRoutine. The pages hold the same list objects as this
 * model, so lists are refilled in place, not replaced. Snapshots put the memory back when a save
 * fails. m_modalResult carries the outcome from step to step and tells the window whether to
 * close.
 */
#include "inquiryrecord.h"

#include <rules/frameworkevents.h>

#include <linkclient/cmlinks.h>
#include <linkclient/contract.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <foundation/booltext.h>
#include <foundation/dateconvert.h>
#include <foundation/relativetime.h>
#include <foundation/notestamp.h>
#include <fs/fileresolver.h>
#include <ini/inifile.h>
#include <framework/adorootdm.h>
#include <framework/framework.h>
#include <picklist/listeditcontroller.h>
#include <prompter/prompter.h>

#include <QLocale>

namespace kv::inquiry {

using data::As;
using data::fromTDateTime;
using data::IInterfacePtr;
using data::IINQUIRY;
using data::IMetaData;
using data::toTDateTime;

namespace {

const QString errorCaption = QStringLiteral("Error");

// The contract as it stands before a command's time entry: the billing
// dialog moves a timed contract's minutes on OK, and a save that then fails
// must give them back, since the next attempt asks and charges again.
std::function<void()> contractSavePoint(const std::shared_ptr<cmlinks::IContract> &contract)
{
    return contract ? contract->SavePoint() : std::function<void()>();
}

// Without a contract the save point is an empty function, and calling an empty std::function
// throws.
void restore(const std::function<void()> &savePoint)
{
    if (savePoint)
        savePoint();
}

// The header's setters change a field only when its value differs: a set
// field counts as changed, and a save writes changed columns only, so a
// column this window did not change never overwrites another save's value.
// A field never read or set (unassigned) is NULL in the row already.
bool holdsNull(const data::TPDField &field) { return field.IsNull() || field.IsUnassigned(); }

// An empty text is stored as NULL. Clearing an edit whose field is NULL already therefore leaves
// the field unmarked, and the save does not write the column.
void setText(data::TPDField &field, const QString &text)
{
    if (text.isEmpty()) {
        if (!holdsNull(field))
            field.SetValue(data::nullVariant());
    } else if (field.IsNull() || field.IsUnassigned() || field.AsString() != text) {
        field.SetAsString(text);
    }
}

// A negative id is the header's "nothing selected" and becomes NULL in the record; idOf makes the
// same translation the other way.
void setId(data::TPDField &field, int id)
{
    if (id < 0) {
        if (!holdsNull(field))
            field.SetValue(data::nullVariant());
    } else if (field.IsNull() || field.IsUnassigned() || field.AsInteger() != id) {
        field.SetAsInteger(id);
    }
}

// A NULL field differs from an unassigned one here: NULL is set to either value, while an
// unassigned field is set only when the answer is yes.
void setBool(data::TPDField &field, bool on)
{
    // Yes/no columns default to no: an unassigned one is no in the row.
    if (field.IsUnassigned() ? on : (field.IsNull() || field.AsBoolean() != on))
        field.SetAsBoolean(on);
}

void clearField(data::TPDField &field)
{
    if (!holdsNull(field))
        field.SetValue(data::nullVariant());
}

// Two values of one column, as read or as set, mean the same: both NULL (or
// unassigned), or equal once compared by kind (a date-time to the second,
// numbers as numbers, texts exactly).
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aNull = data::isNullOrUnassigned(a), bNull = data::isNullOrUnassigned(b);
    if (aNull || bNull)
        return aNull == bNull;
    // Tested before the text rule, so a date-time compares as a date-time even when the other side
    // is text. A side that does not convert to a valid date-time counts as different.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x.isValid() && y.isValid() && x.toSecsSinceEpoch() == y.toSecsSinceEpoch();
    }
    // One text side is enough to compare both as text: "1.0" and the number 1 differ here, while
    // the integer 3 and the double 3.0 are equal by the numeric rule below.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a == b;
}

// What the window calls a column of the inquiry, for messages.
QString columnCaption(const QString &column)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("CONNAME"), QStringLiteral("contact")},         {QStringLiteral("CONCOM"), QStringLiteral("company")},
        {QStringLiteral("CONPHONE"), QStringLiteral("phone")},          {QStringLiteral("EXTENSION"), QStringLiteral("extension")},
        {QStringLiteral("CONEMAIL"), QStringLiteral("e-mail")},         {QStringLiteral("CATEGORY_ID"), QStringLiteral("category")},
        {QStringLiteral("PROD_ID"), QStringLiteral("product")},         {QStringLiteral("PRIORITY_ID"), QStringLiteral("priority")},
        {QStringLiteral("DESCR"), QStringLiteral("description")},       {QStringLiteral("STATUS"), QStringLiteral("status")},
        {QStringLiteral("DDATE"), QStringLiteral("due date")},          {QStringLiteral("LINE"), QStringLiteral("line")},
        {QStringLiteral("BILLABLE"), QStringLiteral("billable flag")},  {QStringLiteral("ORIGPROB"), QStringLiteral("original problem notes")},
        {QStringLiteral("NOTES"), QStringLiteral("resolution notes")},  {QStringLiteral("NOPER"), QStringLiteral("owner")},
        {QStringLiteral("STATE"), QStringLiteral("state")},             {QStringLiteral("FINISHED"), QStringLiteral("finished flag")},
    };
    // The table is keyed in upper case, and a column without an entry is named by its own name.
    return captions.value(column.toUpper(), column);
}

// Columns every save stamps (the lock, the last save's operator and time, a
// re-open's start) or works out from the priority: the last save's value
// stands, and they never count as a conflicting change of the inquiry.
bool stampColumn(const QString &column)
{
    static const QStringList stamps = {QStringLiteral("USERLOCKED"), QStringLiteral("OPENID"), QStringLiteral("LOPER"),
                                       QStringLiteral("LDATE"),      QStringLiteral("SDATE"),  QStringLiteral("SOPER"),
                                       QStringLiteral("ESCPRI"),     QStringLiteral("ESCOPER"), QStringLiteral("ESCDATE")};
    return stamps.contains(column, Qt::CaseInsensitive);
}

// Gives -1 for NULL or unassigned, the value the header uses for "nothing selected".
int idOf(data::TPDField &field) { return field.IsNull() || field.IsUnassigned() ? -1 : field.AsInteger(); }

// The state of every field of a record, to put a record back after a save
// whose transaction was rolled back.
struct RecordSnapshot {
    std::shared_ptr<IMetaData> record;
    struct Field {
        QVariant value;
        bool loaded;
        bool modified;
    };
    std::vector<Field> fields;

    // An object that is null or has no field list gives an empty snapshot whose restore does
    // nothing, so callers need not test for it.
    explicit RecordSnapshot(const IInterfacePtr &obj) : record(data::Supports<IMetaData>(obj))
    {
        if (!record)
            return;
        for (int i = 0; i < record->FieldCount(); ++i) {
            auto &f = record->FieldByIndex(i);
            fields.push_back({f.Value(), f.Loaded(), f.Modified()});
        }
    }
    void restore() const
    {
        if (!record)
            return;
        for (int i = 0; i < int(fields.size()); ++i) {
            auto &f = record->FieldByIndex(i);
            // InitValue puts back the value and the loaded state. A field that was changed at the
            // time is then set once more, because setting is what marks it as changed; without
            // that the next save would leave the column out.
            f.InitValue(fields[i].value, fields[i].loaded);
            if (fields[i].modified)
                f.SetValue(fields[i].value);
        }
    }
};

// The connection the table modules write through: the save's transaction
// must be on it, or it would not cover the writes.
db::Connection &dataConnection(maindata::TMainData &mainData)
{
    // The table module's own connection is preferred; the main connection is used when the module
    // is not of the expected kind.
    if (auto dm = std::dynamic_pointer_cast<data::TAdoRootDM>(data::GetObjectType(QStringLiteral("Inquiry"))))
        return *dm->Connection();
    return *mainData.Connection();
}

} // namespace

TInquiryRecordModel::TInquiryRecordModel(InquiryRecordServices services) : m_services(std::move(services))
{
    // These four services are required. The others, such as the clock, the pick lists, the dialogs
    // and the page factory, may be missing and are tested where they are used.
    if (!m_services.mainData || !m_services.links || !m_services.prompter || !m_services.rules)
        throw EFrameworkAssertion(QStringLiteral("The inquiry window needs the main data module, the link client, a prompter and the rule book."));
    // The shared lists are created once here. Later loads copy new rows into them, so a page that
    // was given a list keeps seeing the current content.
    for (auto *list : {&m_links, &m_deletedLinks, &m_timeLogs, &m_deletedTimeLogs, &m_tasks, &m_deletedTasks, &m_resaveTasks,
                       &m_rmas, &m_deletedRmas})
        *list = std::make_shared<data::IInterfaceList>();
    // Both workflow settings count as on unless they hold something other than -1, and the
    // workflow can be checked only when it is visible.
    m_workflowVisible = setting(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW"), QStringLiteral("-1")) == QLatin1String("-1");
    m_workflowChecked = m_workflowVisible
        && setting(QStringLiteral("WORKFLOW"), QStringLiteral("DEFAULT"), QStringLiteral("-1")) == QLatin1String("-1");
    QString layoutText;
    try {
        layoutText = m_services.mainData->Settings().GetSettingGroup(QStringLiteral("INQUIRYTABS")).join(QStringLiteral("\r\n"));
    } catch (const std::exception &) {
        layoutText.clear(); // an unreadable group: the built-in layout
    }
    m_layout.Load(layoutText);

    // A store passed in by the caller is shared; otherwise this window makes its own.
    m_pickLists = m_services.pickLists ? m_services.pickLists
                                       : std::make_shared<picklist::PickListStore>(m_services.mainData->Connection());
    auto makeList = [this](const QString &field, bool autoCreate) {
        auto edit = std::make_unique<picklist::ListEditController>(*m_pickLists, *m_services.prompter);
        edit->setListTable(QStringLiteral("INQUIRY"));
        edit->setListField(field);
        edit->setAutoCreate(autoCreate);
        return edit;
    };
    // The status edit is the one that may not create its list, which gives it the special case in
    // checkList.
    m_descrList = makeList(QStringLiteral("DESCR"), true);
    m_statusList = makeList(QStringLiteral("STATUS"), false);
    m_lineList = makeList(QStringLiteral("LINE"), true);
}

TInquiryRecordModel::~TInquiryRecordModel() = default;

QDateTime TInquiryRecordModel::now() const { return m_services.clock ? m_services.clock() : QDateTime::currentDateTime(); }

QString TInquiryRecordModel::setting(const QString &group, const QString &name, const QString &def) const
{
    return m_services.mainData->Settings().GetSettingDef(group, name, def);
}

bool TInquiryRecordModel::settingBool(const QString &group, const QString &name, bool def) const
{
    // The default is used twice: as text when the setting is missing, and as the result when the
    // stored text cannot be read as a yes or no.
    return StrToBoolDef(setting(group, name, def ? QStringLiteral("-1") : QStringLiteral("0")).trimmed(), def);
}

// Denies when in doubt: no current user, or a user record without the column, means no right.
bool TInquiryRecordModel::right(const char *column) const
{
    auto user = data::Supports<IMetaData>(m_services.mainData->CurrentUser());
    if (!user)
        return false;
    const int index = user->IndexOfField(QLatin1String(column));
    return index >= 0 && user->FieldByIndex(index).AsBoolean();
}

QString TInquiryRecordModel::operId() const { return m_services.mainData->User().operId(); }

// Called after the write steps and before the commit. Inside a save an exception from the hook is
// handled like a failed write and rolls the transaction back.
void TInquiryRecordModel::step(const QString &name)
{
    if (m_services.saveStepHook)
        m_services.saveStepHook(name);
}

void TInquiryRecordModel::timeline(int kind, const QString &text, const QDateTime &when)
{
    // During a save command the event waits for the save's transaction, so
    // it is written with the inquiry or not at all.
    if (m_collecting) {
        // Kind, text and time are copied now, so the event carries the moment of the action; the
        // inquiry is looked up when the write runs.
        m_saveWrites.push_back([this, kind, text, when] { m_services.mainData->AddTimelineEvent(m_inquiry, kind, text, when); });
        return;
    }
    m_services.mainData->AddTimelineEvent(m_inquiry, kind, text, when);
}

void TInquiryRecordModel::runSaveWrites()
{
    // The queue is moved out before it is run, so a write that queued another one could not
    // disturb the loop.
    const auto writes = std::move(m_saveWrites);
    m_saveWrites.clear();
    for (const auto &write : writes)
        write();
}

// A save command (OK, refer, finish, quick save): the writes it queues run
// inside its save's transaction; whatever is left when it ends is dropped.
struct TInquiryRecordModel::SaveCommand {
    TInquiryRecordModel &model;
    // Working as a guard object, it ends the collecting on an early return and on an exception
    // too. Clearing the departments makes a command start without the answers of the one before.
    explicit SaveCommand(TInquiryRecordModel &m) : model(m)
    {
        model.m_collecting = true;
        model.m_saveWrites.clear();
        model.m_departments.clear();
    }
    ~SaveCommand()
    {
        model.m_collecting = false;
        model.m_saveWrites.clear();
    }
};

// ---------------------------------------------------------------- loading

void TInquiryRecordModel::SetReadOnly(bool value)
{
    // Leaving read-only switches these controls on without looking at the user's rights;
    // applyRights has to narrow them afterwards. Disabling the timer also stops it. Tabs whose
    // page does not exist yet receive the state in handOver when the page is made.
    m_readOnly = value;
    const bool on = !value;
    m_enables.save = on;
    m_enables.refer = on;
    m_enables.finish = on;
    m_enables.createRma = on;
    m_enables.showCatProdList = on;
    m_enables.addNotes = on;
    m_enables.timer = on;
    m_enables.billable = on;
    m_enables.priorityEditable = on;
    m_timer.SetEnabled(on);
    for (auto &page : m_pages)
        if (auto *ro = dynamic_cast<IReadOnlyTab *>(page.get()))
            ro->SetReadOnly(value);
}

// Reads the rows of the loaded inquiry, so m_inquiry must be set before the call.
RecordList TInquiryRecordModel::selectList(const QString &objectType, const QString &keyColumn, const QString &orderBy)
{
    auto dm = data::GetObjectType(objectType);
    auto rows = dm->SelectWithParams(keyColumn + QStringLiteral(" = :id"), {{QStringLiteral(":id"), m_inquiry->INQUIRY_ID().AsInteger()}},
                                     orderBy);
    return std::make_shared<data::IInterfaceList>(std::move(rows));
}

void TInquiryRecordModel::loadCombos()
{
    // Read through the workstation's look-ups: windows opened within the
    // refresh age share one read.
    LookupCache &lookups = m_services.rules->Lookups();
    m_categories = lookups.get<std::vector<ComboItem>>(QStringLiteral("categories"), [] {
        std::vector<ComboItem> items;
        for (auto &row : data::SelectObjects(QStringLiteral("Category"), QString(), QStringLiteral("CatName"), 0)) {
            auto c = As<data::ICATEGORY>(row);
            items.push_back({c->CATEGORY_ID().AsInteger(), c->CATNAME().AsString()});
        }
        return items;
    });
    // The priorities' records stay at hand for the escalation fields of a save.
    m_priorityRecords = lookups.get<data::IInterfaceList>(QStringLiteral("priorities"), [] {
        return data::SelectObjects(QStringLiteral("Priority"), QString(), QStringLiteral("Importance"), 0);
    });
    // Rebuilt from the records at each load, so the combo items and the records used by
    // applyPriorityEscalation come from the same read.
    m_priorities.clear();
    for (auto &row : m_priorityRecords) {
        auto p = As<data::IPRIORITY>(row);
        m_priorities.push_back({p->PRIORITY_ID().AsInteger(), p->ESCDESC().AsString()});
    }
}

// The cache key contains the category, for example "products:7", so the product lists of different
// categories are kept apart. A negative id means no category and leaves the list empty.
void TInquiryRecordModel::loadProducts(int categoryId)
{
    m_products.clear();
    if (categoryId < 0)
        return;
    m_products = m_services.rules->Lookups().get<std::vector<ComboItem>>(QStringLiteral("products:%1").arg(categoryId), [categoryId] {
        std::vector<ComboItem> items;
        auto rows = data::GetObjectType(QStringLiteral("Prod"))
                        ->SelectWithParams(QStringLiteral("Category_ID = :c"), {{QStringLiteral(":c"), categoryId}}, QStringLiteral("ProdDesc"));
        for (auto &row : rows) {
            auto p = As<data::IPROD>(row);
            items.push_back({p->PROD_ID().AsInteger(), p->PRODDESC().AsString()});
        }
        return items;
    });
}

// A negative id is refused outright, so "nothing selected" cannot match an item.
static bool hasItem(const std::vector<ComboItem> &items, int id)
{
    return id >= 0 && std::any_of(items.begin(), items.end(), [id](const ComboItem &i) { return i.id == id; });
}

// The products are loaded before the current one is tested. A product that also belongs to the new
// category stays selected; otherwise the selection is dropped and ValidateInquiry asks for one. An
// unknown category ends up as -1 with no products.
void TInquiryRecordModel::SelectCategory(int categoryId)
{
    m_header.categoryId = hasItem(m_categories, categoryId) ? categoryId : -1;
    loadProducts(m_header.categoryId);
    if (!hasItem(m_products, m_header.productId))
        m_header.productId = -1;
}

void TInquiryRecordModel::SelectPriority(int priorityId)
{
    m_header.priorityId = hasItem(m_priorities, priorityId) ? priorityId : -1;
    // The escalation text is shown only while the selected priority equals the one in the record,
    // so a new selection can make it vanish or return.
    UpdateStateInfo();
}

void TInquiryRecordModel::LoadInquiry(const std::shared_ptr<IINQUIRY> &inquiry)
{
    m_inquiry = inquiry;
    if (!m_inquiry)
        throw EFrameworkAssertion(QStringLiteral("FInquiry is unassigned"));
    // Remembers the priority the record arrives with; a later difference tells the saves that the
    // escalation fields must be worked out again.
    m_appliedPriorityId = m_inquiry->PRIORITY_ID().AsInteger();
    m_header.categoryId = m_header.productId = -1;
    m_timer.SetSeconds(0);
    m_timer.Stop();
    // Enabling has to come before Start, which does nothing on a disabled timer. A read-only
    // window therefore keeps its timer at rest.
    m_timer.SetEnabled(!m_readOnly);
    m_timer.Start();
    m_currentTab = 0;
    // Needed before the header is filled below, because category, product and priority are
    // accepted only when they are in these lists.
    loadCombos();

    m_contactId = m_inquiry->ConID().AsString();
    if (m_contactId.isEmpty())
        throw EFrameworkAssertion(QStringLiteral("FInquiry.Conid.AsString is empty"));
    const QString altId = m_inquiry->CONALTID().AsString();
    auto *links = m_services.links;
    // Opens the buffering of contact writes. A successful save commits it in saveRoutine, and
    // Cancel aborts it.
    links->StartContactTransaction(m_contactId, altId);
    m_notesField = links->GetContactMapping(QStringLiteral("MAP_conNotepad"));
    // Without a mapped notepad field there are no contact notes to show, and saveRoutine then
    // writes none.
    m_contactNotesShown = !m_notesField.isEmpty();
    m_contactNotes.clear();
    if (m_contactNotesShown)
        m_contactNotes = links->GetContactField(m_contactId, altId, m_notesField);
    // The copy as loaded lets saveRoutine see whether this window changed the notes.
    m_contactNotesLoaded = m_contactNotes;

    // Three sources in order: a record left pending in the main data module, the stored row, or a
    // new empty record. An empty new record is not written at save; see emptyNewRecord.
    m_inqData = m_services.mainData->TakePendingInqData();
    if (!m_inqData) {
        auto rows = selectList(QStringLiteral("InqData"), QStringLiteral("Inquiry_ID"), QString());
        m_inqData = rows->empty() ? data::NewObject(QStringLiteral("InqData")) : rows->front();
    }
    *m_links = *selectList(QStringLiteral("Links"), QStringLiteral("Inquiry_ID"), QStringLiteral("LinkDate"));
    // Deletions waiting from an earlier load are dropped with the lists they belonged to.
    m_deletedLinks->clear();
    *m_rmas = *selectList(QStringLiteral("RMA"), QStringLiteral("Inquiry_ID"), QStringLiteral("RMAID"));
    m_deletedRmas->clear();
    *m_timeLogs = *selectList(QStringLiteral("TimeLog"), QStringLiteral("Inquiry_ID"), QStringLiteral("SDate"));
    m_deletedTimeLogs->clear();
    *m_tasks = *selectList(QStringLiteral("Tasks"), QStringLiteral("INQUIRY_ID"), QString());
    m_deletedTasks->clear();
    m_resaveTasks->clear();
    timeWorkedFromList();
    for (auto &page : m_pages) {
        if (auto *h = dynamic_cast<IInquiryHolder *>(page.get()))
            h->SetInquiry(m_inquiry);
        if (auto *h = dynamic_cast<IInqDataHolder *>(page.get()))
            h->SetInqData(m_inqData);
    }
    // buildTabs uses these counts to decide whether the view tabs are shown, so they must be read
    // first.
    countFieldMappings();

    // The contract is fetched only when both time tracking and contract tracking are on.
    if (settingBool(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking"), false)
        && settingBool(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking"), false))
        m_contract = links->GetContract(m_contactId, altId, true);

    m_header.contactName = m_inquiry->CONNAME().AsString();
    m_header.company = m_inquiry->CONCOM().AsString();
    m_header.phone = m_inquiry->CONPHONE().AsString();
    m_header.extension = m_inquiry->EXTENSION().AsString();
    m_header.email = m_inquiry->CONEMAIL().AsString();
    const int categoryId = idOf(m_inquiry->CATEGORY_ID());
    // A stored category that is no longer in the list is treated as not selected, and the product
    // with it, since products are known only by category. ValidateInquiry then demands a new
    // choice before a save.
    if (categoryId > 0 && hasItem(m_categories, categoryId)) {
        m_header.categoryId = categoryId;
        loadProducts(categoryId);
        const int productId = idOf(m_inquiry->PROD_ID());
        if (productId > 0 && hasItem(m_products, productId))
            m_header.productId = productId;
    } else {
        m_products.clear();
    }
    m_header.description = m_inquiry->DESCR().AsString();
    m_header.status = m_inquiry->STATUS().AsString();
    m_header.billable = m_inquiry->BILLABLE().AsBoolean();
    const int priorityId = idOf(m_inquiry->PRIORITY_ID());
    m_header.priorityId = hasItem(m_priorities, priorityId) ? priorityId : -1;
    const QVariant due = m_inquiry->DDATE().Value();
    // NULL and the zero date-time both mean that no due date is set and show as an empty text.
    m_header.dueDate = data::isNullOrUnassigned(due) || m_inquiry->DDATE().AsDateTime() == 0
        ? QString()
        : FormatDate(fromTDateTime(m_inquiry->DDATE().AsDateTime()).date());
    m_header.line = m_inquiry->LINE().AsString();
    m_header.origProb = m_inquiry->ORIGPROB().AsString();

    // Runs after the lists and the contract are loaded, because the tab layout depends on their
    // counts.
    buildTabs();
    // Needs the header's priority: without a selected one the priority cannot be edited.
    applyRights();
    m_pendingTask = m_services.rules->PendingTaskId() != 0;
    // With a task waiting, no tab is opened here; OpenPendingTask chooses it later.
    if (!m_tabs.empty() && !m_pendingTask)
        SelectTab(0);
    UpdateStateInfo();
    // Start of the time span that CreateTimeLog records.
    m_openedAt = now();
    // What the row held when this window read it (a record never saved: nothing yet).
    m_stored.clear();
    if (m_inquiry->INQUIRY_ID().AsInteger() > 0)
        rememberStored();
    bool anyUserField = false;
    // One mapped user field out of the seven is enough to enable the user-fields command.
    for (int i = 1; i <= 7; ++i)
        anyUserField = anyUserField || !links->GetSettingDef(QStringLiteral("MAP_conUsrFld%1").arg(i), QString()).isEmpty();
    m_enables.userFields = anyUserField;
}

void TInquiryRecordModel::applyRights()
{
    // These lines mostly narrow what SetReadOnly allowed: a control already off stays off,
    // whatever the right says. The RMA flag is the exception and is taken from the right alone.
    const bool supervisor = right("SUPERVISOR");
    m_enables.showCatProdList = m_enables.showCatProdList && (supervisor || right("SEC_EDIT_LISTITEM"));
    m_enables.billable = m_enables.billable && right("SEC_BILL_INQUIRY");
    m_enables.refer = m_enables.refer && right("SEC_REFER_INQUIRY");
    m_enables.finish = m_enables.finish && right("SEC_FINISH_INQUIRY");
    m_enables.priorityEditable = m_enables.priorityEditable && right("SEC_ESC_INQUIRY") && m_header.priorityId >= 0;
    m_enables.createRma = right("SEC_RMA_Add");
    // Without the edit right the window turns read-only, except for an inquiry in state N, which
    // the operator may still fill in.
    if (!right("SEC_EDIT_INQUIRY") && m_inquiry->STATE().AsString() != QLatin1String("N")) {
        SetReadOnly(true);
        m_enables.createRma = false;
    }
}

void TInquiryRecordModel::AddLink(const std::shared_ptr<data::ILINKS> &link)
{
    // The link joins the list in memory and is stored by the next save. The pages are handed the
    // lists again so that they can show it.
    m_links->push_back(link);
    for (auto &page : m_pages)
        if (auto *h = dynamic_cast<ILinkListHolder *>(page.get())) {
            h->SetDeletedLinks(m_deletedLinks);
            h->SetLinks(m_links);
        }
}

// Takes in a link that is already stored: its row is read anew and replaces the entry with the
// same id, or is appended when there is none. Returns false, leaving the list untouched, when no
// such row exists.
bool TInquiryRecordModel::LinkSaved(qint64 linksId)
{
    auto rows = data::GetObjectType(QStringLiteral("Links"))
                    ->SelectWithParams(QStringLiteral("LINKS_ID = :id"), {{QStringLiteral(":id"), linksId}});
    if (rows.empty())
        return false;
    bool replaced = false;
    for (auto &l : *m_links) {
        if (As<data::ILINKS>(l)->LINKS_ID().AsInteger() == linksId) {
            l = rows.front();
            replaced = true;
        }
    }
    if (!replaced)
        m_links->push_back(rows.front());
    for (auto &page : m_pages)
        if (auto *h = dynamic_cast<ILinkListHolder *>(page.get())) {
            h->SetDeletedLinks(m_deletedLinks);
            h->SetLinks(m_links);
        }
    return true;
}

QString TInquiryRecordModel::Caption() const
{
    return QStringLiteral("Inquiry Record: %1").arg(m_inquiry ? m_inquiry->INQNO().AsString() : QString());
}

QString TInquiryRecordModel::OwnerText() const { return m_inquiry ? m_inquiry->NOPER().AsString() : QString(); }

QString TInquiryRecordModel::ResolutionNotes() const { return m_inquiry ? m_inquiry->NOTES().AsString() : QString(); }

bool TInquiryRecordModel::LowerNoteEnabled() const
{
    if (m_readOnly || !m_enables.addNotes)
        return false;
    // The lower box shows either the contact's notes or the resolution notes, and each kind has
    // its own right.
    return right(m_lowerShowsContactNotes ? "SEC_CONOTE_INQ" : "SEC_EDIT_INQUIRY");
}

namespace {

// A note added in front of earlier notes: the new text, a line break, the old.
QString inFront(const QString &added, const QString &old)
{
    // An empty side adds no line break, so a first note does not end with an empty line.
    if (old.isEmpty())
        return added;
    if (added.isEmpty())
        return old;
    return added + QStringLiteral("\r\n") + old;
}

} // namespace

bool TInquiryRecordModel::AddProblemNote()
{
    if (!m_inquiry || !ProblemNoteEnabled() || !m_services.dialogs.note)
        return false;
    // With the edit right the operator gets the stamp and the old notes, and the returned text
    // replaces everything. Without it the dialog holds just the stamp, and the result is put in
    // front: typed B over old A gives B, a line break, A.
    const bool mayEdit = right("SEC_NOTE_EDIT_INQ");
    const QString stamp = GetNoteStamp(operId(), now(), m_services.formatSettings);
    NoteAsk ask;
    ask.caption = QStringLiteral("Edit Original Problem Notes");
    ask.text = stamp + QStringLiteral("\r\n") + (mayEdit ? m_header.origProb : QString());
    const auto typed = m_services.dialogs.note(ask);
    if (!typed)
        return false;
    m_header.origProb = mayEdit ? *typed : inFront(*typed, m_header.origProb);
    // The record receives the note at once; copyHeader later finds header and field equal and does
    // not set it again.
    setText(m_inquiry->ORIGPROB(), m_header.origProb);
    return true;
}

bool TInquiryRecordModel::AddLowerNote()
{
    if (!m_inquiry || !LowerNoteEnabled() || !m_services.dialogs.note)
        return false;
    const bool mayEdit = right("SEC_NOTE_EDIT_INQ");
    const QString stamp = GetNoteStamp(operId(), now(), m_services.formatSettings);
    NoteAsk ask;
    if (!m_lowerShowsContactNotes) {
        ask.caption = QStringLiteral("Edit Resolution Notes");
        ask.text = stamp + QStringLiteral("\r\n") + (mayEdit ? ResolutionNotes() : QString());
        const auto typed = m_services.dialogs.note(ask);
        if (!typed)
            return false;
        // Resolution notes have no copy in the header. The record's field is their only store, so
        // saveRoutine has nothing to copy for them.
        setText(m_inquiry->NOTES(), mayEdit ? *typed : inFront(*typed, ResolutionNotes()));
        return true;
    }
    // The contact's notes: a supervisor's note carries the stamp in the memo;
    // another operator sees it as the instructions and gets it put in front.
    const bool supervisor = right("SUPERVISOR");
    ask.caption = QStringLiteral("Edit Contact Notes");
    ask.text = mayEdit ? m_contactNotes + QStringLiteral("\r\n") : QString();
    if (supervisor) {
        ask.text = stamp + ask.text;
    } else {
        ask.showInstructions = true;
        ask.instructions = stamp;
    }
    const auto typed = m_services.dialogs.note(ask);
    if (!typed)
        return false;
    // Without the edit right the old notes were not shown in the dialog, so they are added back
    // behind the new text with an empty line between.
    QString notes = mayEdit ? *typed : *typed + QStringLiteral("\r\n\r\n") + m_contactNotes;
    if (!supervisor)
        notes = stamp + notes; // the stamp ends with its own line break
    // Kept in memory only. saveRoutine writes the notes to the contact when they differ from the
    // loaded text.
    m_contactNotes = notes;
    return true;
}

TInquiryRecordModel::StatePanel TInquiryRecordModel::UpdateStateInfo()
{
    // Starts from an empty panel, so nothing of an earlier state remains when no rule below
    // applies.
    m_stateInfo = StatePanel();
    if (!m_inquiry)
        return m_stateInfo;
    // Three conditions: the escalation server is used, it may show on the inquiry, and the
    // selected priority is still the record's. The stored escalation time belongs to the stored
    // priority and would mislead beside another one.
    bool escalation = settingBool(QStringLiteral("EscServer"), QStringLiteral("UseEscSvr"), false)
        && settingBool(QStringLiteral("EscServer"), QStringLiteral("ShowOnInquiry"), true)
        && m_header.priorityId == idOf(m_inquiry->PRIORITY_ID());
    const QString state = m_inquiry->STATE().AsString();
    const FormatSettings &fs = m_services.formatSettings;
    auto dateText = [&fs](const QDateTime &when) { return fs.formatDateTime(fs.shortDateFormat, when); };
    auto timeText = [&fs](const QDateTime &when) { return fs.formatDateTime(fs.shortTimeFormat, when); };
    if (!state.isEmpty()) {
        if (state == QLatin1String("S") || state == QLatin1String("W")) {
            const QDateTime when = fromTDateTime(m_inquiry->WHENSCHED().AsDateTime());
            const QString format = state == QLatin1String("S") ? QStringLiteral("This inquiry is scheduled for %1 at %2")
                                                               : QStringLiteral("This inquiry is suspended until %1 at %2");
            m_stateInfo.text = format.arg(dateText(when), timeText(when));
            // A scheduled or suspended time that has passed is marked red.
            m_stateInfo.red = when < now();
            // The schedule text takes precedence; without this line the escalation text below
            // could replace it.
            escalation = false;
        }
    }
    m_stateInfo.visible = true;
    // Both a date and a positive escalation number are needed, since a zero date would be shown as
    // a real one.
    if (escalation && m_inquiry->ESCDATE().AsDateTime() != 0 && m_inquiry->ESCPRI().AsInteger() > 0) {
        const QDateTime when = fromTDateTime(m_inquiry->ESCDATE().AsDateTime());
        m_stateInfo.text = QStringLiteral("This inquiry will escalate on\r\n%1 at %2")
                               .arg(dateText(when), timeText(when));
    }
    return m_stateInfo;
}

QString TInquiryRecordModel::FormatDate(const QDate &date) const
{
    const FormatSettings &fs = m_services.formatSettings;
    // An invalid date gives an empty text, which readDueDate reads back as an invalid date.
    return date.isValid() ? fs.formatDateTime(fs.shortDateFormat, date.startOfDay()) : QString();
}

// An empty text and an unreadable one both give an invalid date. A caller that has to tell them
// apart must look at the text itself, as ValidateInquiry does.
QDate TInquiryRecordModel::readDueDate(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    // The locale form is tried first, so a text that fits both forms is read as the operator's
    // locale means it.
    if (auto date = TryLocaleStrToDate(t, m_services.formatSettings, now()))
        return *date;
    return QDate::fromString(t, Qt::ISODate); // the storage form is read as well
}

QString TInquiryRecordModel::TimeOpenText()
{
    if (!m_inquiry)
        return QString();
    const QDateTime start = fromTDateTime(m_inquiry->SDATE().AsDateTime());
    // The elapsed time is passed as a fraction of a day, which has 86400000 milliseconds: 12 hours
    // give 0.5.
    return FormatElapsedTime(double(start.msecsTo(now())) / 86400000.0);
}

QString TInquiryRecordModel::TimeWorkedText() const
{
    return m_inquiry ? m_timeWorkedText : QStringLiteral("00:00:00");
}

void TInquiryRecordModel::UpdateTimeWorked()
{
    if (!m_inquiry) {
        m_timeWorkedText = QStringLiteral("00:00:00");
    } else {
        // The list holds every time log of the inquiry the window knows of:
        // the stored ones it read, the new ones, less the deleted ones. The
        // stored rows alone would miss what the user just logged.
        timeWorkedFromList();
    }
    // Tells the window to show the new text, if it asked to be told.
    if (m_timeWorkedShown)
        m_timeWorkedShown();
}

void TInquiryRecordModel::Refresh()
{
    // Skips the current tab as well as tabs whose page has not been made; those read fresh data
    // when they are first opened.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (int(i) != m_currentTab && m_pages[i])
            if (auto *page = dynamic_cast<ITabRefresh *>(m_pages[i].get()))
                page->Refresh();
}

void TInquiryRecordModel::timeWorkedFromList()
{
    // The time logs were just read from the database, all of the inquiry's
    // rows: their sum is what the SUM statement would give, without asking.
    double minutes = 0;
    for (const auto &obj : *m_timeLogs)
        if (auto log = data::Supports<data::ITIMELOG>(obj))
            minutes += log->LOGMINS().AsFloat();
    // Minutes become a fraction of a day: 90 / 1440 = 0.0625, which is an hour and a half.
    m_timeWorkedText = FormatElapsedTime(minutes / 1440.0);
}

void TInquiryRecordModel::countFieldMappings()
{
    using Counts = std::array<int, 6>;
    const Counts counts = m_services.rules->Lookups().get<Counts>(QStringLiteral("fieldmap"), [this] { return readFieldMappings(); });
    // The six counts are two groups of three: positions 0 to 2 hold the mapped rows of views 1 to
    // 3, positions 3 to 5 the rows that name a table.
    for (int n = 0; n < 3; ++n) {
        m_fieldMapRows[n] = counts[size_t(n)];
        m_fieldMapNamed[n] = counts[size_t(n + 3)];
    }
}

std::array<int, 6> TInquiryRecordModel::readFieldMappings()
{
    // The three view tabs' FIELDMAP rows, counted once per window in one
    // statement: the rows that map a table and a field, and the rows that
    // name a table at all (which decide whether a view tab is shown).
    std::array<int, 6> counts{};
    // Views without rows are missing from the grouped result and keep the zero they start with.
    auto rows = m_services.mainData->Connection()->query(
        QStringLiteral("SELECT VIEWID, SUM(CASE WHEN TABLENAME <> '' AND FIELDNAME <> '' THEN 1 ELSE 0 END), COUNT(TABLENAME) "
                       "FROM FIELDMAP WHERE VIEWID IN (1, 2, 3) GROUP BY VIEWID"));
    if (!rows)
        throw Exception(rows.error());
    for (auto &r = *rows.value(); !r.eof(); r.next()) {
        const int n = r.value(0).toInt();
        if (n < 1 || n > 3)
            continue;
        // For view 2 the counts go to positions 1 and 4, matching the split made by
        // countFieldMappings.
        counts[size_t(n - 1)] = r.value(1).toInt();
        counts[size_t(n + 2)] = r.value(2).toInt();
    }
    return counts;
}

// ---------------------------------------------------------------- tabs

void TInquiryRecordModel::buildTabs()
{
    // Pages are found by the index of their tab, so the old ones must go together with the old
    // tabs.
    m_pages.clear();
    m_tabs.clear();
    m_skippedTabs.clear();
    TabContext c;
    c.viewHasMappings = [this](int n) { return n >= 1 && n <= 3 && m_fieldMapNamed[n - 1] > 0; };
    c.userInqFields = settingBool(QStringLiteral("Options"), QStringLiteral("UserInqFields"), false);
    c.inquiryUserTabCaption = setting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserTab"));
    c.useIntake = settingBool(QStringLiteral("INTAKEFORMS"), QStringLiteral("UseIntake"), false);
    const int id = m_inquiry->INQUIRY_ID().AsInteger();
    // The count queries for intake forms and billing run only when the feature is on, which saves
    // a round trip to the database for the others.
    if (c.useIntake)
        c.intakeFormsExist = data::GetObjectType(QStringLiteral("InquiryIntakeForms"))
                                 ->CountWithParams(QStringLiteral("INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}) > 0;
    c.links = int(m_links->size());
    c.timeLogs = int(m_timeLogs->size());
    c.useRma = settingBool(QStringLiteral("RMA"), QStringLiteral("UseRMA"), false);
    c.rmas = int(m_rmas->size());
    c.useContractTracking = settingBool(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking"), false);
    c.hasContract = m_contract != nullptr;
    // Counts the inquiries of the contact, not just rows of this inquiry.
    c.historyRows = data::GetObjectType(QStringLiteral("Inquiry"))
                        ->CountWithParams(QStringLiteral("CONID = :c"), {{QStringLiteral(":c"), m_contactId}});
    c.useTasks = settingBool(QStringLiteral("TASKS"), QStringLiteral("USETASKS"), false);
    c.tasks = int(m_tasks->size());
    c.useBilling = settingBool(QStringLiteral("ADVTIME"), QStringLiteral("USETIMEANDBILLING"), false);
    if (c.useBilling)
        c.billingRowsExist = data::GetObjectType(QStringLiteral("TimeLog"))
                                 ->CountWithParams(QStringLiteral("INQUIRY_ID = :id AND BILLRATE > 0 AND BILLAMNT > 0"),
                                                   {{QStringLiteral(":id"), id}}) > 0;
    c.mayViewBilling = right("SEC_VIEW_TMBILL");
    m_tabs = m_layout.Build(c, &m_skippedTabs);
    // Makes one empty place per tab; SelectTab fills a place when its tab is first chosen.
    m_pages.resize(m_tabs.size());
    m_currentTab = m_tabs.empty() ? -1 : 0;
}

// Gives a new page what it asks for: the interfaces a page implements decide which data it
// receives, so a new page class needs no change here as long as it uses these. Custom pages get
// the common part and their layout, and return before the lists.
void TInquiryRecordModel::handOver(ITabPage *page, const TabItem &item)
{
    const bool custom = item.kind == QLatin1String("custom");
    if (auto *p = dynamic_cast<IReadOnlyTab *>(page))
        p->SetReadOnly(m_readOnly);
    if (!custom)
        if (auto *p = dynamic_cast<ISystemViewTab *>(page))
            p->SetViewId(QString::number(item.viewId));
    if (auto *p = dynamic_cast<IInquiryHolder *>(page))
        p->SetInquiry(m_inquiry);
    if (auto *p = dynamic_cast<IInqDataHolder *>(page))
        p->SetInqData(m_inqData);
    if (auto *p = dynamic_cast<IContactHolder *>(page)) {
        // The alternative id goes first, so it is in place when SetContactId arrives.
        p->SetAltContactId(m_inquiry->CONALTID().AsString());
        p->SetContactId(m_contactId);
    }
    if (auto *p = dynamic_cast<INotesNoticeUser *>(page))
        p->SetNotesNotice(this);
    if (auto *p = dynamic_cast<IWindowRefreshUser *>(page))
        p->SetWindowRefresh(this, this);
    // A custom page is described by its layout element and takes no part in the lists below.
    if (custom) {
        if (auto *p = dynamic_cast<ICustomTabLayout *>(page))
            p->SetLayout(item.element);
        return;
    }
    if (auto *p = dynamic_cast<ILinkListHolder *>(page)) {
        // For the lists below, too, the list of deletions is handed over before the main list, so
        // a page has both by the time it receives its rows.
        p->SetDeletedLinks(m_deletedLinks);
        p->SetLinks(m_links);
    }
    if (auto *p = dynamic_cast<ITimeLogListHolder *>(page)) {
        p->SetDeletedTimeLogs(m_deletedTimeLogs);
        p->SetTimeLogs(m_timeLogs);
    }
    if (auto *p = dynamic_cast<IContractHolder *>(page))
        p->SetContract(m_contract);
    if (auto *p = dynamic_cast<IRmaListHolder *>(page)) {
        p->SetDeletedRmas(m_deletedRmas);
        p->SetRmas(m_rmas);
    }
    if (auto *p = dynamic_cast<ICategoryProductUser *>(page))
        p->SetCategoryProductSource(this);
    if (auto *p = dynamic_cast<ITaskListHolder *>(page)) {
        p->SetDeletedTasks(m_deletedTasks);
        p->SetResaveTasks(m_resaveTasks);
        p->SetTasks(m_tasks);
    }
}

// Makes the page on the first visit and returns the same one afterwards. Returns null for an index
// outside the tabs, before an inquiry is loaded, or when no page could be made; in the last case
// the tab still becomes the current one.
ITabPage *TInquiryRecordModel::SelectTab(int index)
{
    if (index < 0 || index >= int(m_tabs.size()) || !m_inquiry)
        return nullptr;
    m_currentTab = index;
    if (!m_pages[index]) {
        // No factory at all: the program has no page classes (yet); the tab
        // stays empty without a message each time it is chosen.
        if (!m_services.pageFactory)
            return nullptr;
        auto page = m_services.pageFactory(m_tabs[index]);
        // The factory exists but knows no page for this tab: the message names the tab's type. The
        // place stays empty, so the next visit tries again.
        if (!page) {
            m_services.prompter->information(QStringLiteral("Information"), m_tabs[index].type);
            return nullptr;
        }
        handOver(page.get(), m_tabs[index]);
        m_pages[index] = std::move(page);
    }
    // Handed over at each selection, not just when the page is made.
    if (auto *p = dynamic_cast<IQuickSaveUser *>(m_pages[index].get()))
        p->SetQuickSave(this);
    return m_pages[index].get();
}

ITabPage *TInquiryRecordModel::Page(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[index].get() : nullptr;
}

// Opens the task that was waiting when the inquiry was loaded, by way of a tasks tab whose page
// does not exist yet. Without such a tab the first tab is selected, as LoadInquiry would have
// done.
void TInquiryRecordModel::OpenPendingTask()
{
    m_pendingTask = false;
    int tasksTab = -1;
    for (int i = 0; i < int(m_tabs.size()); ++i)
        if (!m_pages[i] && m_tabs[i].kind == QLatin1String("tasks"))
            tasksTab = i;
    if (tasksTab >= 0) {
        if (auto *p = dynamic_cast<ITaskListHolder *>(SelectTab(tasksTab)))
            p->OpenTask(m_services.rules->PendingTaskId());
    } else if (!m_tabs.empty()) {
        SelectTab(0);
    }
    // Cleared whether or not the task could be opened; otherwise the next window would find it
    // waiting again.
    m_services.rules->SetPendingTaskId(0);
}

QString TInquiryRecordModel::GetMappedValue(const QString &mapping)
{
    // A mapping is a table and a column joined by a dot: "Inquiry.STATUS" gives the table
    // "inquiry" and the column STATUS. Without a dot the whole text is the table and the column is
    // empty.
    const qsizetype dot = mapping.indexOf(QLatin1Char('.'));
    const QString table = mapping.left(dot).toLower();
    const QString column = dot < 0 ? QString() : mapping.mid(dot + 1);
    if (table == QLatin1String("inqdata") || table == QLatin1String("inquiry")) {
        auto record = data::Supports<IMetaData>(table == QLatin1String("inqdata") ? m_inqData : IInterfacePtr(m_inquiry));
        if (!record)
            throw Exception(table == QLatin1String("inqdata") ? QStringLiteral("INQDATA does not support the required IMetaData interface.")
                                                             : QStringLiteral("INQUIRY does not support the required IMetaData interface."));
        const int index = record->IndexOfField(column);
        if (index < 0 && table == QLatin1String("inquiry")) {
            // The inquiry's user-defined fields are offered as "Inquiry"
            // fields by the field picker but kept in its InqData row.
            if (auto extra = data::Supports<IMetaData>(m_inqData)) {
                const int extraIndex = extra->IndexOfField(column);
                if (extraIndex >= 0)
                    return extra->FieldByIndex(extraIndex).AsString();
            }
        }
        // An unknown column gives an empty text instead of an error.
        return index < 0 ? QString() : record->FieldByIndex(index).AsString();
    }
    // Tables other than the two records held here are left to the contact link.
    return m_services.links->GetMappedField(m_contactId, m_inquiry->CONALTID().AsString(), mapping);
}

void TInquiryRecordModel::ReloadNotes()
{
    if (m_notesReload)
        m_notesReload();
}

// ---------------------------------------------------------------- timer

void TInquiryRecordModel::ResetTimer()
{
    if (m_services.prompter->confirm(QStringLiteral("Confirm"), QStringLiteral("Are you sure you want to reset the timer?")))
        m_timer.Reset();
}

// Records the time of this call before a save. With time tracking off it returns without touching
// m_modalResult, and the caller goes on saving. A cancelled billing dialog sets mrKeepOpen, which
// the callers read as "do not save".
void TInquiryRecordModel::CreateTimeLog()
{
    const auto time = TimeSettings::read(
        [this](const QString &name, const QString &def) { return setting(QStringLiteral("TIMEFILE"), name, def); });
    if (!time.timeTracking)
        return;
    const bool wasRunning = m_timer.Running();
    // Stopped while the billing dialog is open, so the seconds read below are not moved by the
    // time spent in it. The Restart guard starts the timer again on each way out, including an
    // exception.
    m_timer.Stop();
    struct Restart {
        CallTimer &timer;
        bool on;
        ~Restart()
        {
            if (on)
                timer.Start();
        }
    } restart{m_timer, wasRunning || m_timer.Enabled()};
    auto log = m_services.rules->NewTimeLog();
    log->ConID().SetAsString(m_inquiry->ConID().AsString());
    log->INQUIRY_ID().SetAsInteger(m_inquiry->INQUIRY_ID().AsInteger());
    log->BILLABLE().SetAsBoolean(m_header.billable);
    const QDateTime end = now();
    // Start, end and raw minutes describe how long the window was open. The logged minutes come
    // from the timer instead, which the operator can stop or reset, so the two may differ.
    log->SDATE().SetAsDateTime(toTDateTime(m_openedAt));
    log->EDATE().SetAsDateTime(toTDateTime(end));
    log->RAWMINS().SetAsInteger(RawMinutes(m_openedAt, end));
    const int logged = MinutesRoundedUp(m_timer.Seconds());
    log->LOGMINS().SetAsInteger(logged);
    log->BILLMINS().SetAsInteger(CaptureBilledMinutes(logged, time.minimumBilled, time.billedIncrement));
    // Stays Ok when the setting names neither dialog or the dialog is not supplied; the log is
    // then kept without a question.
    EntryResult result = EntryResult::Ok;
    if (time.timeAction == 1 && m_services.dialogs.billingPrompt)
        result = m_services.dialogs.billingPrompt(log);
    else if (time.timeAction == 0 && m_services.dialogs.billingInfo)
        result = m_services.dialogs.billingInfo(m_inquiry, m_contract, log, *this);
    if (result == EntryResult::Cancel) {
        m_modalResult = mrKeepOpen;
        return;
    }
    // Abort differs from Cancel: the log is dropped, but the save goes on.
    if (result == EntryResult::Abort)
        return;
    // The log is stored with the inquiry by writeList. The callers remember the list's length
    // beforehand, so they can cut it off again when the save fails.
    m_timeLogs->push_back(log);
}

// ---------------------------------------------------------------- validation

bool TInquiryRecordModel::checkList(picklist::ListEditController &edit, const QString &text, const QString &caption)
{
    // An edit that may not create its list and has none is a plain edit:
    // there are no list flags to refuse the text with.
    // Whether it has one is read once per window.
    if (!edit.autoCreate()) {
        const QString key = edit.listTable() + QLatin1Char('.') + edit.listField();
        auto known = m_listMissing.constFind(key);
        if (known == m_listMissing.constEnd()) {
            auto found = m_pickLists->find(edit.listTable(), edit.listField());
            // A failed look-up is not remembered: the normal check decides this time, and the next
            // call looks again.
            if (!found.ok())
                return edit.checkField(text, caption);
            known = m_listMissing.insert(key, !found.value().has_value());
        }
        if (*known)
            return true;
    }
    return edit.checkField(text, caption);
}

// Stops at the first failure and returns false. m_focusControl then names the widget to put right,
// or is empty when the fault lies in a page. The commands call it before their dialogs and
// saveRoutine calls it again, so it must not change the record.
bool TInquiryRecordModel::ValidateInquiry()
{
    m_focusControl.clear();
    auto fail = [this](const QString &message, const char *control = nullptr) {
        m_focusControl = control ? QLatin1String(control) : QString();
        m_services.prompter->error(errorCaption, message);
        return false;
    };
    if (m_header.categoryId < 0)
        return fail(QStringLiteral("Inquiry must have a category"), "cbxCategory");
    if (m_header.productId < 0)
        return fail(QStringLiteral("Inquiry must have a product"), "cbxProducts");
    if (m_header.priorityId < 0)
        return fail(QStringLiteral("An inquiry must have a priority"), "cbxPriority");
    // Holds references to the edits and the header texts, so it reads the current values without
    // copying them.
    const struct {
        picklist::ListEditController &edit;
        const QString &text;
        const char *caption;
        const char *control;
    } lists[] = {{*m_descrList, m_header.description, "Description", "orvledDescription"},
                 {*m_statusList, m_header.status, "Status", "ORVledStatus"},
                 {*m_lineList, m_header.line, "Line", "ORVledLine"}};
    for (const auto &l : lists)
        if (!checkList(l.edit, l.text, QLatin1String(l.caption))) {
            m_focusControl = QLatin1String(l.control);
            return false;
        }
    // An empty due date is allowed; only a text that cannot be read as a date is refused.
    if (!m_header.dueDate.trimmed().isEmpty() && !readDueDate(m_header.dueDate).isValid())
        return fail(QStringLiteral("%1 is not a valid date").arg(m_header.dueDate), "rzdteDueDate");
    // Covers the pages made so far. A tab that was not opened has no page and so no input to
    // check.
    for (int i = 0; i < int(m_pages.size()); ++i) {
        auto *v = dynamic_cast<IValidatingTab *>(m_pages[i].get());
        if (!v)
            continue;
        bool ok = true;
        QString message;
        try {
            ok = v->Validate();
            if (!ok)
                message = v->GetValidationMessage();
        } catch (const std::exception &) {
            // A page that throws is reported and passed over; it does not block the save.
            m_services.prompter->error(errorCaption, QStringLiteral("Error obtaining object"));
            continue;
        }
        if (!ok) {
            // Brings the failing page to the front, since its message is about fields the operator
            // may not see.
            m_currentTab = i;
            return fail(message);
        }
    }
    return true;
}

// ---------------------------------------------------------------- saving

void TInquiryRecordModel::copyHeader(bool clearLock)
{
    // Moves the header into the record through the setters above, so that just the columns that
    // differ are marked for writing.
    auto &q = *m_inquiry;
    setId(q.PROD_ID(), m_header.productId);
    setId(q.CATEGORY_ID(), m_header.categoryId);
    setText(q.CONNAME(), m_header.contactName);
    setText(q.CONCOM(), m_header.company);
    setText(q.CONPHONE(), m_header.phone);
    setText(q.EXTENSION(), m_header.extension);
    setText(q.CONEMAIL(), m_header.email);
    setText(q.DESCR(), m_header.description);
    setId(q.PRIORITY_ID(), m_header.priorityId);
    setText(q.STATUS(), m_header.status);
    const QDate due = readDueDate(m_header.dueDate);
    if (due.isValid()) {
        const QVariant stored = q.DDATE().Value();
        // A stored time of day other than midnight counts as different, even on the same date: the
        // due date is kept as the start of its day.
        if (data::isNullOrUnassigned(stored) || stored.toDateTime().date() != due || stored.toDateTime().time() != QTime(0, 0))
            q.DDATE().SetAsDateTime(toTDateTime(due.startOfDay()));
    } else {
        // Reached with an empty due date. In the save commands an unreadable one was refused
        // before by ValidateInquiry.
        clearField(q.DDATE());
    }
    setText(q.LINE(), m_header.line);
    setText(q.ORIGPROB(), m_header.origProb);
    // saveRoutine asks for this, and the lock is released by the same write as the inquiry.
    // ApplyWindowToRecord does not, so the lock stays while the window works on.
    if (clearLock) {
        clearField(q.USERLOCKED());
        clearField(q.OPENID());
    }
    setBool(q.BILLABLE(), m_header.billable);
}

void TInquiryRecordModel::ApplyWindowToRecord()
{
    copyHeader(false);
    // Compares with the priority last applied, so calling this twice records the change of
    // priority once.
    if (m_inquiry->PRIORITY_ID().AsInteger() != m_appliedPriorityId) {
        applyPriorityEscalation();
        QString text;
        for (auto &p : m_priorities)
            if (p.id == m_header.priorityId)
                text = p.text;
        timeline(2, text, now());
    }
    // Moves ahead of the write, so QuickSave and Refer keep the earlier value and put it back when
    // nothing was stored. Otherwise the next save would miss the change.
    m_appliedPriorityId = m_inquiry->PRIORITY_ID().AsInteger();
}

// Works out the escalation fields from the selected priority's record. A setting the priority
// leaves empty does not clear the inquiry's field: it keeps its former value.
void TInquiryRecordModel::applyPriorityEscalation()
{
    std::shared_ptr<data::IPRIORITY> priority;
    for (const auto &row : m_priorityRecords)
        if (auto p = data::Supports<data::IPRIORITY>(row); p && p->PRIORITY_ID().AsInteger() == m_header.priorityId)
            priority = p;
    // The record is loaded singly when the priority is not among those read for the combo.
    if (!priority)
        priority = data::Supports<data::IPRIORITY>(data::LoadObject(QStringLiteral("Priority"), m_header.priorityId));
    if (!priority)
        throw EFrameworkAssertion(QStringLiteral("Priority does not support IPriority"));
    bool ok = false;
    const int code = priority->ESCCODE().AsString().trimmed().toInt(&ok);
    // A code that is not a whole number leaves the field as it is.
    if (ok)
        m_inquiry->ESCPRI().SetAsInteger(code);
    if (!priority->ESCUSER().AsString().isEmpty())
        m_inquiry->ESCOPER().SetAsString(priority->ESCUSER().AsString());
    const QString after = priority->ESCAFTER().AsString();
    if (!after.isEmpty()) {
        const QDateTime when = ParseRelativeTime(after, now());
        // A relative time that cannot be turned into a usable moment clears the escalation date,
        // so that no old date stays behind.
        if (!when.isValid() || toTDateTime(when) == 0)
            m_inquiry->ESCDATE().SetValue(data::nullVariant());
        else
            m_inquiry->ESCDATE().SetAsDateTime(toTDateTime(when));
    }
}

// Tells whether an owner is a department and gives its key, or nullopt when it is none. "None" is
// kept as an answer too, so an ordinary operator is not looked up twice in a command.
std::optional<int> TInquiryRecordModel::departmentOf(const QString &owner)
{
    // Asked twice by OK (the ownership question, the system flag), read once
    // per command: the answer is kept until the command ends.
    if (auto known = m_departments.constFind(owner); known != m_departments.constEnd())
        return *known;
    const std::optional<int> id = m_services.rules->Lookups().get<std::optional<int>>(
        QStringLiteral("department:") + owner.toUpper(), [&owner]() -> std::optional<int> {
            auto depts = data::GetObjectType(QStringLiteral("Depts"))
                             ->SelectWithParams(QStringLiteral("DeptID = :d"), {{QStringLiteral(":d"), owner}}, QString(), 1);
            if (depts.empty())
                return std::nullopt;
            return As<data::IDEPTS>(depts.front())->DEPTS_ID().AsInteger();
        });
    m_departments.insert(owner, id);
    return id;
}

bool TInquiryRecordModel::ownedByDepartment() { return departmentOf(m_inquiry->NOPER().AsString()).has_value(); }

// Clears the flag when the saving operator is the owner or belongs to the owning department.
// Otherwise a new link sets a bit in it. It must run after a change of owner and before the links
// are written, because it knows new links by their missing key.
void TInquiryRecordModel::assignSysFlag()
{
    const std::optional<int> dept = departmentOf(m_inquiry->NOPER().AsString());
    bool owner = false;
    if (!dept) {
        owner = m_inquiry->NOPER().AsString() == operId();
    } else {
        auto user = m_services.mainData->CurrentUser();
        owner = user && *dept == user->DEPTS_ID().AsInteger();
    }
    if (owner) {
        clearField(m_inquiry->SYSFLAG());
        return;
    }
    for (auto &l : *m_links)
        if (As<data::ILINKS>(l)->LINKS_ID().AsInteger() < 1) {
            // Adds the bit and keeps the others: 0x0001 becomes 0x2001. A flag that holds the bit
            // already is not set again, so its column stays unmarked.
            const int flag = m_inquiry->SYSFLAG().AsInteger() | 0x2000;
            if (m_inquiry->SYSFLAG().IsNull() || m_inquiry->SYSFLAG().IsUnassigned() || m_inquiry->SYSFLAG().AsInteger() != flag)
                m_inquiry->SYSFLAG().SetAsInteger(flag);
            return;
        }
}

void TInquiryRecordModel::recordContactActivity(bool finished)
{
    // The inquiry as an activity of its contact, in a contact manager whose
    // link keeps activities (the built-in manager keeps none).
    cmlinks::TCMLinks *links = m_services.links;
    // Needs a link client, a contact whose id is stable and the option switched on; failing one of
    // these, no activity is recorded and no message appears.
    if (!links || !links->StableContactId(m_contactId) || !settingBool(QStringLiteral("Options"), QStringLiteral("NewInqContAction"), false))
        return;
    auto *activity = cmlinks::queryInterface<cmlinks::IOrvContactActivity>(links->CMLink());
    if (!activity)
        return;
    auto on = [this](const char *name) { return settingBool(QStringLiteral("Options"), QLatin1String(name), false); };
    auto comboText = [](const std::vector<ComboItem> &items, int id) {
        for (const ComboItem &item : items)
            if (item.id == id)
                return item.text;
        return QString();
    };
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    // Each block of the text has its own option, so the activity may have an empty text.
    if (on("ACT_EXT_HEADER")) {
        text += QStringLiteral("Category:     ") + comboText(m_categories, m_header.categoryId) + crlf;
        text += QStringLiteral("Product:      ") + comboText(m_products, m_header.productId) + crlf;
        text += QStringLiteral("Description:  ") + m_header.description + crlf;
        text += QStringLiteral("Started:      ") + m_inquiry->CREATION_DATE().AsString() + crlf;
    }
    if (on("ACT_ORIG_PROB"))
        text += QStringLiteral("Original Problem Notes:  ") + m_header.origProb + crlf;
    if (on("ACT_RES_NOTE"))
        text += QStringLiteral("Resolution Notes:        ") + m_inquiry->NOTES().AsString() + crlf;
    // ACT_USERDEF_NOTE adds the user-defined notes block, which this window does not keep.
    QString reference = QStringLiteral("Inquiry #%1: ").arg(m_inquiry->INQNO().AsString()) + m_header.status;
    if (customEnhancement(QStringLiteral("13733")))
        reference += QStringLiteral(" : ") + m_header.description;
    // Passes the activity id kept in the record and stores the returned one there. The call
    // therefore has to come before saveRoutine, which writes that column with the rest.
    auto id = activity->PutActivity(m_inquiry->ConPidSid().AsString(), m_contactId, finished, text, m_header.company, reference,
                                    m_header.description);
    if (!id) {
        // The contact manager's failure does not cost the operator the save.
        m_services.prompter->warning(QStringLiteral("Contact Manager"),
                                     QStringLiteral("The inquiry could not be recorded as an activity of the contact.\r\n%1").arg(id.error()));
        return;
    }
    // An empty id is stored as NULL.
    if (id->isEmpty())
        m_inquiry->ConPidSid().SetValue(data::nullVariant());
    else
        m_inquiry->ConPidSid().SetAsString(*id);
}

bool TInquiryRecordModel::customEnhancement(const QString &number) const
{
    // KVCUSTOM.INI in the server folder switches single enhancements on.
    QString server;
    try {
        server = m_services.mainData->Settings().GetServerPath();
    } catch (const std::exception &) {
        // A server folder that cannot be read means the enhancement is off, as does a missing file
        // or entry below.
        return false;
    }
    if (server.isEmpty())
        return false;
    const auto file = fs::defaultFileResolver().find(server, QStringLiteral("KVCUSTOM.INI"));
    if (!file)
        return false;
    return StrToBoolDef(ini::IniFile(*file).readString(QStringLiteral("ENHANCEMENTS"), number, QStringLiteral("0")).trimmed(), false);
}

void TInquiryRecordModel::setInquiryId(data::TPDField &field, int id)
{
    // Set only when it differs: setting a field marks it changed, and a
    // changed field makes its row written again.
    if (field.IsUnassigned() || field.IsNull() || field.AsInteger() != id)
        field.SetAsInteger(id);
}

bool TInquiryRecordModel::needsWrite(IMetaData &record)
{
    // New (no key yet) or holding a change made since it was read or last written.
    auto &key = record.FieldByName(record.KeyFieldName());
    // A key below 1 is a placeholder, so the record counts as new even when no field was changed.
    if (key.IsUnassigned() || key.IsNull() || key.AsInteger() < 1)
        return true;
    for (int i = 0; i < record.FieldCount(); ++i)
        if (record.FieldByIndex(i).Modified())
            return true;
    return false;
}

bool TInquiryRecordModel::emptyNewRecord(IMetaData &record)
{
    auto &key = record.FieldByName(record.KeyFieldName());
    // A stored record does not count as empty even if its values were cleared: that clearing is a
    // change which must reach the row.
    if (!(key.IsUnassigned() || key.IsNull() || key.AsInteger() < 1))
        return false;
    for (int i = 0; i < record.FieldCount(); ++i) {
        const QString name = record.FieldName(i);
        // The key and the inquiry's id are passed over. writeAll has just set the id, so without
        // this exception no new record would look empty.
        if (name.compare(record.KeyFieldName(), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("INQUIRY_ID"), Qt::CaseInsensitive) == 0)
            continue;
        if (!data::isNullOrUnassigned(record.FieldByIndex(i).Value()))
            return false;
    }
    return true;
}

// Writes one dependent list inside the caller's transaction: new and changed rows first, then the
// deletions. The inquiry must be saved before, because its id is copied into the rows.
void TInquiryRecordModel::writeList(const RecordList &list, const RecordList &deleted, const QString &objectType, const QString &keyColumn)
{
    const int id = m_inquiry->INQUIRY_ID().AsInteger();
    for (auto &obj : *list) {
        auto record = As<IMetaData>(obj);
        auto &key = record->FieldByName(keyColumn);
        // A negative placeholder key is taken back to unassigned, so that the row is treated as
        // new and the placeholder is not written.
        if (!key.IsUnassigned() && !key.IsNull() && key.AsInteger() < 0)
            key.InitValue(QVariant(), false);
        setInquiryId(record->FieldByName(QStringLiteral("INQUIRY_ID")), id);
        // A stored row nothing changed is not written at all: a save costs
        // the rows it adds or changes, not the inquiry's whole history.
        if (!needsWrite(*record))
            continue;
        data::SaveObject(objectType, obj);
        step(objectType);
    }
    for (auto &obj : *deleted) {
        data::DeleteObject(objectType, obj);
        step(objectType + QStringLiteral(" deleted"));
    }
    // Emptied so that a later save does not delete the rows again. saveRoutine keeps a copy from
    // before, in case the transaction fails.
    deleted->clear();
}

// The values are kept by field index, which is how checkConcurrentChanges and savedOrRefused find
// them.
void TInquiryRecordModel::rememberStored()
{
    m_stored.clear();
    m_pendingStored.clear();
    auto record = data::Supports<IMetaData>(IInterfacePtr(m_inquiry));
    if (!record)
        return;
    m_stored.reserve(size_t(record->FieldCount()));
    for (int i = 0; i < record->FieldCount(); ++i)
        m_stored.push_back(record->FieldByIndex(i).Value());
}

// Has to follow each commit or rollback, since the next check relies on m_stored. Example of a
// refusal: this window read A, another save wrote B, this window wants C. B is then taken as read,
// so on the second OK the row still matches what is remembered and C is written.
void TInquiryRecordModel::savedOrRefused(bool saved)
{
    if (saved) {
        // What this save wrote is now what the row holds; a first save (an
        // insert) wrote the whole record.
        if (m_stored.empty())
            rememberStored();
        for (const auto &[index, value] : m_pendingStored)
            if (index < int(m_stored.size()))
                m_stored[size_t(index)] = value;
    } else {
        // A refused conflict: the other save's values count as read, so
        // that a second OK writes this window's values over them on purpose.
        for (const auto &[index, value] : m_conflictStored)
            if (index < int(m_stored.size()))
                m_stored[size_t(index)] = value;
    }
    m_pendingStored.clear();
    m_conflictStored.clear();
}

void TInquiryRecordModel::checkConcurrentChanges()
{
    // The same operator may hold the lock on two workstations at once (a
    // lock of one's own is taken again), so another save may have changed
    // the row since this window read it. The save writes only the columns
    // this window changed, which merges with changes of other columns; a
    // column both changed, to different values, is refused here, inside the
    // save's transaction with the row locked, and names the other save.
    m_pendingStored.clear();
    auto record = data::Supports<IMetaData>(IInterfacePtr(m_inquiry));
    const int id = m_inquiry->INQUIRY_ID().AsInteger();
    // A new inquiry has no row to compare with. If the remembered values do not fit the record's
    // fields, the check is skipped as well.
    if (!record || id < 1 || int(m_stored.size()) != record->FieldCount())
        return;
    QList<int> changed;
    for (int i = 0; i < record->FieldCount(); ++i) {
        if (!record->FieldByIndex(i).Modified())
            continue;
        // Stamp columns are remembered too, since the save writes them, but they are not compared.
        m_pendingStored.push_back({i, record->FieldByIndex(i).Value()});
        if (!stampColumn(record->FieldName(i)))
            changed << i;
    }
    if (changed.isEmpty())
        return;
    // The two stamps come first in the statement for the message, so the changed column number k
    // is found at position k + 2.
    QStringList columns = {QStringLiteral("LOPER"), QStringLiteral("LDATE")};
    for (int i : std::as_const(changed))
        columns << record->FieldName(i);
    db::Connection &connection = dataConnection(*m_services.mainData);
    QString sql = QStringLiteral("SELECT %1 FROM INQUIRY WHERE INQUIRY_ID = :id").arg(columns.join(QStringLiteral(", ")));
    // Locks the row until the transaction ends, so no other save can slip in between this
    // comparison and the write.
    if (connection.sqlMode() == db::SqlMode::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    auto rows = connection.query(sql, {{QStringLiteral(":id"), id}});
    if (!rows)
        throw Exception(rows.error());
    auto &row = *rows.value();
    if (row.eof())
        throw Exception(QStringLiteral("This inquiry no longer exists; it may have been deleted by another user."));
    QStringList conflicts;
    for (int k = 0; k < changed.size(); ++k) {
        const int i = changed.at(k);
        // Converted to the record's field type first, so that a difference in how the driver
        // delivers a value is not taken for a change.
        const QVariant theirs = data::valueForColumnType(row.value(k + 2), record->FieldType(i));
        const QVariant mine = record->FieldByIndex(i).Value();
        // No conflict when the row still holds what this window read, or when the other save wrote
        // the same value as this one.
        if (sameValue(theirs, m_stored[size_t(i)]) || sameValue(theirs, mine))
            continue;
        conflicts << columnCaption(record->FieldName(i));
        // The loop goes on after the first conflict, so the message names all the columns
        // concerned and a second OK covers them together.
        m_conflictStored.push_back({i, theirs});
    }
    if (conflicts.isEmpty())
        return;
    const QString who = row.value(0).toString();
    const QDateTime when = data::valueForColumnType(row.value(1), data::TFieldType::ftDateTime).toDateTime();
    const FormatSettings &fs = m_services.formatSettings;
    const QString at = when.isValid() ? fs.formatDateTime(fs.shortDateFormat, when) + QLatin1Char(' ')
                                            + fs.formatDateTime(fs.longTimeFormat, when)
                                      : QStringLiteral("an unknown time");
    // Thrown inside the save's try block, so it takes the same way as a failed write: rollback,
    // restored memory and this text shown to the operator.
    throw EInquiryConflict(QStringLiteral("While this window was open, the inquiry was saved by %1 at %2 (from another window or "
                                          "workstation), with a different %3 than yours. Your save was refused so that it does not "
                                          "overwrite that change.\r\nPress OK again to save your values over it, or Cancel to keep "
                                          "the other save.")
                               .arg(who.isEmpty() ? QStringLiteral("another user") : who, at, conflicts.join(QStringLiteral(", "))));
}

// Writes the record and what depends on it; the caller owns the transaction. The conflict check
// has to come first, before the inquiry's row is changed. With full false, as in a quick save, it
// stops after links, RMAs and time logs and leaves tasks, contract and user fields for the final
// save.
void TInquiryRecordModel::writeAll(bool full)
{
    checkConcurrentChanges();
    data::SaveObject(QStringLiteral("Inquiry"), m_inquiry);
    step(QStringLiteral("Inquiry"));
    // Pages that keep data of their own save it here, after the inquiry's row is written and
    // before the shared lists.
    for (auto &page : m_pages)
        if (auto *p = dynamic_cast<ISaveableTab *>(page.get()))
            p->Save();
    writeList(m_links, m_deletedLinks, QStringLiteral("Links"), QStringLiteral("LINKS_ID"));
    writeList(m_rmas, m_deletedRmas, QStringLiteral("RMA"), QStringLiteral("RMA_ID"));
    writeList(m_timeLogs, m_deletedTimeLogs, QStringLiteral("TimeLog"), QStringLiteral("TIMELOG_ID"));
    if (!full)
        return;
    const bool finished = m_inquiry->FINISHED().AsBoolean();
    const int id = m_inquiry->INQUIRY_ID().AsInteger();
    for (auto &obj : *m_tasks) {
        auto task = As<data::ITASKS>(obj);
        if (!task->TASKS_ID().IsUnassigned() && !task->TASKS_ID().IsNull() && task->TASKS_ID().AsInteger() < 0)
            task->TASKS_ID().InitValue(QVariant(), false);
        // Finishing an inquiry completes its open tasks with it; the changed flag then makes
        // needsWrite choose them.
        if (finished && !task->COMPLETE().AsBoolean())
            task->COMPLETE().SetAsBoolean(true);
        setInquiryId(task->INQUIRY_ID(), id);
        if (!needsWrite(*As<IMetaData>(obj)))
            continue;
        data::SaveObject(QStringLiteral("TASKS"), obj);
        step(QStringLiteral("TASKS"));
    }
    // These tasks are written without asking needsWrite: being in the list is reason enough.
    for (auto &obj : *m_resaveTasks)
        data::SaveObject(QStringLiteral("TASKS"), obj);
    m_resaveTasks->clear();
    for (auto &obj : *m_deletedTasks)
        data::DeleteObject(QStringLiteral("TASKS"), obj);
    m_deletedTasks->clear();
    // The contract is updated in the same transaction, so used minutes and the time log are stored
    // together or not at all.
    if (m_contract)
        m_contract->Update();
    if (m_inqData) {
        setInquiryId(As<data::IINQDATA>(m_inqData)->INQUIRY_ID(), id);
        // A new user-field record that holds no value is not stored: the
        // next window makes the same empty record again.
        if (needsWrite(*As<IMetaData>(m_inqData)) && !emptyNewRecord(*As<IMetaData>(m_inqData))) {
            data::SaveObject(QStringLiteral("InqData"), m_inqData);
            step(QStringLiteral("InqData"));
        }
    }
}

// The common last part of Ok, Refer, Finish and SaveShortcut. It reads m_modalResult to learn how
// it was called and leaves the outcome there: mrOk when saved, mrNone when validation refused,
// mrKeepOpen when the write failed. Returns true only after the commit.
bool TInquiryRecordModel::saveRoutine()
{
    if (!m_inquiry)
        throw EFrameworkAssertion(QStringLiteral("FInquiry is unassigned"));
    const QString state = m_inquiry->STATE().AsString();
    // Worked out before validation and saving, which overwrite both the state and m_modalResult.
    const bool countStarted = (state == QLatin1String("N") && (m_modalResult == mrOk || m_modalResult == mrRetry))
                              || (state == QLatin1String("X") && m_modalResult == mrYes);
    if (!ValidateInquiry()) {
        m_modalResult = mrNone;
        return false;
    }
    if (m_modalResult == mrKeepOpen)
        return false;

    // Everything below is written in one transaction: the started count, the
    // time-line events, the inquiry, its dependent rows, the contract. The
    // records in memory and the contract are put back when it fails, so a
    // second attempt writes everything once.
    std::vector<RecordSnapshot> snapshots;
    snapshots.emplace_back(m_inquiry);
    snapshots.emplace_back(m_inqData);
    for (auto *list : {&m_links, &m_rmas, &m_timeLogs, &m_tasks, &m_resaveTasks})
        for (auto &obj : **list)
            snapshots.emplace_back(obj);
    // The order here is the order of the indexes in the catch block. The tasks to be written again
    // are included because writeAll empties that list.
    const auto deletedBefore = std::vector<data::IInterfaceList>{*m_deletedLinks, *m_deletedRmas, *m_deletedTimeLogs, *m_deletedTasks,
                                                                 *m_resaveTasks};
    const bool createFlag = m_createFlag, reopenFlag = m_reopenFlag;
    const std::function<void()> restoreContract = m_contract ? m_contract->SavePoint() : std::function<void()>();

    db::Transaction transaction(dataConnection(*m_services.mainData));
    try {
        // Beginning inside the try block lets a failure to begin follow the same path as a failed
        // write.
        if (auto begun = transaction.begin(); !begun)
            throw Exception(begun.error());
        if (countStarted)
            m_services.rules->IncStartedCount();
        if (state == QLatin1String("R"))
            m_services.mainData->AddTimelineEvent(m_inquiry, 1, QString(), now());
        copyHeader(true);
        // A finished inquiry sets neither flag; Finish runs its own workflow script.
        if (!m_inquiry->FINISHED().AsBoolean()) {
            m_createFlag = state == QLatin1String("N");
            m_reopenFlag = state == QLatin1String("R");
        }
        // An inquiry in N, R or X uses up one incident of a contract that counts them. N and R
        // become P, and X becomes F. In other states the record keeps its state and no incident is
        // charged.
        if (state == QLatin1String("N") || state == QLatin1String("R") || state == QLatin1String("X")) {
            if (auto incident = std::dynamic_pointer_cast<cmlinks::IIncidentContract>(m_contract))
                incident->AddUsed(1);
            m_inquiry->STATE().SetAsString(state == QLatin1String("X") ? QStringLiteral("F") : QStringLiteral("P"));
        }
        // The contact's notes are written only when this window changed them:
        // what another workstation or the contact manager wrote since the
        // window opened stays.
        if (m_contactNotesShown && m_contactNotes != m_contactNotesLoaded)
            m_services.links->PutContactField(m_contactId, m_inquiry->CONALTID().AsString(), m_notesField, m_contactNotes);
        if (m_header.priorityId < 0)
            throw EFrameworkAssertion(QStringLiteral("cbxPriority.ItemIndex is -1"));
        // Worked out when the inquiry has no escalation number yet or its priority differs from
        // the one last applied; otherwise the running escalation keeps its date.
        if (m_inquiry->ESCPRI().IsNull() || m_inquiry->ESCPRI().IsUnassigned()
            || m_inquiry->PRIORITY_ID().AsInteger() != m_appliedPriorityId)
            applyPriorityEscalation();
        writeAll(true);
        // The queued time-line events run after the inquiry is written, so a new inquiry is stored
        // before its events.
        runSaveWrites();
        step(QStringLiteral("Commit"));
        if (auto committed = transaction.commit(); !committed)
            throw Exception(committed.error());
    } catch (const std::exception &e) {
        (void)transaction.rollback();
        // A rollback undoes the database but not the objects: keys, states and change marks set
        // during the attempt must be taken back too, or the next save would skip rows that were
        // not stored.
        for (auto &s : snapshots)
            s.restore();
        if (restoreContract)
            restoreContract();
        *m_deletedLinks = deletedBefore[0];
        *m_deletedRmas = deletedBefore[1];
        *m_deletedTimeLogs = deletedBefore[2];
        *m_deletedTasks = deletedBefore[3];
        *m_resaveTasks = deletedBefore[4];
        m_createFlag = createFlag;
        m_reopenFlag = reopenFlag;
        m_saveWrites.clear();
        // Takes over the other save's values after a conflict. After another kind of failure the
        // list of conflicts is empty and this just clears the pending values.
        savedOrRefused(false);
        m_lastSaveError = QString::fromUtf8(e.what());
        m_services.prompter->error(errorCaption, QStringLiteral("The inquiry could not be saved; nothing was written.\r\n%1").arg(m_lastSaveError));
        // Keeps the window open with the operator's input.
        m_modalResult = mrKeepOpen;
        return false;
    }
    savedOrRefused(true);
    m_lastSaveError.clear();
    m_contactNotesLoaded = m_contactNotes;
    // The contact manager is written after the database is, so a failed
    // save leaves the buffered contact writes for the next attempt.
    m_services.links->CommitContactTransaction(m_contactId);
    // Workflow scripts start after the commit, so they run for an inquiry that is stored.
    if (m_workflowChecked && m_services.dialogs.workflow) {
        if (m_createFlag)
            m_services.dialogs.workflow(WorkflowScript::Create, m_inquiry);
        if (m_reopenFlag)
            m_services.dialogs.workflow(WorkflowScript::Reopen, m_inquiry);
    }
    m_modalResult = mrOk;
    return true;
}

// Saves and closes. The questions come first (e-mail, validation, time entry, ownership), then the
// record is stamped and written. If the save fails, the record, the time logs and the contract go
// back to where they stood before those questions.
int TInquiryRecordModel::Ok()
{
    m_modalResult = mrOk;
    if (m_readOnly) {
        m_modalResult = mrNone;
        return m_modalResult;
    }
    if (!confirmSuspendedEmail())
        return m_modalResult = mrNone;
    SaveCommand command(*this);
    // Taken before the first change to the record, so it also undoes what this method sets ahead
    // of saveRoutine.
    const RecordSnapshot before(m_inquiry);
    const QDateTime when = now();
    const int priorityBefore = m_inquiry->PRIORITY_ID().AsInteger();
    QString priorityText;
    for (auto &p : m_priorities)
        if (p.id == m_header.priorityId)
            priorityText = p.text;
    if (!ValidateInquiry()) {
        m_inquiry->PRIORITY_ID().SetAsInteger(priorityBefore);
        return m_modalResult = mrNone;
    }
    const size_t logsBefore = m_timeLogs->size();
    const std::function<void()> contractBefore = contractSavePoint(m_contract);
    CreateTimeLog();
    // A cancelled time entry has set mrKeepOpen by now; nothing is stamped or written then and the
    // window stays open.
    if (m_modalResult == mrOk || m_modalResult == mrYes) {
        if (ownedByDepartment()
            && m_services.prompter->confirm(QStringLiteral("Confirm"),
                                            QStringLiteral("This inquiry is currently assigned to a department.\r\nWould you like to take ownership of the inquiry?"))) {
            timeline(6, operId(), now());
            // The new owner is set before assignSysFlag, which asks who owns the inquiry.
            m_inquiry->NOPER().SetAsString(operId());
        }
        recordContactActivity(false);
        m_inquiry->LOPER().SetAsString(operId());
        m_inquiry->LDATE().SetAsDateTime(toTDateTime(now()));
        assignSysFlag();
        // Compared with the priority from before the command, since saveRoutine copies the new one
        // into the record. The time is that of the command's start.
        if (m_header.priorityId != priorityBefore)
            timeline(2, priorityText, when);
        if (!saveRoutine()) {
            // The next attempt starts from the record as it was: it asks and
            // captures again, and writes each event once.
            before.restore();
            // Drops the log CreateTimeLog added, as the next attempt makes a new one. qMin keeps
            // resize from lengthening a list that is shorter already.
            m_timeLogs->resize(qMin(m_timeLogs->size(), logsBefore));
            restore(contractBefore);
        }
    }
    // Noted as recently used even when the save was refused.
    m_services.mainData->AddRecentInquiry(m_inquiry->INQUIRY_ID().AsInteger());
    return m_modalResult;
}

// Saves through saveRoutine alone: no time log, no ownership question and no contact activity. A
// read-only window returns the last result unchanged.
int TInquiryRecordModel::SaveShortcut()
{
    if (m_readOnly)
        return m_modalResult;
    SaveCommand command(*this);
    saveRoutine();
    return m_modalResult;
}

// Stores the current state while the window stays open: the lock is kept, the inquiry's state does
// not move on and the contact transaction remains open. Returns false when the window is
// read-only, validation refuses or the write fails.
bool TInquiryRecordModel::QuickSave()
{
    if (!m_inquiry)
        throw EFrameworkAssertion(QStringLiteral("FInquiry is unassigned"));
    if (m_readOnly || !ValidateInquiry())
        return false;
    SaveCommand command(*this);
    // Taken before ApplyWindowToRecord changes the record. Tasks and user fields are left out
    // because writeAll(false) does not write them.
    std::vector<RecordSnapshot> snapshots;
    snapshots.emplace_back(m_inquiry);
    for (auto *list : {&m_links, &m_rmas, &m_timeLogs})
        for (auto &obj : **list)
            snapshots.emplace_back(obj);
    const int appliedBefore = m_appliedPriorityId;
    // Changes memory only; the time-line event for a new priority is queued and written by
    // runSaveWrites inside the transaction.
    ApplyWindowToRecord();
    db::Transaction transaction(dataConnection(*m_services.mainData));
    try {
        if (auto begun = transaction.begin(); !begun)
            throw Exception(begun.error());
        writeAll(false);
        runSaveWrites();
        if (auto committed = transaction.commit(); !committed)
            throw Exception(committed.error());
    } catch (const std::exception &e) {
        (void)transaction.rollback();
        for (auto &s : snapshots)
            s.restore();
        m_appliedPriorityId = appliedBefore;
        savedOrRefused(false);
        m_lastSaveError = QString::fromUtf8(e.what());
        m_services.prompter->error(errorCaption, QStringLiteral("The inquiry could not be saved; nothing was written.\r\n%1").arg(m_lastSaveError));
        return false;
    }
    savedOrRefused(true);
    *m_links = *selectList(QStringLiteral("Links"), QStringLiteral("Inquiry_ID"), QStringLiteral("LinkDate"));
    *m_rmas = *selectList(QStringLiteral("RMA"), QStringLiteral("Inquiry_ID"), QStringLiteral("RMAID"));
    *m_timeLogs = *selectList(QStringLiteral("TimeLog"), QStringLiteral("Inquiry_ID"), QStringLiteral("SDate"));
    // Summed again after the lists were read back from the database, so the total agrees with the
    // stored rows.
    timeWorkedFromList();
    for (auto &page : m_pages) {
        // The pages are given the lists once more so that they show the rows just read.
        if (auto *h = dynamic_cast<ILinkListHolder *>(page.get())) {
            h->SetDeletedLinks(m_deletedLinks);
            h->SetLinks(m_links);
        }
        if (auto *h = dynamic_cast<IRmaListHolder *>(page.get())) {
            h->SetDeletedRmas(m_deletedRmas);
            h->SetRmas(m_rmas);
        }
        if (auto *h = dynamic_cast<ITimeLogListHolder *>(page.get())) {
            h->SetDeletedTimeLogs(m_deletedTimeLogs);
            h->SetTimeLogs(m_timeLogs);
        }
    }
    UpdateStateInfo();
    return true;
}

// Hands the inquiry to another owner and saves it. The refer dialog works on the record itself, so
// the window's values are applied before it opens and taken back if it is cancelled. A missing
// dialog counts as cancelled.
int TInquiryRecordModel::Refer()
{
    if (m_readOnly || !m_enables.refer)
        return m_modalResult;
    if (!confirmSuspendedEmail())
        return m_modalResult = mrNone;
    SaveCommand command(*this);
    const RecordSnapshot before(m_inquiry);
    const int appliedBefore = m_appliedPriorityId;
    const QDateTime when = now();
    const int priorityBefore = m_inquiry->PRIORITY_ID().AsInteger();
    if (!ValidateInquiry()) {
        m_modalResult = mrNone;
    } else {
        ApplyWindowToRecord();
        m_inquiry->PRIORITY_ID().SetAsInteger(m_header.priorityId);
        if (!m_services.dialogs.refer || !m_services.dialogs.refer(m_inquiry)) {
            // Nothing is written: the record goes back as it was, and the
            // priority change is still to be recorded by the next save.
            before.restore();
            m_appliedPriorityId = appliedBefore;
            m_modalResult = mrNone;
        } else {
            m_inquiry->LOPER().SetAsString(operId());
            m_inquiry->LDATE().SetAsDateTime(toTDateTime(now()));
            // Adds one bit to the flag and keeps the others.
            m_inquiry->SYSFLAG().SetAsInteger(m_inquiry->SYSFLAG().AsInteger() | 0x8000);
            // Read by the record's priority, because the dialog had the record in hand and may
            // have changed it. Without exactly one matching row the importance is cleared, so that
            // no value of another priority stays.
            auto rows = data::GetObjectType(QStringLiteral("Priority"))
                            ->SelectWithParams(QStringLiteral("Priority_ID = :p"), {{QStringLiteral(":p"), m_inquiry->PRIORITY_ID().AsInteger()}});
            if (rows.size() == 1)
                m_inquiry->IMPORTANCE().SetValue(As<data::IPRIORITY>(rows.front())->IMPORTANCE().Value());
            else
                m_inquiry->IMPORTANCE().SetValue(data::nullVariant());
            if (!m_header.line.isEmpty()) {
                const auto answer = m_services.prompter->message(
                    prompt::Kind::Confirmation, QStringLiteral("Confirm"),
                    QStringLiteral("Do you wish to remove this inquiry from line %1?").arg(m_header.line), prompt::Buttons::YesNoCancel);
                // No and Cancel both keep the line and go on with the referral. Clearing the
                // header is enough, since saveRoutine copies it into the record.
                if (answer == prompt::Answer::Yes)
                    m_header.line.clear();
            }
            const size_t logsBefore = m_timeLogs->size();
            const std::function<void()> contractBefore = contractSavePoint(m_contract);
            CreateTimeLog();
            if (m_modalResult != mrKeepOpen) {
                // Takes over the record's priority; otherwise copyHeader would write the header's
                // older choice over one made in the dialog.
                m_header.priorityId = m_inquiry->PRIORITY_ID().AsInteger();
                recordContactActivity(false);
                if (m_header.priorityId != priorityBefore) {
                    QString text;
                    for (auto &p : m_priorities)
                        if (p.id == m_header.priorityId)
                            text = p.text;
                    timeline(2, text, when);
                }
                // The owner is read after the dialog, so the event names the new one.
                timeline(4, QStringLiteral("[Referred to %1]").arg(m_inquiry->NOPER().AsString()), now());
                if (!saveRoutine()) {
                    before.restore();
                    m_appliedPriorityId = appliedBefore;
                    m_timeLogs->resize(qMin(m_timeLogs->size(), logsBefore));
                    restore(contractBefore);
                }
            } else {
                // The time entry was cancelled: the referral is undone in memory and the window
                // stays open.
                before.restore();
                m_appliedPriorityId = appliedBefore;
            }
        }
    }
    m_services.mainData->AddRecentInquiry(m_inquiry->INQUIRY_ID().AsInteger());
    return m_modalResult;
}

// Closes the inquiry. The finish dialog may change the status, and after the time entry the record
// is marked finished, taken over from a department if one owns it, and saved. A cancelled dialog
// or time entry leaves the window open.
int TInquiryRecordModel::Finish()
{
    if (m_readOnly || !m_enables.finish)
        return m_modalResult;
    if (!confirmSuspendedEmail())
        return m_modalResult = mrNone;
    SaveCommand command(*this);
    const RecordSnapshot before(m_inquiry);
    const QDateTime when = now();
    const int priorityBefore = m_inquiry->PRIORITY_ID().AsInteger();
    QString priorityText;
    for (auto &p : m_priorities)
        if (p.id == m_inquiry->PRIORITY_ID().AsInteger())
            priorityText = p.text;
    if (!ValidateInquiry()) {
        m_modalResult = mrNone;
    } else {
        m_inquiry->STATUS().SetAsString(m_header.status);
        QString status = m_header.status;
        if (!m_services.dialogs.finish || !m_services.dialogs.finish(m_inquiry, status)) {
            m_modalResult = mrKeepOpen;
        } else {
            const size_t logsBefore = m_timeLogs->size();
            const std::function<void()> contractBefore = contractSavePoint(m_contract);
            CreateTimeLog();
            if (m_modalResult != mrKeepOpen) {
                // The header takes the dialog's status, because saveRoutine writes the header's
                // value into the record.
                m_header.status = status;
                m_inquiry->FINISHED().SetAsBoolean(true);
                m_inquiry->LDATE().SetAsDateTime(toTDateTime(now()));
                m_inquiry->LOPER().SetAsString(operId());
                if (ownedByDepartment())
                    m_inquiry->NOPER().SetAsString(operId());
                // Read before the state is overwritten. An inquiry in N goes through X, which
                // saveRoutine counts against an incident contract and turns into F; the others
                // become F directly.
                const bool wasNew = m_inquiry->STATE().AsString() == QLatin1String("N");
                m_inquiry->STATE().SetAsString(wasNew ? QStringLiteral("X") : QStringLiteral("F"));
                m_inquiry->LINE().SetValue(data::nullVariant());
                // Emptied in the header too, or copyHeader would put the line back.
                m_header.line.clear();
                recordContactActivity(true);
                // Cleared after the activity was recorded: the call above reads this id and may
                // store a new one.
                m_inquiry->ConPidSid().SetValue(data::nullVariant());
                if (m_header.priorityId != priorityBefore)
                    timeline(2, priorityText, when);
                timeline(3, QStringLiteral("[Finished by %1]").arg(operId()), now());
                if (saveRoutine()) {
                    // Counted after the commit, so a failed save does not raise the number.
                    m_services.mainData->IncFinishedCount(operId());
                    // An inquiry started and finished in one go has its own script.
                    if (m_workflowChecked && m_services.dialogs.workflow)
                        m_services.dialogs.workflow(wasNew ? WorkflowScript::OneCall : WorkflowScript::Finish, m_inquiry);
                } else {
                    // Takes back the finished mark, the state, the owner and the line along with
                    // the rest of the record.
                    before.restore();
                    m_timeLogs->resize(qMin(m_timeLogs->size(), logsBefore));
                    restore(contractBefore);
                }
            }
        }
    }
    m_services.mainData->AddRecentInquiry(m_inquiry->INQUIRY_ID().AsInteger());
    return m_modalResult;
}

// Drops the contact writes buffered since LoadInquiry. The database needs no undoing, since the
// save commands end their own transactions.
void TInquiryRecordModel::Cancel()
{
    m_modalResult = mrCancel;
    if (m_inquiry)
        m_services.links->AbortContactTransaction(m_contactId);
}

} // namespace kv::inquiry
