/*
 * Holds the rules for creating, opening, locking and contract-checking inquiries, and reaches
 * windows, dialogs, settings and the contact manager through the services given to the
 * constructor. A new inquiry is filled in memory by NewInquiry() and gets its row only when
 * OpenInquiry() saves it. OpenInquiry() puts all its questions first, then takes the lock, saves,
 * publishes the status and runs the window, and on Cancel it takes back what it wrote. STATE
 * steers that undo: "N" leads to a delete, "R" to a restored finished inquiry. The last search
 * field is shared by the whole process, not held per object.
 */
#include "frameworkevents.h"

#include "contractoverride.h"
#include "prompterdialogs.h"

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <contract/linkerrors.h>
#include <contract/linkinterfaces.h>
#include <foundation/booltext.h>
#include <framework/adorootdm.h>
#include <framework/framework.h>
#include <ini/inifile.h>
#include <prompter/prompter.h>

#include <QLocale>

namespace kv::inquiry {

using data::As;
using data::IINQUIRY;
using data::IUSERS;
using data::toTDateTime;

namespace {

const QString crlf = QStringLiteral("\r\n");

QString lastSearchField; // survives from one new-inquiry window to the next

QString warningCaption() { return QStringLiteral("Warning"); }

// The USERS_ID holding the lock; 0 (unlocked) for a null or unassigned USERLOCKED.
int lockHolder(IINQUIRY &inquiry)
{
    return inquiry.USERLOCKED().IsNull() || inquiry.USERLOCKED().IsUnassigned() ? 0 : inquiry.USERLOCKED().AsInteger();
}

// Copies every column `from` changed and did not save onto `to`.
void carryChanges(IINQUIRY &from, IINQUIRY &to)
{
    // IMetaData gives access to columns by index and name. If either object lacks it nothing is
    // copied, and a source that is also the target has nothing to carry.
    auto *source = dynamic_cast<data::IMetaData *>(&from);
    auto *target = dynamic_cast<data::IMetaData *>(&to);
    if (!source || !target || source == target)
        return;
    for (int i = 0; i < source->FieldCount(); ++i) {
        const data::TPDField &field = source->FieldByIndex(i);
        if (!field.Modified())
            continue;
        // Columns are paired by name, not by position, and one the target does not have is
        // skipped.
        const int index = target->IndexOfField(source->FieldName(i));
        if (index >= 0)
            target->FieldByIndex(index).SetValue(field.Value());
    }
}

} // namespace

// Shows the wait cursor for a scope. restore() can end it early, before a dialog appears, and the
// destructor covers the other ways out, exceptions included.
class TdmFrameworkEvents::Hourglass {
public:
    explicit Hourglass(const std::function<void(bool)> &show) : m_show(show)
    {
        if (m_show)
            m_show(true);
    }
    ~Hourglass() { restore(); }
    void restore()
    {
        // The flag lets restore() run twice: after an early call the destructor does not switch
        // the cursor off again.
        if (m_show && !m_restored)
            m_show(false);
        m_restored = true;
    }

private:
    // A reference, not a copy, so the function has to outlive this object. The uses below pass
    // m_services.hourglass, which lives as long as the rules object.
    const std::function<void(bool)> &m_show;
    bool m_restored = false;
};

// Splits the number at its last four digits: 123456 gives 12 and 3456, so "12-3456"; 70005 gives
// "7-0005" and 42 gives "0-0042".
QString FormatInquiryNumber(int n)
{
    const int high = n / 10000;
    const int low = n % 10000;
    // Padding works on the absolute value and the sign is added afterwards, so a minus never takes
    // the place of one of the four digits.
    QString digits = QString::number(qAbs(low)).rightJustified(4, QLatin1Char('0'));
    if (low < 0)
        digits.prepend(QLatin1Char('-'));
    return QString::number(high) + QLatin1Char('-') + digits;
}

TdmFrameworkEvents::TdmFrameworkEvents(FrameworkEventsServices services) : m_services(std::move(services))
{
    // Both are dereferenced throughout without a further test, so a missing one has to be refused
    // here.
    if (!m_services.mainData || !m_services.prompter)
        throw EFrameworkAssertion(QStringLiteral("The inquiry rules need the main data module and a prompter."));
    if (!m_services.lookups)
        m_services.lookups = std::make_shared<LookupCache>();
    // Dialogs passed in are borrowed and must outlive this object; the fallback is owned by
    // m_ownDialogs. m_dialogs points at one or the other and is never null after construction.
    if (m_services.dialogs) {
        m_dialogs = m_services.dialogs;
    } else {
        m_ownDialogs = std::make_unique<PrompterInquiryDialogs>(*m_services.prompter);
        m_dialogs = m_ownDialogs.get();
    }
}

TdmFrameworkEvents::~TdmFrameworkEvents() = default;

QString TdmFrameworkEvents::LastSearchField() { return lastSearchField; }

QDateTime TdmFrameworkEvents::now() const
{
    // Lock, contract and date rules take the time from here, so a supplied clock moves all of them
    // together.
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTime();
}

QString TdmFrameworkEvents::operId() const { return m_services.mainData->User().operId(); }
int TdmFrameworkEvents::usersId() const { return m_services.mainData->User().usersId(); }

bool TdmFrameworkEvents::isSupervisor() const
{
    const auto &user = m_services.mainData->User().user();
    // With no user loaded the answer is false, which leads to the stricter contract path.
    return user && user->SUPERVISOR().AsBoolean();
}

QString TdmFrameworkEvents::setting(const QString &group, const QString &name, const QString &defaultValue)
{
    return m_services.mainData->Settings().GetSettingDef(group, name, defaultValue);
}

QString TdmFrameworkEvents::DrawInquiryNumber()
{
    auto inquiries = data::GetObjectType(QStringLiteral("Inquiry"));
    // Draws until a number is found that no inquiry carries yet. If "12-3456" is already in the
    // table, that number is passed over and the next one is drawn.
    for (;;) {
        const QString drawn = m_services.mainData->GetAtomicNumber(QStringLiteral("inquiry"), QStringLiteral("inqno"), false);
        bool ok = false;
        int n = drawn.trimmed().toInt(&ok);
        if (!ok)
            n = -1;
        // Zero raises instead of being formatted as "0-0000".
        if (n == 0)
            throw EFrameworkAssertion(QStringLiteral("InqNo is zero"));
        const QString number = FormatInquiryNumber(n);
        if (inquiries->CountWithParams(QStringLiteral("INQNO = :InqNo"), {{QStringLiteral(":InqNo"), number}}) == 0)
            return number;
    }
}

// Builds the inquiry in memory and saves nothing; null means the contract check was refused. The
// caller passes the result to OpenInquiry(), which inserts the row.
std::shared_ptr<IINQUIRY> TdmFrameworkEvents::NewInquiry(const QString &contactId, const QString &altContactId)
{
    Hourglass busy(m_services.hourglass);
    // Comes before DrawInquiryNumber(), so a refused contract uses up no inquiry number.
    if (!CheckContract(contactId, altContactId, true))
        return nullptr;
    auto inquiry = As<IINQUIRY>(data::NewObject(QStringLiteral("Inquiry")));
    const QString number = DrawInquiryNumber();
    // "N" is what openInquiry() looks for after a Cancel: an inquiry still in this state is
    // deleted, not unlocked.
    inquiry->STATE().SetAsString(QStringLiteral("N"));
    // A key that is not above zero tells openInquiry() that there is no row to lock and that the
    // save is an insert.
    inquiry->INQUIRY_ID().SetAsInteger(-1);
    inquiry->INQNO().SetAsString(number);
    inquiry->ConID().SetAsString(contactId);
    inquiry->CONALTID().SetAsString(altContactId);
    inquiry->SOPER().SetAsString(operId());
    inquiry->NOPER().SetAsString(operId());
    inquiry->SDATE().SetAsDateTime(toTDateTime(now()));
    // A placeholder until the first save, where openInquiry() puts the operator's id here together
    // with USERLOCKED.
    inquiry->OPENID().SetAsString(QStringLiteral("PENDING"));
    // The list is read by position, so it needs one entry for each name asked for, in the same
    // order: 0 is STATUS, 1 is DESCR, 2 is LINE. STATUS is written even when its default is empty,
    // the other two are not.
    const QStringList defaults = GetDefaultListValues(QStringLiteral("INQUIRY"),
                                                     {QStringLiteral("STATUS"), QStringLiteral("DESCR"), QStringLiteral("LINE")});
    inquiry->STATUS().SetAsString(defaults.at(0));
    if (!defaults.at(1).isEmpty())
        inquiry->DESCR().SetAsString(defaults.at(1));
    if (!defaults.at(2).isEmpty())
        inquiry->LINE().SetAsString(defaults.at(2));
    if (m_services.defaultsLogic) {
        // Both the factory and the object it returns are optional. Without them PRIORITY_ID and
        // BILLABLE stay as the new object has them, and a missing priority leaves PRIORITY_ID
        // alone too.
        if (std::unique_ptr<IDefaultsLogic> logic = m_services.defaultsLogic()) {
            logic->SetContactId(contactId);
            logic->SetAltContactId(altContactId);
            if (const std::optional<int> priority = logic->GetDefaultPriority())
                inquiry->PRIORITY_ID().SetAsInteger(*priority);
            inquiry->BILLABLE().SetAsBoolean(logic->GetDefaultBillable());
        }
    }
    bool ok = false;
    const int category = setting(QStringLiteral("Options"), QStringLiteral("DefaultCategory"), QStringLiteral("0")).toInt(&ok);
    // A category of 0 or text that is not a number means no default. The product is set only along
    // with a category, so a DefaultProduct on its own has no effect.
    if (ok && category > 0) {
        inquiry->CATEGORY_ID().SetAsInteger(category);
        inquiry->PROD_ID().SetAsInteger(setting(QStringLiteral("Options"), QStringLiteral("DefaultProduct"), QStringLiteral("0")).toInt());
    }
    // The interface is asked for but its result is not used: a link that lacks it stops the
    // creation before a contact field is read.
    if (!m_services.links || !cmlinks::queryInterface<cmlinks::IOrvContactManager>(m_services.links->CMLink()))
        throw EFrameworkAssertion(QStringLiteral("The contact-manager link does not support IOrvContactManager"));
    using Column = data::TPDField &(IINQUIRY::*)();
    // Each row pairs the setting that names a contact field with the inquiry column that receives
    // it. Both loops below walk this table, so a further field needs just one more row here.
    const std::pair<const char *, Column> mappings[] = {
        {"MAP_ConName", &IINQUIRY::CONNAME},     {"MAP_ConCompany", &IINQUIRY::CONCOM},   {"MAP_conAddr1", &IINQUIRY::CONADDR1},
        {"MAP_conAddr2", &IINQUIRY::CONADDR2},   {"MAP_conCity", &IINQUIRY::CONCITY},     {"MAP_conState", &IINQUIRY::CONSTATE},
        {"MAP_conZip", &IINQUIRY::CONZIP},       {"MAP_conCountry", &IINQUIRY::CONCOUNTRY}, {"MAP_conEmail", &IINQUIRY::CONEMAIL},
        {"MAP_conPhone", &IINQUIRY::CONPHONE},   {"MAP_conFax", &IINQUIRY::CONFAX},       {"MAP_conUsrFld1", &IINQUIRY::CONUSRFLD1},
        {"MAP_conUsrFld2", &IINQUIRY::CONUSRFLD2},
    };
    // The contact's thirteen fields in one read where the link can give them so.
    QStringList fieldNames;
    // Builds the names in table order; the values are matched back to their columns by that
    // position.
    for (const auto &[mapping, column] : mappings)
        fieldNames << m_services.links->GetSetting(QLatin1String(mapping));
    const QStringList values = m_services.links->GetMappedFields(contactId, altContactId, fieldNames);
    int n = 0;
    for (const auto &[mapping, column] : mappings) {
        // value() gives an empty string past the end of the list, so a result that is too short
        // clears the remaining columns instead of reading out of range.
        const QString value = values.value(n++);
        data::TPDField &field = ((*inquiry).*column)();
        if (value.isEmpty())
            field.Clear();
        else
            field.SetAsString(value);
    }
    return inquiry;
}

// Uses the link without a test, so the caller must have checked it first, as openInquiry() does.
bool TdmFrameworkEvents::contactFound(const std::shared_ptr<IINQUIRY> &inquiry)
{
    const QString conId = inquiry->ConID().AsString();
    const QString altId = inquiry->CONALTID().AsString();
    try {
        // Name and company tell whether the contact exists; the notes the
        // inquiry window shows come in the same read (kept in the contact's
        // transaction for the window).
        const QStringList values = m_services.links->ReadContactFields(
            conId, altId,
            {m_services.links->GetSetting(QStringLiteral("MAP_ConName")), m_services.links->GetSetting(QStringLiteral("MAP_ConCompany")),
             m_services.links->GetContactMapping(QStringLiteral("MAP_conNotepad"))});
        // One of the two is enough: a contact with a company but no name still counts as found.
        // With both empty the result is the same as after a failed read.
        if (!values.value(0).isEmpty() || !values.value(1).isEmpty())
            return true;
    } catch (const std::exception &) {
        // A failed read counts as a contact that was not found.
    }
    return false;
}

int TdmFrameworkEvents::OpenInquiryTask(std::shared_ptr<IINQUIRY> &inquiry, int taskId, const InquiryLinks &links, bool isNew)
{
    // Stored before the call, because OpenInquiry() returns only after the modal window has
    // closed.
    m_pendingTaskId = taskId;
    return OpenInquiry(inquiry, links, isNew);
}

// Returns 1 when the window closed with anything but Cancel, and 0 when the opening was refused or
// cancelled. The pointer is passed by reference because locking replaces it: afterwards the caller
// holds the freshly locked row, not the object it passed in.
int TdmFrameworkEvents::OpenInquiry(std::shared_ptr<IINQUIRY> &inquiry, const InquiryLinks &links, bool isNew)
{
    if (!inquiry)
        throw EFrameworkAssertion(QStringLiteral("OpenInquiry: the inquiry is unassigned"));
    if (!m_services.inquiryWindow)
        throw EFrameworkAssertion(QStringLiteral("OpenInquiry: no inquiry window"));
    std::unique_ptr<IInquiryWindow> window = m_services.inquiryWindow();
    // A borrowed pointer to the window that the local unique_ptr owns. clearCurrent is declared
    // after the window and so is destroyed before it, which means m_currentWindow never points at
    // a destroyed window, even when an exception leaves this method.
    m_currentWindow = window.get();
    struct ClearCurrent {
        IInquiryWindow *&current;
        ~ClearCurrent() { current = nullptr; }
    } clearCurrent{m_currentWindow};
    return openInquiry(inquiry, links, isNew);
}

// Carries out the opening for OpenInquiry(), which must have set m_currentWindow. Steps 1 to 6 may
// ask and refuse but take no lock, so they can simply return 0. From the lock onwards a cancelled
// editing session has to be undone.
int TdmFrameworkEvents::openInquiry(std::shared_ptr<IINQUIRY> &inquiry, const InquiryLinks &links, bool isNew)
{
    IInquiryWindow &window = *m_currentWindow;
    bool readOnly = false;
    // This and savedOwner receive the values a re-open overwrites, for the undo in step 13.
    // Without a re-open they are not used.
    QDateTime savedLDate = now();
    QString savedOwner;
    const auto &user = m_services.mainData->User().user();
    if (!m_services.links)
        throw EFrameworkAssertion(QStringLiteral("OpenInquiry: no contact-manager link"));

    // 1. The contact database of the inquiry.
    if (auto *databases = cmlinks::queryInterface<cmlinks::IOrvContactManagerDatabase>(m_services.links->CMLink()))
        cmlinks::valueOrRaise(databases->SelectDatabase(inquiry->DATADIR().AsString()));

    // 2. Access to the owner's queue.
    const QString owner = inquiry->NOPER().AsString();
    // Supervisors and users with SEC_VIEW_ALL skip the queue test. An inquiry without an owner
    // belongs to no queue and is open to everyone.
    const bool viewAll = user && (user->SUPERVISOR().AsBoolean() || user->SEC_VIEW_ALL().AsBoolean());
    if (!viewAll && !owner.isEmpty() && !IsInUserQueue(owner)) {
        m_services.prompter->error(QStringLiteral("Error"),
                                   QStringLiteral("You do not have sufficent access rights to open this\r\ninquiry which is "
                                                  "currently assigned to ")
                                       + owner);
        return 0;
    }

    // 3. Held by someone else.
    const int holder = lockHolder(*inquiry);
    // A lock held under the user's own id does not stop him, and LockInquiry() accepts it too, so
    // he can get back into an inquiry that is still locked in his name. A holder of -1 is reported
    // as the escalation system.
    if (holder != 0 && holder != usersId()) {
        const QString who = holder == -1 ? QStringLiteral("The escalation system ")
                                         : QStringLiteral("User ") + inquiry->OPENID().AsString();
        ConfirmOpenRequest request;
        request.info = QStringLiteral("%1 has the Inquiry open.  Would you like to open it as read only?").arg(who);
        request.company = inquiry->CONCOM().AsString();
        request.contact = inquiry->CONNAME().AsString();
        request.editCaption = QStringLiteral("&Open for Editing");
        // Editing is not on offer while someone else holds the lock, so any answer other than read
        // only ends the opening.
        request.editEnabled = false;
        if (m_dialogs->ConfirmOpen(request) != ConfirmOpenAnswer::OpenReadOnly)
            return 0;
        readOnly = true;
    }

    // 4. Closed.
    if (inquiry->FINISHED().AsBoolean() && !readOnly) {
        ConfirmOpenRequest request;
        request.info = QStringLiteral("This inquiry is currently closed.") + crlf + QStringLiteral("What would you like to do?");
        request.company = inquiry->CONCOM().AsString();
        request.contact = inquiry->CONNAME().AsString();
        request.editCaption = QStringLiteral("Re-Open for Editing");
        // Choosing to edit changes nothing in the inquiry yet. The re-open itself waits for step
        // 8, when the lock is held, so a refusal in between leaves the inquiry finished. An
        // inquiry already opened read only in step 3 is not asked about again.
        switch (m_dialogs->ConfirmOpen(request)) {
        case ConfirmOpenAnswer::Cancel:
            return 0;
        case ConfirmOpenAnswer::OpenForEditing:
            readOnly = false;
            break;
        case ConfirmOpenAnswer::OpenReadOnly:
            readOnly = true;
            break;
        }
    }

    // 5. The contact.
    const QString conId = inquiry->ConID().AsString();
    // Has to come before contactFound(), whose read is kept in this contact's transaction for the
    // window.
    m_services.links->StartContactTransaction(conId, inquiry->CONALTID().AsString());
    m_services.links->IgnoreContact(QString());
    bool checkContract = true;
    if (contactFound(inquiry)) {
        // NewInquiry() has already put the contract question for this contact; a second check
        // would ask it again.
        if (isNew)
            checkContract = false;
    } else {
        m_services.links->IgnoreContact(conId);
        const QString missing = QStringLiteral(
            "The contact record assigned to this inquiry could not be found in associated\r\ncontact manager used with "
            "Kelvaro.  Perhaps the contact record has been \r\ndeleted or the field linking this inquiry to the contact "
            "record has become corrupted.\r\n\r\n");
        // A finished inquiry without its contact can be viewed but not re-opened. The warning is
        // left out when the operator had already settled for read only, since nothing changes for
        // him.
        if (inquiry->FINISHED().AsBoolean()) {
            if (!readOnly)
                m_services.prompter->warning(warningCaption(),
                                             missing + QStringLiteral("The requested inquiry is being opened as read only."));
            readOnly = true;
        } else {
            m_services.prompter->warning(
                warningCaption(),
                missing
                    + QStringLiteral("You may open this inquiry for editing but no changes will be made to the contact\r\n"
                                     "manager record, including contract tracking information (if this feature is active).\r\n"
                                     "Only information made to inquiry record fields will be saved."));
        }
        // With no contact record there is no contract to look up.
        checkContract = false;
    }

    // 6. The contract.
    if (checkContract && !CheckContract(conId, inquiry->CONALTID().AsString(), false))
        return 0;

    Hourglass busy(m_services.hourglass);
    // A read-only window is given no links: the default-constructed value holds none, so the code
    // below adds nothing.
    InquiryLinks shownLinks = readOnly ? InquiryLinks() : links;

    if (!readOnly) {
        // 9 (first half). An inquiry that exists is locked before anything is
        // written: two workstations that passed the checks together cannot both
        // go on, and the loser writes nothing. The one conditional UPDATE that
        // takes the lock also sets OPENID and hands back the locked row.
        const bool existing = inquiry->INQUIRY_ID().AsInteger() > 0;
        // Decides between locking and inserting: a positive key has a row to lock, while the -1
        // from NewInquiry() has none.
        if (existing) {
            std::shared_ptr<IINQUIRY> locked;
            try {
                locked = LockInquiry(inquiry->INQUIRY_ID().AsInteger());
            } catch (const EInquiryLocked &e) {
                // The wait cursor goes before the message box opens; the destructor alone would
                // remove it only after the box was closed.
                busy.restore();
                m_services.prompter->error(QStringLiteral("Error"), e.message());
                return 0;
            } catch (const EInquiryMissing &e) {
                busy.restore();
                m_services.prompter->error(QStringLiteral("Error"), e.message());
                return 0;
            }
            // What the caller changed in its copy and did not save yet goes
            // onto the locked row, to be saved with it below.
            carryChanges(*inquiry, *locked);
            // From here on all work is on the locked row. The replacement comes after
            // carryChanges(), which still needs the caller's object as its source.
            inquiry = locked;
        }
        // 8. Re-open.
        if (inquiry->FINISHED().AsBoolean()) {
            inquiry->FINISHED().SetAsBoolean(false);
            inquiry->STATE().SetAsString(QStringLiteral("R"));
            // The old LDATE and, two lines on, the old owner are read before they are overwritten;
            // in the other order the undo would restore the new values.
            savedLDate = data::fromTDateTime(inquiry->LDATE().AsDateTime());
            inquiry->LDATE().SetAsDateTime(toTDateTime(now()));
            savedOwner = inquiry->NOPER().AsString();
            inquiry->NOPER().SetAsString(operId());
        }
        // 9. Save: a new inquiry gets its key here, inserted already locked
        // (OPENID and USERLOCKED in the same INSERT); an existing one writes
        // only what changed since the lock read it (a re-open), else nothing.
        if (!existing) {
            // These two go in before SaveObject(), so the new row is never in the table without
            // its lock.
            inquiry->OPENID().SetAsString(operId());
            inquiry->USERLOCKED().SetAsInteger(usersId());
        }
        data::SaveObject(QStringLiteral("INQUIRY"), inquiry);
        // SDATE and SOPER of a re-opened inquiry are set after the save and so exist only in this
        // object until it is saved again. The undo after a Cancel works on a reloaded row and has
        // no need to put them back.
        if (inquiry->STATE().AsString() == QLatin1String("R")) {
            inquiry->SDATE().SetAsDateTime(toTDateTime(now()));
            inquiry->SOPER().SetAsString(operId());
        }
    }

    // 10. Publish the open inquiry; 15. reset it whatever happens next.
    writeStatus(inquiry->INQNO().AsString(), readOnly, QString::number(inquiry->INQUIRY_ID().AsInteger()),
                inquiry->ConID().AsString());
    // Declared after the status is written, so its destructor blanks the entries on each later
    // return and on an exception from the window.
    struct ResetStatus {
        TdmFrameworkEvents &self;
        ~ResetStatus() { self.writeStatus(QString(), false, QString(), QString()); }
    } resetStatus{*this};

    // 11. The window.
    window.SetReadOnly(readOnly);
    window.LoadInquiry(inquiry);
    // The links arrive as one link or as a list. Null entries are skipped in both forms, and a
    // value that is neither adds nothing.
    if (const auto *one = std::get_if<std::shared_ptr<data::ILINKS>>(&shownLinks)) {
        if (*one)
            window.AddLink(*one);
    } else if (const auto *list = std::get_if<std::vector<std::shared_ptr<data::ILINKS>>>(&shownLinks)) {
        for (const auto &link : *list)
            if (link)
                window.AddLink(link);
    }
    // The window is modal, so the wait cursor must end here or it would stay for the whole editing
    // session.
    busy.restore();
    // Anything but Cancel gives 1, and in that case this method does not release the lock. The
    // undo below runs for Cancel alone.
    const ModalResult result = window.ShowModal();

    // 12.
    if (result != ModalResult::Cancel)
        return 1;
    // A read-only opening took no lock and saved nothing, so there is nothing to undo.
    if (readOnly)
        return 0;
    // 13. Undo the lock and a re-open.
    if (inquiry->STATE().AsString() != QLatin1String("N")) {
        // The undo starts from a fresh copy of the row. Saving the window's object instead would
        // also write the edits the operator has just cancelled.
        auto reloaded = std::dynamic_pointer_cast<IINQUIRY>(
            data::LoadObject(QStringLiteral("Inquiry"), inquiry->INQUIRY_ID().AsInteger()));
        // If the row has gone in the meantime there is no lock left to clear.
        if (reloaded) {
            reloaded->OPENID().Clear();
            reloaded->USERLOCKED().Clear();
            // Reverses step 8. A finished inquiry of owner A with LDATE 3 May, re-opened by B on 9
            // May, was saved as state "R", owner B, 9 May; after the Cancel it is "F" again, with
            // owner A, 3 May and FINISHED set.
            if (inquiry->STATE().AsString() == QLatin1String("R")) {
                reloaded->STATE().SetAsString(QStringLiteral("F"));
                reloaded->LDATE().SetAsDateTime(toTDateTime(savedLDate));
                reloaded->NOPER().SetAsString(savedOwner);
                reloaded->FINISHED().SetAsBoolean(true);
            }
            data::SaveObject(QStringLiteral("INQUIRY"), reloaded);
        }
        return 0;
    }
    // 14. A new inquiry whose first window was cancelled.
    data::DeleteObject(QStringLiteral("INQUIRY"), inquiry);
    // The row inserted in step 9 is deleted, so the object gets back the key of an unsaved
    // inquiry. Opened again, it would be inserted anew and not looked up under a key that no
    // longer exists.
    inquiry->INQUIRY_ID().SetAsInteger(-1);
    return 0;
}

// Folder and file name are joined as they stand, so LocalDataFolder() has to end with a separator.
// Empty texts with readOnly false are the reset state written when the inquiry closes.
void TdmFrameworkEvents::writeStatus(const QString &inqNo, bool readOnly, const QString &inquiryId, const QString &contactId)
{
    // The status file only informs other programs on this machine; a failed
    // write must not stop the inquiry. Its four keys change together, in one
    // read-change-write of the file, and a file that already says the same
    // is left as it is: one write per change of state.
    ini::IniFile state(m_services.mainData->LocalDataFolder() + QStringLiteral("QNKV4.INI"));
    (void)state.writeStrings(QStringLiteral("SYSTEM"), {{QStringLiteral("INQUIRY"), inqNo},
                                                        {QStringLiteral("INQREADONLY"), readOnly ? QStringLiteral("1") : QStringLiteral("0")},
                                                        {QStringLiteral("INQUIRY_ID"), inquiryId},
                                                        {QStringLiteral("CONTACT_ID"), contactId}});
}

// Returns the locked row and never null: a refusal leaves as EInquiryLocked, a vanished row as
// EInquiryMissing, and openInquiry() turns both into an error message.
std::shared_ptr<IINQUIRY> TdmFrameworkEvents::LockInquiry(int inquiryId)
{
    auto load = [inquiryId] {
        return std::dynamic_pointer_cast<IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), inquiryId));
    };
    // One conditional UPDATE takes the lock when it is free or already ours,
    // sets OPENID and, through the inquiry's table module, hands back the
    // locked row: one statement where a lock, a save and a reload were.
    std::shared_ptr<IINQUIRY> locked;
    // The single statement needs the table module behind the object type. Where the cast fails,
    // the lock is taken through the main data module and the row is loaded in a second step.
    if (auto dm = std::dynamic_pointer_cast<data::TAdoRootDM>(data::GetObjectType(QStringLiteral("Inquiry")))) {
        const auto statement = m_services.mainData->Locks().lockStatement(inquiryId, maindata::InquiryLocks::ReturnRow::Yes);
        const data::IInterfaceList rows = dm->SelectStatement(statement.sql, statement.params);
        // No row back means the update matched nothing; whether the inquiry is held or gone is
        // settled further down.
        if (!rows.empty())
            locked = std::dynamic_pointer_cast<IINQUIRY>(rows.front());
    } else if (m_services.mainData->LockInquiry(inquiryId)) {
        locked = load();
    }
    if (locked)
        return locked;
    // Refused (or gone): one read tells which, and who holds it.
    auto current = load();
    if (!current)
        throw EInquiryMissing(QStringLiteral("This inquiry no longer exists; it may have been deleted by another user."));
    throw EInquiryLocked(QStringLiteral("User %1 has this inquiry locked.").arg(current->OPENID().AsString()));
}

