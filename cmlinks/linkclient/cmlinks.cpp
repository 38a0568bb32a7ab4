/*
 * Connects the program to the contact manager chosen in its settings and gives the rest of the
 * program field, transaction and contract access to it. The constructor only works out which link
 * is meant; Initialize must follow to create and configure the object, and then Login. Field reads
 * and writes go to an open transaction for the contact if there is one, otherwise straight to the
 * link. All of this shares m_link, the settings group named by m_dataKey and the list of open
 * transactions. Contract lookup builds on the same mapped field reads, and failures reach callers
 * as exceptions.
 */
#include "cmlinks.h"

#include <contract/linkerrors.h>
#include <contract/linkmodules.h>

#include <foundation/booltext.h>
#include <launcher/launcher.h>
#include <prompter/prompter.h>
#include <foundation/exceptionclasses.h>
#include <registry/registry.h>
#include <settings/ikelvarosettings.h>

#include <QDir>

namespace kv::cmlinks {

namespace {

const QString crlf = QStringLiteral("\r\n");
const QString notConfigured = QStringLiteral("The contact manager is not configured properly.");
const QString contractGroup = QStringLiteral("CONTRACKING");

// The contract-tracking mappings, in the order they are asked about.
const QStringList &contractMappings()
{
    static const QStringList names = {
        QStringLiteral("MAP_CT_Active"),   QStringLiteral("MAP_CT_Type"),      QStringLiteral("MAP_CT_StartDate"),
        QStringLiteral("MAP_CT_EndDate"),  QStringLiteral("MAP_CT_ModDate"),   QStringLiteral("MAP_CT_Purchased"),
        QStringLiteral("MAP_CT_Used"),     QStringLiteral("MAP_CT_Balance"),
    };
    return names;
}

// Sets the line `name` of "Name=Value" lines; an empty value removes it.
void setLine(QStringList &lines, const QString &name, const QString &value)
{
    // Names match whatever their case, and the line is rewritten with the spelling passed in. Only
    // the first match is touched and it keeps its place: with "a=1", "b=2", setting "A" to "3"
    // gives "A=3", "b=2". Returning right after a removal also keeps the loop from going on with
    // shifted indexes.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lineName(lines.at(i)).compare(name, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                lines.removeAt(i);
            else
                lines[i] = name + QLatin1Char('=') + value;
            return;
        }
    }
    if (!value.isEmpty())
        lines << name + QLatin1Char('=') + value;
}

} // namespace

QString TCMLinks::configurationHint()
{
    return QStringLiteral("Please verify that you have correctly configured Quenlix Kelvaro's connection to the contact manager");
}

// Codes must match exactly, case included, and several codes can share one link. An unknown or
// empty code gives an empty name, which create() turns into the "not configured" path.
QString TCMLinks::linkNameForCode(const QString &code, const QString &gmxValue)
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("ACT"), QStringLiteral("KvActClassicLink")},
        {QStringLiteral("ACTD2"), QStringLiteral("KvActV2Link")},
        {QStringLiteral("GMS"), QStringLiteral("KvGmLink")},
        {QStringLiteral("GMW"), QStringLiteral("KvGmLink")},
        {QStringLiteral("STD"), QStringLiteral("KvStandAloneLink")},
        {QStringLiteral("TMW"), QStringLiteral("KvTmLink")},
        {QStringLiteral("ACTDN"), QStringLiteral("KvActNetLink")},
        {QStringLiteral("ACT2013"), QStringLiteral("KvActLink")},
        {QStringLiteral("BCM"), QStringLiteral("KvBcmLink")},
        {QStringLiteral("TS"), QStringLiteral("KvOlkLink")},
        {QStringLiteral("OLK"), QStringLiteral("KvOlkLink")},
    };
    // This code alone depends on the registry: "GMC" with any text in gmxValue gives KvGmxLink,
    // with an empty one KvGmLink.
    if (code == QLatin1String("GMC"))
        return gmxValue.isEmpty() ? QStringLiteral("KvGmLink") : QStringLiteral("KvGmxLink");
    for (const auto &[c, name] : table) {
        if (c == code)
            return name;
    }
    return QString();
}

