// The new-inquiry window's contact databases, New Contact and Edit Contact
// (the outside tool or the built-in manager's dialog), the results grid's
// saved layout and the IFORM values of a new inquiry.
#include "newinquirymodel.h"

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <contract/linkerrors.h>
#include <contract/linkinterfaces.h>
#include <db/connection.h>
#include <db/sqldialect.h>
#include <foundation/notestamp.h>
#include <framework/framework.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

using cmlinks::queryInterface;

namespace {

// The second comma part after the equals sign is the column's width for the grid layout. The sign
// is dropped, so "CO=S,-40,Company" gives 40. A size of 0 becomes 150, and a missing or
// non-numeric one, as in "CO=S,,Company", becomes 200, so a width is never zero.
int sizeOf(const QString &line)
{
    bool ok = false;
    const int size = std::abs(line.section(QLatin1Char('='), 1).section(QLatin1Char(','), 1, 1).trimmed().toInt(&ok));
    if (!ok)
        return 200;
    return size == 0 ? 150 : size;
}

} // namespace

// ---- databases

void NewInquiryModel::initDatabases()
{
    // Database choice is an optional ability of the link. The flag is kept because Create and
    // Relink write DATADIR only when it is set.
    auto *databases = queryInterface<cmlinks::IOrvContactManagerDatabase>(m_services.links->CMLink());
    m_databaseInterface = databases != nullptr;
    if (!databases)
        return;
    QString defaultDatabase;
    // The default comes from the settings group the link module names for itself. With no
    // configuration interface, an empty key or a missing group the default stays empty, and the
    // loop below then selects nothing.
    if (auto *config = queryInterface<cmlinks::IOrvModuleConfiguration>(m_services.links->CMLink())) {
        const QString group = config->Get_ModuleDataKey().valueOr(QString());
        try {
            if (!group.isEmpty())
                defaultDatabase = m_services.dialog.mainData->Settings().GetSetting(group, QStringLiteral("DefaultDatabase"));
        } catch (const std::exception &) {
            defaultDatabase.clear(); // no such group: no default
        }
    }
    m_databases = strings(databases->GetDatabaseList());
    // An entry may be "Name=Value" or a bare text, so the default is compared with the value part
    // and with the whole line. The loop runs to the end: if two entries match, both are selected
    // in turn and the later one stays current. m_databases keeps the link's order because its
    // positions are passed back as indexes.
    for (int i = 0; i < m_databases.size(); ++i) {
        const QString &line = m_databases.at(i);
        const QString value = line.contains(QLatin1Char('=')) ? line.section(QLatin1Char('='), 1) : line;
        if (!defaultDatabase.isEmpty() && (matchesDefaultDatabase(defaultDatabase, value) || matchesDefaultDatabase(defaultDatabase, line))) {
            cmlinks::valueOrRaise(databases->SelectDatabaseByIndex(i));
            m_databaseIndex = i;
        }
    }
}

QStringList NewInquiryModel::databaseNames() const
{
    QStringList names;
    for (const QString &line : m_databases)
        names << (line.contains(QLatin1Char('=')) ? line.section(QLatin1Char('='), 0, 0) : line);
    return names;
}

// Gives the part after the equals sign of the current entry, the text Create and Relink store in
// DATADIR. No current entry, or an entry without an equals sign, gives an empty string, which
// those methods store as null.
QString NewInquiryModel::databaseValue() const
{
    if (m_databaseIndex < 0 || m_databaseIndex >= m_databases.size())
        return {};
    const QString &line = m_databases.at(m_databaseIndex);
    return line.contains(QLatin1Char('=')) ? line.section(QLatin1Char('='), 1) : QString();
}

// The clearing comes first because rows and contact ids on display belong to the database being
// left. The index is set only after the link has accepted the selection, so a raised error leaves
// the previous index in place, though the search results are already gone.
void NewInquiryModel::selectDatabase(int index)
{
    ClearForSearch();
    auto *databases = queryInterface<cmlinks::IOrvContactManagerDatabase>(m_services.links->CMLink());
    if (!databases)
        throw EFrameworkAssertion(QStringLiteral("The contact-manager link does not offer IOrvContactManagerDatabase"));
    cmlinks::valueOrRaise(databases->SelectDatabaseByIndex(index));
    m_databaseIndex = index;
}

// ---- New Contact and Edit Contact

bool NewInquiryModel::newContactVisible() const
{
    return queryInterface<cmlinks::IOrvContactEditing>(m_services.links->CMLink()) || (m_tool.allowAdd && m_services.runProgram);
}