void TdmFrameworkEvents::UnlockInquiry(const std::shared_ptr<IINQUIRY> &inquiry)
{
    // A null inquiry raises here, before its key is read.
    if (!inquiry)
        throw EFrameworkAssertion(QStringLiteral("UnlockInquiry: the inquiry is unassigned"));
    // Only the holder's own lock goes: another workstation's stays in place.
    m_services.mainData->UnlockInquiry(inquiry->INQUIRY_ID().AsInteger());
}

// A queue is open to the user when it bears his own id, his department's id or the id of a
// colleague in that department. If U1 and U2 belong to department D1, U1 may open the queues U1,
// D1 and U2. Case is ignored in all three comparisons.
bool TdmFrameworkEvents::IsInUserQueue(const QString &queueId)
{
    // The commonest case comes first and needs no database access.
    if (queueId.compare(operId(), Qt::CaseInsensitive) == 0)
        return true;
    const auto &user = m_services.mainData->User().user();
    // Both states are tested before AsInteger() is called below; a user without a department has
    // no queue but his own.
    if (!user || user->DEPTS_ID().IsNull() || user->DEPTS_ID().IsUnassigned())
        return false;
    const db::Params dept{{QStringLiteral(":DeptsId"), user->DEPTS_ID().AsInteger()}};
    auto depts = data::GetObjectType(QStringLiteral("DEPTS"))->SelectWithParams(QStringLiteral("DEPTS_ID = :DeptsId"), dept,
                                                                               QStringLiteral("DEPTS_ID"), 1);
    // If the department row is missing the answer is false straight away, without a look at its
    // users.
    if (depts.empty())
        return false;
    if (queueId.compare(As<data::IDEPTS>(depts.front())->DEPTID().AsString(), Qt::CaseInsensitive) == 0)
        return true;
    // The department's users are compared here, not in the SQL condition, so that case is ignored
    // whatever the database's own comparison does.
    for (const auto &row : data::GetObjectType(QStringLiteral("USERS"))
                               ->SelectWithParams(QStringLiteral("DEPTS_ID = :DeptsId"), dept, QStringLiteral("USERS_ID"))) {
        if (queueId.compare(As<IUSERS>(row)->OPERID().AsString(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TdmFrameworkEvents::overrideContract(const QString &caption, const QString &question)
{
    // isSupervisor() settles what the dialog demands: a supervisor only answers the question,
    // another operator needs a supervisor's credentials.
    TContractOverride dialog(*m_services.mainData->Connection(), *m_services.prompter, isSupervisor(), caption, question);
    return m_dialogs->ContractOverride(dialog);
}

// True means the work may go on. The tests run from the cheapest to those that ask the operator:
// settings, then the contract's kind, its expiry, and last an override or a confirmation. creating
// changes only the wording of the final question.
bool TdmFrameworkEvents::CheckContract(const QString &contactId, const QString &altContactId, bool creating)
{
    // Both settings have to be on, and each counts as off when it is missing, so without them no
    // contract is looked up and no link is needed.
    if (!StrToBoolDef(setting(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking"), QStringLiteral("False")), false)
        || !StrToBoolDef(setting(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking"), QStringLiteral("False")),
                         false))
        return true;
    if (!m_services.links)
        throw EFrameworkAssertion(QStringLiteral("CheckContract: no contact-manager link"));
    const cmlinks::ContractRef contract = m_services.links->GetContract(contactId, altContactId, true);
    if (contract) {
        // A contract of this kind passes without an expiry test or a warning.
        if (cmlinks::supports<cmlinks::INullContract>(contract))
            return true;
        // With the lockout switched off the method returns before ShowContractWarnings(), so the
        // warnings are skipped along with the block. A missing setting counts as on.
        if (!StrToBoolDef(setting(QStringLiteral("CONTRACKING"), QStringLiteral("LockOutOnExpire"), QStringLiteral("True")), true))
            return true;
        // The end date itself already counts as expired: a contract ending on 10 May is good up to
        // and including 9 May. Only the dates are compared, so the time of day plays no part.
        bool expired = now().date() >= contract->GetEndDate().date();
        if (!expired) {
            // A counted contract can also run out before its date: a balance of 1 is still enough,
            // 0 or less is not.
            if (auto counted = cmlinks::supports<cmlinks::ICountedContract>(contract))
                expired = counted->GetBalance() < 1;
        }
        // Shown before the override question, so the operator has seen the details when he has to
        // decide.
        ShowContractWarnings(contract);
        // The empty texts select the default caption and question of TContractOverride.
        if (expired)
            return overrideContract(QString(), QString());
        return true;
    }
    // With no contract at all, an operator who is not a supervisor needs credentials, while a
    // supervisor gets a plain confirmation below.
    if (!isSupervisor())
        return overrideContract(QStringLiteral("Invalid Contract"), QStringLiteral("This contact does not have a valid contract."));
    return m_services.prompter->confirm(QStringLiteral("Confirm"),
                                        QStringLiteral("This contact does not have a valid contract.") + crlf
                                            + (creating ? QStringLiteral("Do you want to create an inquiry?")
                                                        : QStringLiteral("Do you want to open this inquiry?")));
}

// Only informs and decides nothing. The date and the balance are looked at separately, so one
// contract can bring up more than one warning.
void TdmFrameworkEvents::ShowContractWarnings(const cmlinks::ContractRef &contract)
{
    if (!contract)
        throw EFrameworkAssertion(QStringLiteral("Contract is unassigned"));
    auto number = [this](const QString &group, const QString &name) {
        bool ok = false;
        const int value = setting(group, name, QStringLiteral("0")).toInt(&ok);
        // Text that is not a number counts as 0, and a limit of 0 turns its warning off.
        return ok ? value : 0;
    };
    if (cmlinks::supports<cmlinks::IBaseContract>(contract)) {
        const QDate today = now().date();
        const QDate end = contract->GetEndDate().date();
        // The end date and all later days give 0, in step with the expiry test in CheckContract(),
        // so both agree on the day a contract ends.
        const qint64 days = today >= end ? 0 : today.daysTo(end);
        const int warnDays = number(QStringLiteral("CONTRACKING"), QStringLiteral("WarnDaysExpire"));
        if (days > 0) {
            // The limit is inclusive: with 30 set, a contract ending in 30 days brings the warning
            // and one ending in 31 days does not.
            if (warnDays > 0 && days <= warnDays)
                m_services.prompter->warning(warningCaption(), QStringLiteral("This contract has %1 days remaining").arg(days));
        } else {
            // Appears for an expired contract whatever WarnDaysExpire says.
            m_services.prompter->warning(
                warningCaption(),
                QStringLiteral("This contract expired on %1")
                    .arg(m_services.formatSettings.formatDateTime(m_services.formatSettings.shortDateFormat, QDateTime(end, QTime(0, 0)))));
        }
    }
    if (auto counted = cmlinks::supports<cmlinks::ICountedContract>(contract)) {
        const int balance = counted->GetBalance();
        if (cmlinks::supports<cmlinks::IIncidentContract>(contract)) {
            const int warnUnits = number(QStringLiteral("CONTRACKING"), QStringLiteral("WarnUnitsExpire"));
            // With a limit of 5, a balance of 5 warns and 6 does not. A balance that is already
            // used up falls under the limit as well.
            if (warnUnits > 0 && balance <= warnUnits)
                m_services.prompter->warning(warningCaption(), QStringLiteral("This contract has %1 incidents remaining").arg(balance));
        }
        // The same balance is read as minutes here and has its own setting, so the limits for
        // incidents and minutes do not affect each other.
        if (cmlinks::supports<cmlinks::ITimedContract>(contract)) {
            const int warnMinutes = number(QStringLiteral("CONTRACKING"), QStringLiteral("WarnBeforeExpire"));
            if (warnMinutes > 0 && balance <= warnMinutes)
                m_services.prompter->warning(warningCaption(), QStringLiteral("This contract has %1 minutes remaining").arg(balance));
        }
    }
}

// Returns the inquiry to go on with, or null when the operator chose none. It does not open the
// inquiry; that is left to the caller.
std::shared_ptr<IINQUIRY> TdmFrameworkEvents::ShowNewInquiryDialog(const QString &caption, const QString &searchValue,
                                                                   const QString &searchField, bool autoSearch,
                                                                   const QString &contactId)
{
    if (!m_services.newInquiryWindow)
        throw EFrameworkAssertion(QStringLiteral("ShowNewInquiryDialog: no new-inquiry window"));
    std::unique_ptr<INewInquiryWindow> window = m_services.newInquiryWindow();
    window->SetCaption(caption);
    // An empty searchField means no wish, so the field used last time stays.
    if (!searchField.isEmpty())
        lastSearchField = searchField;
    window->SetSearchField(lastSearchField);
    if (autoSearch) {
        window->SearchByEmail(searchValue);
        window->SetSearchText(searchValue);
    }
    // Applied after the search, so when both are given the contact is the last thing the window is
    // told.
    if (!contactId.isEmpty())
        window->SelectContact(contactId);
    const ModalResult result = window->ShowModal();
    // Read back after each closing, Cancel included, so the next window starts with the field the
    // operator last picked.
    lastSearchField = window->SearchField();
    // Ok stands for a newly created inquiry, Yes and YesToAll for an existing one he picked. The
    // result is a shared pointer, so it stays valid when the window is destroyed on return.
    switch (result) {
    case ModalResult::Ok:
        return window->CreatedInquiry();
    case ModalResult::Yes:
    case ModalResult::YesToAll:
        return window->ChosenInquiry();
    default:
        return nullptr;
    }
}

void TdmFrameworkEvents::IncStartedCount()
{
    auto counts = data::GetObjectType(QStringLiteral("UserCounts"));
    auto rows = counts->SelectWithParams(QStringLiteral("OPERID = :OperId"), {{QStringLiteral(":OperId"), operId()}},
                                         QStringLiteral("USERCOUNTS_ID"), 1);
    // An operator without a USERCOUNTS row is not counted, and no row is made for him.
    if (rows.empty())
        return;
    // Counted in the database, so two workstations of one operator add up;
    // written through the data layer's connection, so a save's transaction
    // (the inquiry window counts inside it) covers the count as well.
    const db::Params key{{QStringLiteral(":Id"), As<data::IUSERCOUNTS>(rows.front())->USERCOUNTS_ID().AsInteger()}};
    // COALESCE lets an empty counter start: NULL becomes 1, and 7 becomes 8. Without it NULL + 1
    // would stay NULL.
    const QString sql = QStringLiteral("UPDATE USERCOUNTS SET STARTED = COALESCE(STARTED, 0) + 1 WHERE USERCOUNTS_ID = :Id");
    auto dm = std::dynamic_pointer_cast<data::TAdoRootDM>(counts);
    auto done = (dm ? *dm->Connection() : *m_services.mainData->Connection()).execute(sql, key);
    // A failed update raises, so a save that counts inside its transaction learns of it.
    if (!done)
        throw Exception(done.error());
}

} // namespace kv::inquiry
