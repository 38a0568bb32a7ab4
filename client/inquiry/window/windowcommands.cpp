// The inquiry window's commands besides saving, refer and finish: copy,
// flags, user fields, schedule, company details, returns, print and the
// launch pad; the commands whose windows belong elsewhere run through
// InquiryWindowCommands.

#include "inquiryrecord.h"

#include <rules/frameworkevents.h>

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <framework/framework.h>
#include <launch/linklist.h>
#include <launcher/launcher.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

#include <QRegularExpression>

namespace kv::inquiry {

using data::IInterfacePtr;

namespace {

const QString kError = QStringLiteral("Error");

// Maps a null or unassigned id to -1, which hasItem and itemText treat as no choice.
int idOf(data::TPDField &field) { return field.IsNull() || field.IsUnassigned() ? -1 : field.AsInteger(); }

// A negative id matches nothing, even if the list has an entry with that id.
bool hasItem(const std::vector<ComboItem> &items, int id)
{
    return id >= 0 && std::any_of(items.begin(), items.end(), [id](const ComboItem &i) { return i.id == id; });
}

QString itemText(const std::vector<ComboItem> &items, int id)
{
    for (const ComboItem &i : items)
        if (id >= 0 && i.id == id)
            return i.text;
    return {};
}

} // namespace

// Most commands need both a supplied handler and the state or right that permits them. The command
// methods ask this again before calling their handler, so a handler missing from the services is
// not called. Sticky note, company details and print stay available in a read-only window.
bool TInquiryRecordModel::CommandEnabled(Command command) const
{
    if (!m_inquiry)
        return false;
    const auto &c = m_services.commands;
    switch (command) {
    case Command::HotTips: return !m_readOnly && c.hotTips != nullptr;
    case Command::KnownIssues: return !m_readOnly && c.knownIssues != nullptr;
    case Command::Search: return !m_readOnly && c.search != nullptr;
    case Command::Email: return !m_readOnly && c.email != nullptr;
    case Command::StickyNote: return c.addStickyNote != nullptr;
    case Command::CreateRma: return m_enables.createRma && c.createRma != nullptr;
    case Command::CategoryProductList: return m_enables.showCatProdList && c.categoryProductList != nullptr;
    case Command::CompanyDetails: return c.companyDetails != nullptr;
    case Command::UserFields: return m_enables.userFields && c.userFields != nullptr;
    case Command::Schedule: return !m_readOnly && c.schedule != nullptr;
    case Command::Print: return c.print != nullptr;
    case Command::Copy: return true;
    case Command::Flag: return !m_readOnly;
    case Command::Launch: return true;
    }
    return false;
}

// Builds the text from the header values and the record's company and address columns. The inquiry
// part is added only on request, and the lines are joined with CR LF whatever breaks the notes
// contain.
QString TInquiryRecordModel::CopyText(bool withInquiry) const
{
    if (!m_inquiry)
        return QString();
    auto &q = *m_inquiry;
    QStringList lines;
    lines << m_header.contactName << q.CONCOM().AsString() << q.CONADDR1().AsString() << q.CONADDR2().AsString()
          << q.CONCITY().AsString() + QStringLiteral(", ") + q.CONSTATE().AsString() + QStringLiteral("  ") + q.CONZIP().AsString()
          << QStringLiteral("Phone: %1").arg(m_header.phone) << QStringLiteral("Extension: %1").arg(m_header.extension)
          << QStringLiteral("E-mail: %1").arg(m_header.email);
    if (withInquiry) {
        // Unlike itemText, this lookup accepts negative ids, so a list entry with id -1 would
        // supply its text here.
        auto textOf = [](const std::vector<ComboItem> &items, int id) {
            for (const ComboItem &i : items)
                if (i.id == id)
                    return i.text;
            return QString();
        };
        const QString rule(29, QLatin1Char('-'));
        lines << QStringLiteral("Started: %1").arg(q.SDATE().AsString()) << QStringLiteral("Category: %1").arg(textOf(m_categories, m_header.categoryId))
              << QStringLiteral("Product: %1").arg(textOf(m_products, m_header.productId))
              << QStringLiteral("Description: %1").arg(m_header.description) << QStringLiteral("Status: %1").arg(m_header.status) << rule
              << QString() << QStringLiteral("Original Problem Notes");
        // The pair comes first in the pattern so that CR LF counts as one break; matched singly it
        // would add an empty line after each line.
        lines << m_header.origProb.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        lines << rule << QString() << QStringLiteral("Resolution Notes");
        lines << LowerNotes().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Returns the text only; putting it on the clipboard is up to the caller.
QString TInquiryRecordModel::Copy()
{
    const bool withInquiry =
        m_services.prompter->confirm(QStringLiteral("Confirm"), QStringLiteral("Do you want to include inquiry information?"));
    return CopyText(withInquiry);
}

// Translates a menu position into an image number, and the two differ: item 1 gives 7, item 2
// gives 1 and item 7 gives 6. Anything outside 1 to 7 gives 0.
int TInquiryRecordModel::FlagImage(int item)
{
    static const int images[] = {0, 7, 1, 2, 3, 4, 5, 6};
    return item >= 1 && item <= 7 ? images[item] : 0;
}

// The order is fixed by SetFlag and FlagImage, which take the position counted from 1. "Clear
// Flag" is the eighth entry and so falls outside the flag range, which SetFlag treats as clearing.
QStringList TInquiryRecordModel::FlagItems() const
{
    static const char *const colours[] = {"Red", "Yellow", "Green", "Cyan", "Blue", "Grey", "White"};
    QStringList items;
    for (int i = 1; i <= 7; ++i) {
        const QString prompt = setting(QStringLiteral("PROMPTS"), QStringLiteral("Flag%1Prompt").arg(i));
        // A configured prompt replaces the whole entry, including the "&" that marks its access
        // key.
        items << (prompt.isEmpty() ? QStringLiteral("Set Flag &%1 (%2)").arg(i).arg(QLatin1String(colours[i - 1])) : prompt);
    }
    items << QStringLiteral("&Clear Flag");
    return items;
}

void TInquiryRecordModel::SetFlag(int item)
{
    if (!m_inquiry || m_readOnly)
        return;
    if (item >= 1 && item <= 7)
        m_inquiry->USERFLAG().SetAsInteger(FlagImage(item));
    else
        m_inquiry->USERFLAG().SetValue(data::nullVariant());
}

// Splits the format at each percent sign and replaces the pieces that are known names. The default
// splits into "Kelvaro Inquiry Ticket # ", "INQNO" and an empty piece, so number 123 gives
// "Kelvaro Inquiry Ticket # 123". Case and surrounding blanks of a name do not matter; an unknown
// name stays as text without its percent signs.
QString TInquiryRecordModel::EmailSubject() const
{
    const QString format = setting(QStringLiteral("Options"), QStringLiteral("InquiryEmailSubject"), QStringLiteral("Kelvaro Inquiry Ticket # %INQNO%"));
    QString subject;
    for (const QString &piece : format.split(QLatin1Char('%'))) {
        const QString key = piece.trimmed();
        if (key.compare(QLatin1String("INQNO"), Qt::CaseInsensitive) == 0)
            subject += m_inquiry ? m_inquiry->INQNO().AsString() : QString();
        else if (key.compare(QLatin1String("DESCR"), Qt::CaseInsensitive) == 0)
            subject += m_header.description;
        else if (key.compare(QLatin1String("CONCOM"), Qt::CaseInsensitive) == 0)
            subject += m_header.company;
        else
            subject += piece;
    }
    return subject;
}

// Category, product and priority ids are handed over as their list texts, empty when the id is not
// in the list.
EmailWindowValues TInquiryRecordModel::EmailValues() const
{
    EmailWindowValues v;
    v.company = m_header.company;
    v.name = m_header.contactName;
    v.phone = m_header.phone;
    v.extension = m_header.extension;
    v.email = m_header.email;
    v.category = itemText(m_categories, m_header.categoryId);
    v.product = itemText(m_products, m_header.productId);
    v.description = m_header.description;
    v.status = m_header.status;
    v.priority = itemText(m_priorities, m_header.priorityId);
    v.dueDate = m_header.dueDate;
    v.originalNotes = m_header.origProb;
    v.resolutionNotes = ResolutionNotes();
    return v;
}

EmailOutcome TInquiryRecordModel::Email()
{
    if (!CommandEnabled(Command::Email))
        return EmailOutcome::Closed;
    // The handler receives the suspended flag as the previous call left it; afterwards any outcome
    // other than Suspended clears it.
    const EmailOutcome outcome = m_services.commands.email(m_inquiry, m_header.email, EmailSubject(), m_emailSuspended, EmailValues());
    m_emailSuspended = outcome == EmailOutcome::Suspended;
    // After a sent e-mail the current page is refreshed if it is a list; the cast gives null for a
    // missing page or one of another type.
    if (outcome == EmailOutcome::Sent)
        if (auto *list = dynamic_cast<IRefreshableList *>(Page(m_currentTab)))
            list->RefreshList();
    return outcome;
}

// True means the caller may go on closing or finishing. With nothing suspended, the user is not
// asked.
bool TInquiryRecordModel::confirmSuspendedEmail()
{
    if (!m_emailSuspended)
        return true;
    const auto answer = m_services.prompter->message(
        prompt::Kind::Warning, QStringLiteral("Warning"),
        QStringLiteral("You currently have an Email in a suspended mode. \r\nIf you continue, your suspended email will be deleted.\r\n\r\n"
                       "Continue to close/finish inquiry?"),
        prompt::Buttons::YesNo);
    if (answer != prompt::Answer::Yes) {
        // Declining opens the e-mail again, and the answer is false even if it gets sent there, so
        // the user has to start closing or finishing anew.
        Email();
        return false;
    }
    if (m_services.commands.discardEmail)
        m_services.commands.discardEmail();
    // Cleared even without a discard handler, or the same question would come up at the next
    // attempt.
    m_emailSuspended = false;
    return true;
}

bool TInquiryRecordModel::UserFields()
{
    if (!CommandEnabled(Command::UserFields))
        return false;
    // Only a supervisor changes the contact's user fields, and only in an editable window.
    const bool readOnly = m_readOnly || !right("SUPERVISOR");
    // The handler stands first so that the window also opens for users who may only look; with the
    // operands swapped it would not. The result is true only where changes were possible.
    return m_services.commands.userFields(m_inquiry, readOnly) && !readOnly;
}

bool TInquiryRecordModel::Schedule()
{
    if (!CommandEnabled(Command::Schedule))
        return false;
    const bool done = m_services.commands.schedule(m_inquiry, m_readOnly);
    // The handler works on the record, so the priority is read back into the header whether or not
    // it reported success. An id missing from the list, or none at all, leaves the header's
    // priority as it was and shows the error.
    const int priorityId = idOf(m_inquiry->PRIORITY_ID());
    if (hasItem(m_priorities, priorityId))
        m_header.priorityId = priorityId;
    else
        m_services.prompter->error(kError, QStringLiteral("Unable to locate that priority."));
    UpdateStateInfo();
    return done;
}

bool TInquiryRecordModel::CompanyDetails()
{
    if (!CommandEnabled(Command::CompanyDetails))
        return false;
    // As in UserFields, the window opens in read-only mode too, but then the result is false.
    return m_services.commands.companyDetails(m_inquiry, m_readOnly) && !m_readOnly;
}

bool TInquiryRecordModel::CreateRma()
{
    if (!CommandEnabled(Command::CreateRma))
        return false;
    // The product is taken from the header's current choice, which the record need not hold yet; a
    // negative id means none is chosen.
    if (m_header.productId < 0) {
        m_services.prompter->error(kError, QStringLiteral("You must select a product before creating an RMA"));
        return false;
    }
    auto rma = m_services.commands.createRma(m_inquiry, m_header.productId);
    if (!rma)
        return false;
    // The new record joins the window's own list before the refresh, so that a page showing this
    // list finds it.
    m_rmas->push_back(rma);
    // Only a current page that takes RMA lists is refreshed; other list pages are left alone.
    if (auto *page = dynamic_cast<IRmaListHolder *>(Page(m_currentTab)))
        if (auto *list = dynamic_cast<IRefreshableList *>(page))
            list->RefreshList();
    return true;
}

// Fills one report row for the user with the inquiry number, view captions and mapped fields,
// stores it and starts the report.
void TInquiryRecordModel::Print()
{
    if (!CommandEnabled(Command::Print))
        return;
    // An editable inquiry is saved first, and a failed save cancels printing; a read-only one has
    // nothing to save.
    if (!m_readOnly && !QuickSave())
        return;
    // Reset after the save, so that a result it may have set does not outlast this command.
    m_modalResult = mrNone;
    // The report data row of the user: the inquiry and its three field views.
    const QString user = operId();
    // Rows left by the user's earlier prints are deleted first, since the report data is kept per
    // user name.
    auto dm = data::GetObjectType(QStringLiteral("InqReportData"));
    for (auto &old : dm->SelectWithParams(QStringLiteral("UserName = :u"), {{QStringLiteral(":u"), user}}))
        data::DeleteObject(QStringLiteral("InqReportData"), old);
    auto row = data::As<data::IMetaData>(data::NewObject(QStringLiteral("InqReportData")));
    // Skips columns the row lacks and empty texts, and cuts the rest to 40 characters.
    auto put = [&row](const QString &column, const QString &text) {
        const int index = row->IndexOfField(column);
        if (index >= 0 && !text.isEmpty())
            row->FieldByIndex(index).SetAsString(text.left(40));
    };
    row->FieldByName(QStringLiteral("UserName")).SetAsString(user);
    put(QStringLiteral("InqNo"), m_inquiry->INQNO().AsString());
    for (int v = 1; v <= 3; ++v)
        put(QStringLiteral("VIEW%1").arg(v), setting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryView%1Tab").arg(v)));
    const QString altId = m_inquiry->CONALTID().AsString();
    for (auto &obj : data::SelectObjects(QStringLiteral("FieldMap"), QString(), QStringLiteral("ViewID, Map_Position"), 0)) {
        auto map = data::As<data::IFIELDMAP>(obj);
        const int view = map->VIEWID().AsInteger();
        // Numbers the fields of three views of 14 positions each in one run from 1 to 42: view 2
        // position 3 becomes 17, and view 3 position 14 becomes 42.
        const int position = view == 1 ? map->MAP_POSITION().AsInteger() : (view - 1) * 14 + map->MAP_POSITION().AsInteger();
        // A mapping outside the numbered columns ends the command by exception, before the new row
        // is saved or printed.
        if (position < 1 || position > 42)
            throw EFrameworkAssertion(QStringLiteral("I is not between 0 and 43"));
        const QString table = map->TableName().AsString(), field = map->FieldName().AsString();
        if (table.isEmpty() || field.isEmpty())
            continue;
        QString value;
        // Fields of the "Inquiry" table come from the separate inquiry data record, where a
        // missing record or column gives an empty value. Every other table is looked up through
        // the contact.
        if (table.compare(QLatin1String("Inquiry"), Qt::CaseInsensitive) == 0) {
            auto inqData = data::Supports<data::IMetaData>(m_inqData);
            const int index = inqData ? inqData->IndexOfField(field) : -1;
            value = index < 0 ? QString() : inqData->FieldByIndex(index).AsString();
        } else {
            value = m_services.links->GetContactField(m_contactId, altId, table + QLatin1Char('.') + field);
        }
        put(QStringLiteral("Prompt%1").arg(position), map->CAPTION().AsString());
        put(QStringLiteral("Data%1").arg(position), value);
    }
    // The row has to be stored before the print call, which is handed only the inquiry id.
    data::SaveObject(QStringLiteral("InqReportData"), row);
    m_services.commands.print(m_inquiry->INQUIRY_ID().AsInteger());
}

// The found flag tells an unreadable group from an empty one, as both return an empty list.
QList<TInquiryRecordModel::LaunchItem> TInquiryRecordModel::LaunchPadItems(bool *found) const
{
    QList<LaunchItem> items;
    QString text;
    try {
        m_services.mainData->Settings().LoadSettings(launchpad::kInquiryLaunchPadKey);
    } catch (const std::exception &) {
        // read again when possible; the cached group serves otherwise
    }
    try {
        text = m_services.mainData->Settings().GetSettingGroup(launchpad::kInquiryLaunchPadKey).join(QStringLiteral("\r\n"));
        if (found)
            *found = true;
    } catch (const std::exception &) {
        if (found)
            *found = false;
        return items;
    }
    for (const launchpad::LinkItem &item : launchpad::parseLinkList(text))
        if (!item.description.isEmpty() || !item.target.isEmpty())
            items.append({item.description, item.target, item.parameters});
    return items;
}

void TInquiryRecordModel::ReloadCategories()
{
    // The choices are remembered before the lists are reloaded. The category is settled first
    // because it decides which products are loaded; the old product survives only if that new list
    // still contains it.
    const int category = m_header.categoryId, product = m_header.productId;
    loadCombos();
    m_header.categoryId = hasItem(m_categories, category) ? category : -1;
    loadProducts(m_header.categoryId);
    m_header.productId = hasItem(m_products, product) ? product : -1;
}

bool TInquiryRecordModel::LaunchPadConfigurable() const { return right("SUPERVISOR") && m_services.commands.configureLaunchPad != nullptr; }

// Checks the right and the handler again, so a call without either returns false and opens
// nothing.
bool TInquiryRecordModel::ConfigureLaunchPad() { return LaunchPadConfigurable() && m_services.commands.configureLaunchPad(); }

// Supplies lookups that run when a marker is expanded, so they read the record as it is at that
// time. The record and ids are captured by value, but the links service is a plain pointer and
// must outlive the returned values.
LaunchValues TInquiryRecordModel::LaunchMarkerValues() const
{
    LaunchValues values;
    auto record = data::Supports<data::IMetaData>(IInterfacePtr(m_inquiry));
    values.inquiryColumn = [record](const QString &column) {
        // An unknown column throws instead of yielding an empty text, so a mistyped marker is not
        // passed on silently.
        if (!record || record->IndexOfField(column) < 0)
            throw Exception(QStringLiteral("Unsupported field %1").arg(column));
        return record->FieldByName(column).AsString();
    };
    auto *links = m_services.links;
    const QString contactId = m_contactId, altId = m_inquiry ? m_inquiry->CONALTID().AsString() : QString();
    values.contactField = [links, contactId, altId](const QString &field) { return links->GetContactField(contactId, altId, field); };
    return values;
}

bool TInquiryRecordModel::RunLaunchItem(const LaunchItem &item)
{
    if (!m_inquiry)
        return false;
    const LaunchValues values = LaunchMarkerValues();
    // Expanded here only as a check, so that faulty parameters are reported before anything is
    // saved; StartLaunchItem below gets the unexpanded text.
    auto arguments = ExpandLaunchArguments(item.params, values);
    if (!arguments) {
        m_services.prompter->error(kError, launchParseErrorText(arguments.error()));
        return false;
    }
    // The save lets the started program find current data. Unlike in Print, its result is not
    // tested, and the launch continues either way.
    if (!m_readOnly)
        QuickSave();
    m_modalResult = mrNone;
    if (!m_services.launcher) {
        m_services.prompter->error(kError, launchStartErrorText(QStringLiteral("No program can be started here.")));
        return false;
    }
    auto started = StartLaunchItem(*m_services.launcher, item.command, item.params, values);
    if (!started) {
        m_services.prompter->error(kError, started.error());
        return false;
    }
    return true;
}

} // namespace kv::inquiry