// The whole text has to be the one letter, in either case: "r" gives BillingRate, while "Rate" or
// an empty text gives None. Null is never returned, since it comes from a contact's own data in
// GetContract.
TContractKind TCMLinks::ContractTypeStringToEnumeration(const QString &text)
{
    const QString t = text.toUpper();
    if (t == QLatin1String("R"))
        return TContractKind::BillingRate;
    if (t == QLatin1String("I"))
        return TContractKind::Incident;
    if (t == QLatin1String("M"))
        return TContractKind::Timed;
    if (t == QLatin1String("F"))
        return TContractKind::Fixed;
    if (t == QLatin1String("D"))
        return TContractKind::Dynamic;
    return TContractKind::None;
}

TCMLinks::TCMLinks(CMLinksServices services) : m_services(std::move(services))
{
    // Checked first because create() and the setting callback below use the settings store without
    // testing it.
    if (!m_services.settings)
        throw ELinkAssertion(QStringLiteral("The link client needs the settings store."));
    ContractEnvironment environment;
    // The callbacks capture this object and read m_link when called, not now: the link does not
    // exist until Initialize. The object must therefore stay at the same address for as long as
    // the factory is in use.
    environment.link = [this] { return m_link; };
    environment.setting = [this](const QString &name) { return contractSetting(name); };
    environment.clock = m_services.clock;
    m_trackedContracts = std::make_unique<TrackedContractFactory>(std::move(environment));
    create();
}

TCMLinks::~TCMLinks()
{
    // Unwritten changes of open transactions are lost, then the link goes.
    m_transactions.clear();
    m_link.reset();
}

// Finds the link's name and class id but creates no link object. A manager that was never chosen
// leads to the configuration program and a normal return; a chosen one whose registration is
// absent or malformed throws out of the constructor.
void TCMLinks::create()
{
    try {
        const QString code = m_services.settings->GetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager"));
        QString gmx;
        // A missing modules key is no error at this point. It leaves gmx empty, so "GMC" falls
        // back to KvGmLink.
        if (code == QLatin1String("GMC") && m_services.registry && m_services.registry->keyExists(registry::modulesKey()))
            gmx = m_services.registry->readString(registry::modulesKey(), QStringLiteral("KvGmxLink")).value_or(QString());
        m_linkName = linkNameForCode(code, gmx);
        // Thrown to be caught just below, so that an unknown code and a settings store that raises
        // the same exception take one path.
        if (m_linkName.isEmpty())
            throw EFatalConfigurationError(notConfigured + crlf + QStringLiteral("Run Quenlix Kelvaro's Configuration application."));
    } catch (const EFatalConfigurationError &) {
        warn(notConfigured + crlf + crlf
             + QStringLiteral("You must first configure the contact manager to be used\r\nby Quenlix Kelvaro using the "
                              "configuration application.")
             + crlf + crlf
             + QStringLiteral("Quenlix Kelvaro will now terminate and launch the \r\nconfiguration application for you.  "
                              "If you have any questions\r\non how to proceed, please refer to the VUZadur31 file located\r\n"
                              "in the documentation folder in your server directory."));
        // If the configuration program cannot be started, this throws, and the two steps after it
        // do not run.
        startConfigurationWizard();
        // Set before the callback runs, and it stays set if there is no callback, so Initialize
        // refuses to work on a link that was never determined.
        m_terminating = true;
        if (m_services.terminate)
            m_services.terminate();
        return;
    }

    // The built-in manager is made directly and has no registration.
    if (m_linkName.compare(QLatin1String("KvStandAloneLink"), Qt::CaseInsensitive) == 0)
        return;
    if (!m_services.registry || !m_services.registry->keyExists(registry::modulesKey()))
        throw EFatalConfigurationError(notConfigured + crlf + QStringLiteral("Kelvaro3 modules not found in registry.")
                                       + crlf + QStringLiteral("The registry key %1 does not exist.").arg(registry::modulesKey()));
    const QString clsid = m_services.registry->readString(registry::modulesKey(), m_linkName).value_or(QString());
    if (clsid.isEmpty())
        throw EFatalConfigurationError(notConfigured + crlf + QStringLiteral("%1 value not found in registry.").arg(m_linkName));
    // QUuid::fromString gives a null id for malformed text instead of an error, which is why the
    // next test is needed. Spaces around the registry value are tolerated.
    m_classId = QUuid::fromString(clsid.trimmed());
    if (m_classId.isNull())
        throw EFatalConfigurationError(QStringLiteral("'%1' is not a valid GUID value").arg(clsid));
}