// The outside tool can demand a search before a contact is added. In that case this stays false
// until Search has set m_searched; without the tool, or without that demand, it is true from the
// start.
bool NewInquiryModel::newContactEnabled() const
{
    return !(m_tool.allowAdd && m_tool.addRequiresSearch) || m_searched;
}

bool NewInquiryModel::editContactVisible() const
{
    return newContactVisible() || (m_tool.allowEdit && m_services.runProgram);
}

// An outside tool that may edit can be started without a chosen contact. The built-in editor needs
// an id, so there the answer depends on m_contactId.
bool NewInquiryModel::editContactEnabled() const
{
    return m_tool.allowEdit ? true : !m_contactId.isEmpty();
}

// The tool's own prompt is used only when the tool may add and the prompt is not empty.
QString NewInquiryModel::newContactCaption() const
{
    return m_tool.allowAdd && !m_tool.addPrompt.isEmpty() ? m_tool.addPrompt : QStringLiteral("New Contact");
}

QString NewInquiryModel::editContactCaption() const
{
    return m_tool.allowEdit && !m_tool.editPrompt.isEmpty() ? m_tool.editPrompt : QStringLiteral("Edit Contact");
}

// The operator id without its spaces, so "J SMITH" becomes "JSMITH". runTool uses it in the
// command and readToolResults in the name of the results file. Both must take it from here, or the
// two could disagree on the user part.
QString NewInquiryModel::macroUser() const
{
    const auto user = m_services.dialog.mainData->CurrentUser();
    QString operId = user ? user->OPERID().AsString() : QString();
    operId.remove(QLatin1Char(' '));
    return operId;
}

// Expands the macros in the command, starts the program and, if asked to wait, takes over its
// results. True means that results were read and searched for; false covers an empty command, a
// program that was not waited for and a missing result. A program that cannot be started raises an
// Exception.
bool NewInquiryModel::runTool(const QString &command, bool wait, const QString &focusedContact)
{
    const auto user = m_services.dialog.mainData->CurrentUser();
    OutsideContactTool::Macros macros;
    macros.userName = macroUser();
    macros.cmUser = user ? user->OP_CM_USERID().AsString() : QString();
    try {
        macros.serverDir = m_services.dialog.mainData->Settings().GetServerPath();
    } catch (const std::exception &) {
        macros.serverDir.clear();
    }
    macros.contact = focusedContact;
    // Macros are expanded before the command is split into program and arguments, so the split
    // sees the final text, including what the macros brought in.
    const auto [program, arguments] = OutsideContactTool::split(OutsideContactTool::expand(command, macros));
    if (program.isEmpty())
        return false;
    auto ran = m_services.runProgram(program, arguments, wait);
    if (!ran)
        throw Exception(QStringLiteral("The contact program %1 could not be started: %2").arg(program, ran.error()));
    // Results can be read only after a wait; otherwise the program may still be running when this
    // line is reached.
    return wait ? readToolResults() : false;
}

// Repeats in this window the search the tool reports, then selects the contact it names. Without a
// results directory or a readable result nothing changes and the answer is false.
bool NewInquiryModel::readToolResults()
{
    if (m_tool.resultsDirectory.isEmpty())
        return false;
    OutsideContactTool::Macros macros;
    macros.userName = macroUser();
    const auto results = ContactToolResults::read(m_tool.resultsFile(macros), m_tool.clearResultsOnRead);
    if (!results)
        return false;
    // The field must be set before Search, which passes fieldIndex to the link and remembers it in
    // the session.
    SelectSearchField(results->searchBy);
    Search(results->searchValue);
    // Search has already selected the first row. This moves the selection to the reported contact
    // if it is among the rows found; if not, the first row stays selected.
    if (!results->contactId.isEmpty()) {
        for (const Row &row : std::as_const(m_rows))
            if (row.contactId == results->contactId)
                SelectContact(row.contactId);
    }
    return true;
}

// After a saved edit the link is asked for the contact's id, since a new contact gets its id
// there. SelectContact then loads its details and flags, but the rows of the last search are not
// read again.
bool NewInquiryModel::afterEditing(bool saved)
{
    if (!saved)
        return false;
    auto *edited = queryInterface<cmlinks::IOrvEditedContact>(m_services.links->CMLink());
    if (!edited)
        return false;
    SelectContact(cmlinks::valueOrRaise(edited->GetLastContactId()));
    return true;
}