void TCMLinks::startConfigurationWizard()
{
    // Without a launcher nothing is started and nothing is raised; the user has only the warning
    // to go by.
    if (!m_services.launcher)
        return;
    const QString program = QDir(m_services.settings->GetServerPath()).filePath(QStringLiteral("Configuration/KvConfig"));
    auto started = m_services.launcher->startProgram(program, {QStringLiteral("/CMLINKWIZARD")});
    if (!started)
        throw Exception(started.error());
}

void TCMLinks::warn(const QString &text)
{
    if (m_services.prompter)
        m_services.prompter->warning(QStringLiteral("Quenlix Kelvaro"), text);
}

// Returns a borrowed pointer into the object held by m_link, so it must not be kept past the life
// of that link. The text passed in lets each caller word its own assertion.
IOrvContactManager *TCMLinks::contactManager(const char *assertionText) const
{
    auto *cm = queryInterface<IOrvContactManager>(m_link);
    if (!cm)
        throw ELinkAssertion(QString::fromLatin1(assertionText));
    return cm;
}

IOrvModuleConfiguration *TCMLinks::moduleConfiguration() const
{
    auto *mc = queryInterface<IOrvModuleConfiguration>(m_link);
    if (!mc)
        throw ELinkAssertion(QStringLiteral("MC does not support IORVModuleConfiguration"));
    return mc;
}

// Must run before Login and before settings or fields are read. The order inside is fixed: the
// object is created, it names its settings group, and those settings are adjusted and handed back
// to it. Every failure throws, with m_link possibly already set.
void TCMLinks::Initialize()
{
    if (m_terminating)
        throw ELinkAssertion(QStringLiteral("The contact manager link cannot be initialized: the program is terminating."));
    if (m_linkName.compare(QLatin1String("KvStandAloneLink"), Qt::CaseInsensitive) == 0) {
        if (!m_services.createStandAlone)
            throw EFatalConfigurationError(QStringLiteral("Unable to create the contact manager link.") + crlf
                                           + QStringLiteral("This program has no built-in contact manager."));
        m_link = m_services.createStandAlone();
    } else {
        if (!m_services.factory)
            throw EFatalConfigurationError(QStringLiteral("Unable to create the contact manager link.") + crlf
                                           + QStringLiteral("This program cannot load link modules."));
        auto created = m_services.factory->createObject(m_classId);
        if (!created)
            throw EFatalConfigurationError(QStringLiteral("Unable to create the contact manager link.") + crlf + created.error());
        m_link = *created;
    }
    IOrvModuleConfiguration *mc = moduleConfiguration();

    // Only tested for being empty; the link itself was chosen in create().
    const QString code = m_services.settings->GetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager"));
    if (code.isEmpty())
        throw EFatalConfigurationError(QStringLiteral("Unable to determine the contact manager type") + crlf + configurationHint());

    // Kept in a member because GetSetting and GetSettingDef later read from the same group.
    m_dataKey = valueOrRaise(mc->Get_ModuleDataKey());
    QStringList lines = m_dataKey.isEmpty() ? QStringList() : m_services.settings->GetSettingGroup(m_dataKey);
    // Blank lines are dropped first, so a group holding nothing else counts as missing.
    lines.removeAll(QString());
    if (lines.isEmpty())
        throw EFatalConfigurationError(QStringLiteral("Unable to locate the contact manager configuration settings") + crlf
                                       + configurationHint());
    if (const std::optional<CMUser> user = m_services.currentUser ? m_services.currentUser() : std::nullopt) {
        const bool operName = StrToBoolDef(
            m_services.settings->GetSettingDef(QStringLiteral("Options"), QStringLiteral("GMNoteUserName"), QStringLiteral("True")),
            true);
        // The name under which notes are written depends on the user, so it replaces any line from
        // the group. With the option at "False" and a cmUserId of "MARY", the link receives
        // "GMNoteUserName=MARY"; an empty id removes the line.
        setLine(lines, QStringLiteral("GMNoteUserName"), operName ? user->operId : user->cmUserId);
    }
    // This group's link gets its database from the running program's connection string, whatever
    // the group itself says.
    if (m_dataKey.compare(QLatin1String("CMLINK.SA"), Qt::CaseInsensitive) == 0)
        setLine(lines, QStringLiteral("CMDB_Path"), m_services.connectionString);
    // A failed call raises its own error inside valueOrRaise; a plain false means the link refused
    // the settings and becomes the general message.
    if (!valueOrRaise(mc->SetModuleConfiguration(lines.join(crlf))))
        throw EFatalConfigurationError(notConfigured);

    // Reset first, so that running Initialize again with tracking switched off leaves no earlier
    // type behind.
    m_contractType = TContractKind::None;
    m_defaultContractType = TContractKind::None;
    if (StrToBoolDef(contractSetting(QStringLiteral("UseContractTracking")), false)) {
        m_contractType = ContractTypeStringToEnumeration(contractSetting(QStringLiteral("ContractType")));
        m_defaultContractType = ContractTypeStringToEnumeration(contractSetting(QStringLiteral("Contract_Type_Default")));
    }
}

// Needs Initialize to have run, for the link and for the settings group read below. A call that
// fails carries the link's error text and the hint, while a plain refusal has no further text to
// show.
void TCMLinks::Login(const QString &user, const QString &password)
{
    IOrvContactManager *cm = contactManager("CM does not support IORVContactManager");
    auto loggedIn = cm->Login(user, password);
    if (!loggedIn)
        throw EFatalConfigurationError(QStringLiteral("Unable to login to the contact manager") + crlf + loggedIn.error()
                                       + crlf + configurationHint());
    if (!*loggedIn)
        throw EFatalConfigurationError(QStringLiteral("Unable to login to the contact manager"));
    // Choosing a database is optional: links without this interface, or with no default set, stay
    // on whatever the login gave them.
    if (auto *databases = queryInterface<IOrvContactManagerDatabase>(m_link)) {
        const QString database = GetSetting(QStringLiteral("DefaultDatabase"));
        if (!database.isEmpty())
            (void)databases->SelectDatabase(database); // the result is not checked
    }
}

QString TCMLinks::GetSetting(const QString &name)
{
    // Called for its check alone: it raises when the link offers no configuration interface,
    // before m_dataKey is used.
    moduleConfiguration();
    return m_services.settings->GetSetting(m_dataKey, name);
}

QString TCMLinks::GetSettingDef(const QString &name, const QString &defaultValue)
{
    moduleConfiguration();
    return m_services.settings->GetSettingDef(m_dataKey, name, defaultValue);
}

bool TCMLinks::RequireAltContacts()
{
    // The interface is tested first, so for a link without alternate contacts the setting is not
    // even read and the answer is no.
    return queryInterface<IOrvAlternateContacts>(m_link)
           && StrToBoolDef(GetSettingDef(QStringLiteral("RequireAltLink"), QStringLiteral("0")), false);
}

bool TCMLinks::UseAltContacts()
{
    return queryInterface<IOrvAlternateContacts>(m_link)
           && StrToBoolDef(GetSettingDef(QStringLiteral("UseAltCMLevel"), QStringLiteral("0")), false);
}

bool TCMLinks::isAlternateMapping(const QString &fieldName)
{
    auto *alt = queryInterface<IOrvAlternateContacts>(m_link);
    // A link without alternate contacts answers false for every field, so all reads and writes
    // then use the contact's own id.
    return alt && valueOrRaise(alt->IsAlternateMapping(fieldName));
}