// The outside tool goes first when it may add, has a command and programs can be run. Otherwise
// the link's own dialog is used, and without that interface the answer is false.
bool NewInquiryModel::NewContact(const QString &focusedContact)
{
    if (m_tool.allowAdd && !m_tool.addCommand.isEmpty() && m_services.runProgram)
        return runTool(m_tool.addCommand, m_tool.addReturnsData, focusedContact);
    auto *editing = queryInterface<cmlinks::IOrvContactEditing>(m_services.links->CMLink());
    if (!editing)
        return false;
    return afterEditing(cmlinks::valueOrRaise(editing->NewContact()));
}

// Chooses between tool and link as NewContact does. The tool gets the focused contact, or the
// selected one when none is focused; the link's dialog works on the selected contact only and is
// not opened without one.
bool NewInquiryModel::EditContact(const QString &focusedContact)
{
    if (m_tool.allowEdit && !m_tool.editCommand.isEmpty() && m_services.runProgram)
        return runTool(m_tool.editCommand, m_tool.editReturnsData, focusedContact.isEmpty() ? m_contactId : focusedContact);
    auto *editing = queryInterface<cmlinks::IOrvContactEditing>(m_services.links->CMLink());
    if (!editing || m_contactId.isEmpty())
        return false;
    return afterEditing(cmlinks::valueOrRaise(editing->EditContact(m_contactId)));
}

// ---- the results grid's saved layout

QString NewInquiryModel::resultLayoutGroup() const
{
    // The layout is stored per contact manager: a code of "ABC" gives the group "NISG.ABC". If the
    // setting cannot be read, the group is "NISG." alone.
    QString code;
    try {
        code = m_services.dialog.mainData->Settings().GetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager"));
    } catch (const std::exception &) {
        code.clear();
    }
    return QStringLiteral("NISG.") + code;
}

void NewInquiryModel::initLayout()
{
    // Needs m_resultFields, so the constructor calls it after reading the link's lists. Captions
    // and sizes are built from the same list in the same order, and the merge combines them with
    // the saved lines.
    QList<int> sizes;
    for (const QString &line : std::as_const(m_resultFields))
        sizes << sizeOf(line);
    const QString group = resultLayoutGroup();
    auto &settings = m_services.dialog.mainData->Settings();
    QStringList saved;
    try {
        saved = settings.GetSettingGroup(group);
    } catch (const std::exception &) {
        saved.clear(); // a missing configuration is ignored here
    }
    m_layout = mergeResultGridLayout(resultCaptions(), sizes, saved);
    // The store is written only when the merge changed something, for example when nothing was
    // saved yet.
    if (m_layout.lines != saved) {
        try {
            settings.SetSettingGroupText(group, m_layout.text());
            settings.SaveSettings(group);
        } catch (const std::exception &) {
            // The layout still applies for this window; the store did not take it.
        }
    }
}

// For n = 3 the setting is "User3Prompt". A missing or blank prompt gives "User 3"; any other text
// is returned untrimmed.
QString NewInquiryModel::userFieldCaption(int n) const
{
    QString caption;
    try {
        caption = m_services.dialog.mainData->Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("User%1Prompt").arg(n));
    } catch (const std::exception &) {
        caption.clear(); // no prompts group: the default caption
    }
    return caption.trimmed().isEmpty() ? QStringLiteral("User %1").arg(n) : caption;
}

// ---- IFORM values

void NewInquiryModel::applyIForm(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    // Runs at the end of Create, so accepted values replace what was taken from the contact. It
    // does nothing unless the feature is on, form data exists and the user answers Yes.
    maindata::TMainData &md = *m_services.dialog.mainData;
    if (!inquiry || !settingIsOn(QStringLiteral("IFORMS"), QStringLiteral("USEIFORMS")) || !md.HasIFormData())
        return;
    if (m_services.dialog.prompter->message(prompt::Kind::Confirmation, QStringLiteral("New Inquiry"),
                                            QStringLiteral("IFORM data exists, would you like to use this information\r\n"
                                                           "for the newly created inquiry?"),
                                            prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    // Maps upper-case field names to entries of the form "source;stamp;kind". Lines without a name
    // before the equals sign are skipped, and for a repeated name the last line wins.
    QHash<QString, QString> mapping;
    try {
        for (const QString &line : md.Settings().GetSettingGroup(QStringLiteral("IFORM.INQ"))) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                mapping.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1));
        }
    } catch (const std::exception &) {
        return; // no mapping: nothing to take over
    }
    db::Connection &connection = *md.Connection();
    const QDateTime now = m_services.dialog.now();
    // Splits an entry into the form value and its kind. "Memo;-1;0" gives the value of Memo with a
    // note stamp in front and kind 0; "Memo" alone gives the plain value, since missing parts read
    // as empty and the kind as 0. An empty value gets no stamp, so it is still recognised as empty
    // and skipped.
    auto valueOf = [&](const QString &entry) {
        const QStringList parts = entry.split(QLatin1Char(';'));
        QString value = md.GetIFormValue(parts.value(0).trimmed()).trimmed();
        if (!value.isEmpty() && parts.value(1).trimmed() == QLatin1String("-1"))
            value = GetIFormNoteStamp(now, m_services.dialog.formatSettings) + value;
        return std::pair{value, parts.value(2).trimmed().toInt()};
    };
    // Values reach the look-ups as bound parameters.
    auto scalar = [&connection](const QString &sql, const db::Params &params) {
        // A failed query, no value and a null all read as empty, and an empty result leaves the
        // field untouched below.
        auto v = connection.scalar(sql, params);
        return v && v->isValid() && !v->isNull() ? v->toString().trimmed() : QString();
    };
    // A product is looked up within its category, and the fields come in the object's order, so
    // either may be met first. Both are kept outside the loop so that whichever comes second can
    // complete the look-up.
    QString categoryId, product;
    auto findProduct = [&] {
        return scalar(QStringLiteral("SELECT PROD_ID FROM PROD WHERE CATEGORY_ID = :cat AND ((PRODCODE = :code) OR (PRODDESC LIKE :code))"),
                      {{QStringLiteral(":cat"), categoryId.toInt()}, {QStringLiteral(":code"), product}});
    };
    auto meta = data::Supports<data::IMetaData>(inquiry);
    if (!meta)
        return;
    for (int i = 0; i < meta->FieldCount(); ++i) {
        const auto entry = mapping.constFind(meta->FieldName(i).toUpper());
        if (entry == mapping.cend())
            continue;
        auto [value, kind] = valueOf(entry.value());
        if (value.isEmpty())
            continue;
        // Kind 1 turns a priority text into its id by prefix: "High" also finds "High, same day".
        // Of several matches the query's order puts the first description on top.
        if (kind == 1) {
            value = scalar(QStringLiteral("SELECT PRIORITY_ID FROM PRIORITY WHERE ESCDESC LIKE :d ORDER BY ESCDESC"),
                           {{QStringLiteral(":d"), value + QLatin1Char('%')}});
        } else if (kind == 2) {
            // Kind 2 turns a category name into its id. If the product text was met earlier, its
            // product can be found only now, and it is written straight to PROD_ID because the
            // loop has already passed that field.
            value = scalar(QStringLiteral("SELECT CATEGORY_ID FROM CATEGORY WHERE CATNAME LIKE :n"), {{QStringLiteral(":n"), value}});
            if (!value.isEmpty()) {
                categoryId = value;
                if (!product.isEmpty())
                    if (const QString prod = findProduct(); !prod.isEmpty())
                        inquiry->PROD_ID().SetAsString(prod);
            }
        } else if (kind == 3) {
            // Kind 3 is a product code or description. While the category is unknown the value is
            // cleared, so the field is skipped here and left to the category step above.
            product = value;
            if (categoryId.isEmpty()) {
                value.clear();
            } else if (const QString prod = findProduct(); !prod.isEmpty()) {
                value = prod;
            }
        }
        if (value.isEmpty())
            continue;
        try {
            meta->FieldByIndex(i).SetAsString(value);
        } catch (const std::exception &) {
            // A value the column does not take is left out.
        }
    }
    // A second object takes the mapped values that belong to INQDATA fields. It is checked for
    // both interfaces before use, as the loop reaches its fields only through the metadata.
    auto inqData = data::NewObject(QStringLiteral("InqData"));
    auto inqMeta = data::Supports<data::IMetaData>(inqData);
    if (!data::Supports<data::IINQDATA>(inqData) || !inqMeta)
        throw Exception(QStringLiteral("the INQDATA object does not support the IInqData interface."));
    for (int i = 0; i < inqMeta->FieldCount(); ++i) {
        const auto entry = mapping.constFind(inqMeta->FieldName(i).toUpper());
        if (entry == mapping.cend())
            continue;
        // Only the value is used here; the kind, and with it the look-ups, applies to the
        // inquiry's own fields.
        const QString value = valueOf(entry.value()).first;
        if (value.isEmpty())
            continue;
        try {
            inqMeta->FieldByIndex(i).SetAsString(value);
        } catch (const std::exception &) {
        }
    }
    // The object is handed to the main data as pending rather than attached to the inquiry. This
    // happens even if no field was filled, but not when one of the early returns above was taken.
    md.SetPendingInqData(inqData);
}

} // namespace kv::inquiry