QString TCMLinks::GetMappedField(const QString &contactId, const QString &altContactId, const QString &fieldName)
{
    // Comes before the id check on purpose: a mapping that is not set up reads as empty, even when
    // the contact id is empty too.
    if (fieldName.isEmpty())
        return QString();
    if (contactId.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to get mapped contact field.  Invalid contact id"));
    // The ignored contact reads as empty here, whereas GetContactField shows a row of marks for
    // it.
    if (contactId == m_ignoredContactId)
        return QString();
    IOrvContactManager *cm = contactManager("CM does not support IORVContactManager");
    try {
        // An alternate field is read from the alternate contact's record. With no such contact the
        // value is empty and the link is not asked to load anything.
        if (isAlternateMapping(fieldName)) {
            if (altContactId.isEmpty())
                return QString();
            return valueOrRaise(cm->LoadContact(altContactId, fieldName));
        }
        return valueOrRaise(cm->LoadContact(contactId, fieldName));
    } catch (const std::exception &e) {
        // The program's own exceptions carry their text as a QString; others are read through
        // what() as UTF-8. Either way callers see one exception type that names the field.
        const QString message = dynamic_cast<const Exception *>(&e) ? static_cast<const Exception &>(e).message()
                                                                     : QString::fromUtf8(e.what());
        throw EContactManagerException(
            QStringLiteral("Unable to retrieve value for field %1 from contact manager.\r\n%2").arg(fieldName, message));
    }
}

// Returns one value per name, in the same order, with an empty text where a name is empty. When
// the link can load several fields at once, the contact's own fields go out in one call and only
// alternate ones are read singly.
QStringList TCMLinks::GetMappedFields(const QString &contactId, const QString &altContactId, const QStringList &fieldNames)
{
    QStringList values(fieldNames.size());
    auto *batch = queryInterface<IOrvContactFields>(m_link);
    // The single reads also keep the special cases in one place: an empty id raises there and the
    // ignored contact gives empty values.
    if (!batch || contactId.isEmpty() || contactId == m_ignoredContactId) {
        for (qsizetype i = 0; i < fieldNames.size(); ++i)
            values[i] = GetMappedField(contactId, altContactId, fieldNames.at(i));
        return values;
    }
    QStringList own;
    // Remembers where each batched name belongs. For "A", "", "B" the batch is "A", "B" and the
    // positions are 0 and 2, so the second value read lands in slot 2.
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < fieldNames.size(); ++i) {
        if (fieldNames.at(i).isEmpty())
            continue;
        if (isAlternateMapping(fieldNames.at(i))) {
            // Outside the try block, so an error already worded by GetMappedField is not wrapped a
            // second time.
            values[i] = GetMappedField(contactId, altContactId, fieldNames.at(i));
            continue;
        }
        own << fieldNames.at(i);
        positions << i;
    }
    if (own.isEmpty())
        return values;
    try {
        const QStringList read = valueOrRaise(batch->LoadContactFields(contactId, own));
        // Bounded by both sizes: a reply that is too short leaves the remaining values empty
        // instead of reading past its end.
        for (qsizetype k = 0; k < positions.size() && k < read.size(); ++k)
            values[positions.at(k)] = read.at(k);
    } catch (const std::exception &e) {
        const QString message = dynamic_cast<const Exception *>(&e) ? static_cast<const Exception &>(e).message()
                                                                     : QString::fromUtf8(e.what());
        throw EContactManagerException(QStringLiteral("Unable to retrieve value for field %1 from contact manager.\r\n%2")
                                           .arg(own.join(QStringLiteral(", ")), message));
    }
    return values;
}

// Returns what the contact manager holds, not the values of an open transaction, but passes each
// value to that transaction to keep.
QStringList TCMLinks::ReadContactFields(const QString &contactId, const QString &altContactId, const QStringList &fieldNames)
{
    const QStringList values = GetMappedFields(contactId, altContactId, fieldNames);
    if (TContactTransaction *t = contactId == m_ignoredContactId ? nullptr : findTransaction(contactId))
        for (qsizetype i = 0; i < fieldNames.size() && i < values.size(); ++i)
            t->KeepReadValue(fieldNames.at(i), values.at(i));
    return values;
}

TContactTransaction *TCMLinks::findTransaction(const QString &contactId) const
{
    // Ids are compared without regard to case. The pointer returned stays valid while other
    // transactions are added, because the list holds owning pointers, but not once its own
    // transaction is committed or aborted.
    for (const auto &t : m_transactions) {
        if (t->ContactId().compare(contactId, Qt::CaseInsensitive) == 0)
            return t.get();
    }
    return nullptr;
}

QString TCMLinks::GetContactField(const QString &contactId, const QString &altContactId, const QString &fieldName)
{
    if (contactId.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to get contact field.  Invalid contact id"));
    if (fieldName.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to get contact field.  Field not specified."));
    if (contactId == m_ignoredContactId)
        return QStringLiteral("########");
    // An open transaction answers in place of the link. It was given its alternate contact when it
    // started, so the one passed here is not used.
    if (TContactTransaction *t = findTransaction(contactId))
        return t->GetContactField(fieldName);
    return GetMappedField(contactId, altContactId, fieldName);
}

void TCMLinks::PutContactField(const QString &contactId, const QString &altContactId, const QString &fieldName,
                               const QString &value)
{
    if (contactId.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to set contact field value.  Invalid contact id."));
    if (fieldName.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to set contact field value.  Field not specified."));
    if (contactId == m_ignoredContactId)
        return;
    // Inside a transaction the value is handed over and nothing is sent to the link from here;
    // otherwise the update goes out at once.
    if (TContactTransaction *t = findTransaction(contactId)) {
        t->PutContactField(fieldName, value);
        return;
    }
    IOrvContactManager *cm = contactManager("CM does not support IORVContactManager interface.");
    if (isAlternateMapping(fieldName)) {
        // False means the update was refused, and the reason is then asked for separately. The
        // prefix tells whether the alternate or the contact's own record was being written.
        if (!valueOrRaise(cm->UpdateContact(altContactId, fieldName, value)))
            throw EContactManagerException(QStringLiteral("CMAltUpdate: ") + valueOrRaise(cm->ErrorResultString()));
    } else if (!valueOrRaise(cm->UpdateContact(contactId, fieldName, value))) {
        throw EContactManagerException(QStringLiteral("CMUpdate: ") + valueOrRaise(cm->ErrorResultString()));
    }
}

void TCMLinks::StartContactTransaction(const QString &contactId, const QString &altContactId)
{
    if (contactId.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to start contact transaction.  Invalid contact id"));
    // Transactions do not nest: a second start for the same contact changes nothing, the first
    // alternate id stays, and a single commit or abort ends it.
    if (findTransaction(contactId))
        return;
    m_transactions.push_back(std::make_unique<TContactTransaction>(contactId, altContactId, m_link));
}

void TCMLinks::CommitContactTransaction(const QString &contactId)
{
    if (contactId.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to commit contact transaction.  Invalid contact id"));
    TContactTransaction *t = findTransaction(contactId);
    if (!t)
        throw Exception(QStringLiteral("Contact transaction not found"));
    t->SaveModifiedContactData(); // a refusal leaves the transaction open
    // Removed by address, after saving. The pointer is invalid from here on.
    std::erase_if(m_transactions, [t](const auto &p) { return p.get() == t; });
}

void TCMLinks::AbortContactTransaction(const QString &contactId)
{
    if (contactId.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to abort contact transaction.  Invalid contact id"));
    TContactTransaction *t = findTransaction(contactId);
    if (!t)
        throw Exception(QStringLiteral("Contact transaction not found"));
    // Dropped without a call to SaveModifiedContactData, which is the whole difference from a
    // commit.
    std::erase_if(m_transactions, [t](const auto &p) { return p.get() == t; });
}

QString TCMLinks::contractSetting(const QString &name)
{
    // An installation without the contract-tracking group does not track contracts.
    try {
        return m_services.settings->GetSetting(contractGroup, name);
    } catch (const EFatalConfigurationError &) {
        return QString();
    }
}

bool TCMLinks::hasFieldRecord(IOrvContactMultiLevel *multi, const QString &contactId, const QString &mapping)
{
    // Links without multiple levels have no such check, so the record counts as present.
    return !multi || valueOrRaise(multi->CheckContactField(contactId, mapping));
}

// Works in stages: rule out missing company links, read the active flag, settle the kind, then
// create a contract if the fields that kind needs are filled. An empty result means there is no
// usable contract; showWarnings only decides whether a missing record is also reported to the
// user.
ContractRef TCMLinks::GetContract(const QString &contactId, const QString &altContactId, bool showWarnings)
{
    if (contactId.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to get contract.  Invalid contact id"));
    bool valid = true;
    auto *multi = queryInterface<IOrvContactMultiLevel>(m_link);
    const bool altLevel = queryInterface<IOrvAlternateContacts>(m_link) != nullptr;
    auto mapping = [this](const QString &name) { return contractSetting(name); };

    // One tracking field on the alternate record is enough to give up, since it could not be read
    // without an alternate id. The first one found ends the search, so the user sees a single
    // warning.
    if (altLevel && altContactId.isEmpty()) {
        for (const QString &name : contractMappings()) {
            if (isAlternateMapping(mapping(name))) {
                if (showWarnings)
                    warn(QStringLiteral("Unable to load the contract tracking data for this contact.\r\n\r\nThe contract "
                                        "tracking fields are on a company record, and \r\nit appears that there is no link "
                                        "to a valid company record from\r\nthe current contact."));
                return {};
            }
        }
    }
    if (contactId == m_ignoredContactId)
        return {};

    TContractKind kind = TContractKind::None;
    const QString active = mapping(QStringLiteral("MAP_CT_Active"));
    if (!active.isEmpty()) {
        if (!hasFieldRecord(multi, contactId, active))
            valid = false;
        const QString value = GetMappedField(contactId, altContactId, active);
        if (!value.isEmpty()) {
            const QChar c = value.at(0).toUpper();
            // "No" gives Null, which still yields a contract object, unlike None. "Yes" gives the
            // configured type, which is None when tracking is switched off, so the contact then
            // has no contract.
            kind = c == QLatin1Char('N') ? TContractKind::Null : c == QLatin1Char('Y') ? m_contractType : TContractKind::None;
        }
    }
    // With the dynamic type each contact names its own kind by the first letter of its type field:
    // "Fixed" gives Fixed, and an empty field gives the configured default.
    if (kind == TContractKind::Dynamic) {
        const QString type = GetMappedField(contactId, altContactId, mapping(QStringLiteral("MAP_CT_Type")));
        const QChar c = type.isEmpty() ? QChar() : type.at(0);
        kind = c == QLatin1Char('F')   ? TContractKind::Fixed
               : c == QLatin1Char('I') ? TContractKind::Incident
               : c == QLatin1Char('M') ? TContractKind::Timed
               : c == QLatin1Char('R') ? TContractKind::BillingRate
                                       : m_defaultContractType;
    }

    // A factory supplied by the program takes precedence over the built-in one.
    ContractFactory *factory = m_services.contracts ? m_services.contracts : m_trackedContracts.get();
    ContractRef result;
    // Both values of a pair must be there for a contract of that kind.
    auto pair = [&](const QString &first, const QString &second) {
        const QString a = mapping(first);
        const QString b = mapping(second);
        // Both records are checked before any value is read, and a missing one is noted in the
        // outer flag for the test at the end. An unset mapping reads as empty, so the pair then
        // counts as incomplete.
        if (!hasFieldRecord(multi, contactId, a))
            valid = false;
        if (!hasFieldRecord(multi, contactId, b))
            valid = false;
        return !GetMappedField(contactId, altContactId, a).isEmpty() && !GetMappedField(contactId, altContactId, b).isEmpty();
    };
    switch (kind) {
    case TContractKind::None:
        return {};
    case TContractKind::Null:
        result = factory->createContract(kind, contactId, altContactId);
        break;
    case TContractKind::Fixed:
    case TContractKind::BillingRate:
        if (pair(QStringLiteral("MAP_CT_StartDate"), QStringLiteral("MAP_CT_EndDate")))
            result = factory->createContract(kind, contactId, altContactId);
        break;
    case TContractKind::Incident:
    case TContractKind::Timed:
        if (pair(QStringLiteral("MAP_CT_Purchased"), QStringLiteral("MAP_CT_Used")))
            result = factory->createContract(kind, contactId, altContactId);
        break;
    // Reached only when the configured default is itself dynamic and the contact's type field did
    // not settle the kind; no contract results.
    case TContractKind::Dynamic:
        break;
    }
    // Even a contract already created is dropped when one of its fields had no account record
    // behind it, so callers never get one based on missing data. Kind None returned earlier and
    // causes no warning.
    if (multi && !valid) {
        result.reset();
        if (showWarnings)
            warn(QStringLiteral("Unable to load the contract tracking data for this contact.\r\n\r\nThe contract tracking "
                                "fields are on an account record, and \r\nit appears that there is no link to a valid "
                                "account record from\r\nthe current contact."));
    }
    return result;
}

} // namespace kv::cmlinks
