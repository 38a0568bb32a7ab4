/*
 * Holds the wizard's working state: the settings document, the chosen theme's document, the
 * database connection and the secret box. create() builds it in stages and stops at the first one
 * that cannot go on. ValidateUser then fills in the contact manager's user and password, which
 * Initialize needs to fetch the fields and to update the settings, so the calls belong in that
 * order. Changes stay in memory until SaveSettings writes the file. The root's `flags` attribute
 * describes the form of stored passwords and must stay in step with them.
 */
#include "qualifyeditors.h"

#include "wizardpages.h"

#include <status/settings/statuspasswords.h>
#include <status/settings/statussettings.h>

#include <contract/linkinterfaces.h>
#include <contract/linkmodules.h>
#include <core/exception.h>
#include <linkclient/cmlinks.h>
#include <passwords/userpasswords.h>
#include <registry/registry.h>
#include <secrets/secretbox.h>
#include <program/programcontext.h>
#include <serverfolder/serverfolder.h>
#include <settings/kelvarosettings.h>
#include <standalone/orvstandalonecmlink.h>

#include <QDir>
#include <QFileInfo>

namespace kv::status {

namespace {

const QString notInstalled = QStringLiteral("Unable to start Quenlix Kelvaro Inquiry Status wizard.\r\n"
                                            "It does not appear that Kelvaro is installed on this machine.");
const QString noDataLink = QStringLiteral("Unable to start Quenlix Kelvaro Inquiry Status wizard.\r\n"
                                          "It does not appear that Kelvaro 5.0 is installed on this machine.");

// The contact manager through the link client: logs in and lists the fields
// with their prompts.
Result<QList<ContactManagerField>> linkClientFields(std::shared_ptr<db::Connection> connection, const registry::Registry *registry,
                                                    const QString &serverDir, const QString &user, const QString &password)
{
    // The link layer reports some failures by throwing; the handler at the end turns a kv
    // Exception into an ordinary failure result.
    try {
        TConfigureKelvaroSettings settings(connection, registry);
        settings.ForceServerPath(serverDir);
        // The services hold bare pointers to the settings and the factory. Both are declared
        // before `links`, so they are destroyed after it.
        std::unique_ptr<cmlinks::LinkObjectFactory> factory;
        if (registry)
            factory = std::make_unique<cmlinks::LinkObjectFactory>(*registry);
        cmlinks::CMLinksServices s;
        s.settings = &settings;
        s.registry = registry;
        s.factory = factory.get();
        // The lambda captures the shared pointer by value, which keeps the connection alive as
        // long as the lambda exists.
        s.createStandAlone = [connection] { return std::make_shared<cmlinks::TOrvStandAloneCMLink>(connection); };
        s.connectionString = connection->dataLink().dataSource;
        s.terminate = [] {};
        cmlinks::TCMLinks links(s);
        // The terminate callback above does nothing, so the state must be asked for here, before
        // Initialize is called.
        if (links.terminating())
            return makeError(ErrorKind::NotConfigured, QStringLiteral("The contact manager link is not configured."));
        links.Initialize();
        auto *cm = cmlinks::queryInterface<cmlinks::IOrvContactManager>(links.CMLink());
        // A link without a contact manager is not an error; it simply has no fields.
        if (!cm)
            return QList<ContactManagerField>();
        (void)cm->KVConnect(0, 0);
        auto loggedIn = cm->Login(user, password);
        if (!loggedIn)
            return loggedIn.failure().withContext(QStringLiteral("Unable to login to the contact manager: "))
                .as(ErrorKind::Refused);
        // The login can fail in two ways: the call itself fails, handled above, or it works and
        // answers no. Both reach the caller as Refused.
        if (!*loggedIn)
            return makeError(ErrorKind::Refused, QStringLiteral("The contact manager refused the login of \"%1\".").arg(user));
        auto list = cm->GetFieldList();
        if (!list)
            return list.failure();
        auto *prompts = cmlinks::queryInterface<cmlinks::IOrvContactFieldPrompt>(links.CMLink());
        QList<ContactManagerField> fields;
        // The result may hold a null list, which the condition tests on each pass; the outcome is
        // then an empty field list.
        for (int i = 0; *list && i < (*list)->Count(); ++i) {
            const QString line = (*list)->Item(i);
            // The part before the first "=" is the name: "CITY=Town" gives "CITY", and a line
            // without "=" is taken whole. The name also serves as the prompt when no prompt can be
            // had.
            const QString name = line.section(QLatin1Char('='), 0, 0);
            QString prompt = name;
            if (prompts)
                prompt = prompts->GetFieldPrompt(name).valueOr(name);
            fields.append({prompt, name});
        }
        return fields;
    } catch (const Exception &e) {
        return makeError(ErrorKind::Failed, e.message());
    }
}

} // namespace

TQualifyEditors::~TQualifyEditors() = default;

Result<std::unique_ptr<TQualifyEditors>> TQualifyEditors::create(Setup setup)
{
    std::unique_ptr<TQualifyEditors> q(new TQualifyEditors);
    q->m_setup = std::move(setup);
    registry::Registry &registry = *q->m_setup.registry;
    auto server = ServerFolder::fromRegistry(registry);
    if (!server)
        return makeError(ErrorKind::NotConfigured, notInstalled);
    QString root = registry.readString(registry::productKey(), rootDirValue()).value_or(QString()).trimmed();
    // Without a configured root the program folder is used and written to the registry for the
    // next start. A failed write is ignored, since the folder is already known for this run.
    if (root.isEmpty()) {
        root = q->m_setup.programDir;
        (void)registry.writeString(registry::productKey(), rootDirValue(), QDir::toNativeSeparators(root));
    }
    // Later code appends file names directly to the root, so it must use "/" and end with one.
    root = QDir::fromNativeSeparators(server->localPath(root));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    q->m_rootDir = root;
    q->m_serverDir = server->path();

    const QString fields = findInFolder(root, fieldsFileName());
    // The field file is optional and its absence leaves the list empty, but a file that exists and
    // cannot be read stops the start.
    if (QFileInfo::exists(fields)) {
        auto list = readInquiryFields(fields);
        if (!list)
            return list.failure();
        for (const TXMLAttributes &a : list->fields)
            q->m_inquiryFields.append({a.Values(QStringLiteral("name")), a.Values(QStringLiteral("FieldName"))});
    }
    const QString settingsPath = findInFolder(root, settingsFileName());
    if (QFileInfo::exists(settingsPath)) {
        auto document = loadXmlFile(settingsPath);
        if (!document)
            return document.failure();
        q->m_settings.Parse((*document)->XML());
    } else {
        // Without a settings file the document still needs a root element, because the methods
        // below use RootElement() without a null check.
        q->m_settings.Parse(QStringLiteral("<qnkvstatpublishconfig/>"));
    }
    // The snapshot comes before the theme is set and the passwords are converted, so changes made
    // by those steps are not in it.
    q->m_originalConfig = q->m_settings.XML();
    // A theme file that cannot be loaded does not stop the start; SetTemplate then leaves an empty
    // theme document.
    if (!q->GetTemplateName().isEmpty())
        (void)q->SetTemplate(q->GetTemplateName());

    const auto udl = program::findDataLink(*server);
    if (!udl)
        return makeError(ErrorKind::NotConfigured, noDataLink);
    auto connection = db::Connection::openUdl(*udl);
    if (!connection)
        return connection.failure();
    q->m_connection = *connection;
    auto box = secrets::SecretBox::forServerFolder(server->path());
    if (!box)
        return box.failure();
    // convertPasswords uses the box, so it must be in place before that call.
    q->m_box = std::make_unique<secrets::SecretBox>(*box);
    if (auto converted = q->convertPasswords(); !converted)
        return converted.failure();
    return q;
}

Result<void> TQualifyEditors::convertPasswords()
{
    // Every stored password ends up sealed; the file then holds the current
    // form (bit 2) and no older one.
    TXMLElement *root = m_settings.RootElement();
    const int flags = intAttribute(root, QStringLiteral("flags"));
    struct Stored {
        TXMLElement *element;
        QString name;
    };
    // The second element is null when the settings have no publish location, and the loop skips
    // it.
    const Stored stored[] = {{root, QStringLiteral("cmpassword")},
                             {m_settings.GetElement(QStringLiteral("publishlocation")), QStringLiteral("ftppassword")}};
    for (const Stored &s : stored) {
        if (!s.element)
            continue;
        const QString value = attribute(s.element, s.name);
        // Sealed values are left alone, so running this again changes nothing.
        if (value.isEmpty() || secrets::SecretBox::isSealed(value))
            continue;
        auto plain = readStoredPassword(value, flags, m_box.get());
        if (!plain)
            return plain.failure();
        s.element->Attributes().SetValue(s.name, m_box->protect(*plain));
    }
    // Done after the loop, because older values must be read with the old flags. The test is true
    // if the legacy bit is set or the hex bit is clear; the new value corrects those two and keeps
    // all other bits.
    if ((flags & (LegacyPasswordsFlag | HexPasswordsFlag)) != HexPasswordsFlag)
        root->Attributes().SetValue(QStringLiteral("flags"), QString::number((flags & ~LegacyPasswordsFlag) | HexPasswordsFlag));
    return {};
}

// Creates the element under the root when it is missing, so a caller can write to the result at
// once.
TXMLElement *TQualifyEditors::child(const QString &name)
{
    TXMLElement *e = m_settings.GetElement(name);
    return e ? e : m_settings.RootElement()->AddElement(name);
}

TXMLElement *TQualifyEditors::TemplateOptions()
{
    TXMLElement *e = m_theme.GetElement(QStringLiteral("options"));
    return e ? e : m_theme.RootElement()->AddElement(QStringLiteral("options"));
}

TXMLElement *TQualifyEditors::TemplateVariables()
{
    TXMLElement *e = m_theme.GetElement(QStringLiteral("variables"));
    return e ? e : m_theme.RootElement()->AddElement(QStringLiteral("variables"));
}

QString TQualifyEditors::GetTemplateName() const
{
    return m_settings.RootElement()->Attributes().Values(QStringLiteral("template"));
}

Result<void> TQualifyEditors::SetTemplate(const QString &name)
{
    if (!isPlainFileName(name))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("\"%1\" is not a theme name.").arg(name));
    // The name is recorded before the file is loaded, so it remains in the settings even if
    // loading fails and the theme document becomes an empty one.
    m_settings.RootElement()->Attributes().SetValue(QStringLiteral("template"), name);
    auto document = loadXmlFile(findInFolder(findInFolder(m_rootDir, themesFolderName()), name + QStringLiteral(".xml")));
    if (!document) {
        m_theme.Parse(QStringLiteral("<template/>"));
        return document.failure();
    }
    m_theme.Parse((*document)->XML());
    return {};
}

// Looks without creating anything, unlike setHelpText; a missing element gives empty text.
QString TQualifyEditors::helpText(const QString &name) const
{
    const TXMLElement *options = m_settings.GetElement(QStringLiteral("indexoptions"));
    const TXMLElement *help = options ? options->GetElement(name) : nullptr;
    return help ? decodeHelpText(help->Text()) : QString();
}

void TQualifyEditors::setHelpText(const QString &name, const QString &text)
{
    TXMLElement *options = IndexOptions();
    TXMLElement *help = options->GetElement(name);
    if (!help)
        help = options->AddElement(name);
    help->SetText(encodeHelpText(text));
}

// False means the login is not accepted, while a failure means it could not be checked. Only a
// true result leaves both contact manager values ready for Initialize.
Result<bool> TQualifyEditors::ValidateUser(const QString &userName, const QString &password)
{
    if (userName.trimmed().isEmpty())
        return false;
    // The name is passed as a bound parameter, so quotes in it do not alter the statement. The
    // order makes the choice of row repeatable if several users share a name.
    auto rows = m_connection->query(QStringLiteral("select USERS_ID, SUPERVISOR, OP_CM_USERID, OP_CM_PASSWORD, OP_CM_PASSWORD_PROT "
                                                   "from USERS where OPERID = :user order by USERS_ID"),
                                    {{QStringLiteral(":user"), userName}});
    if (!rows)
        return rows.failure();
    if ((*rows)->isEmpty())
        return false;
    auto &r = **rows;
    auto check = CheckUserPassword(*m_connection, r.value(0).toLongLong(), userName, password);
    if (!check)
        return check.failure();
    // A correct password is not enough: the user must also be a supervisor. Both cases give the
    // same answer.
    if (*check != PasswordCheck::Accepted || !r.value(1).toBool())
        return false;
    m_cmUser = r.value(2).toString();
    // Column numbers follow the select list, so 4 is OP_CM_PASSWORD_PROT and 3 is OP_CM_PASSWORD;
    // changing the list means changing these numbers.
    auto cmPassword = RevealContactManagerPassword(m_serverDir, r.value(4).toString(), r.value(3).toString(), m_cmUser);
    if (!cmPassword)
        return cmPassword.failure();
    m_cmPassword = *cmPassword;
    return true;
}

Result<void> TQualifyEditors::Initialize()
{
    // A function given in the setup takes the place of the link client.
    auto fields = m_setup.contactFields
                      ? m_setup.contactFields(m_cmUser, m_cmPassword)
                      : linkClientFields(m_connection, m_setup.registry, m_serverDir, m_cmUser, m_cmPassword);
    // The settings are touched only after this point, so a refused login leaves them as they were.
    if (!fields)
        return fields.failure();
    m_cmFields = *fields;
    TXMLAttributes &a = m_settings.RootElement()->Attributes();
    // The other flag bits come from the theme and replace those in the settings. The two password
    // bits are set here to match the sealed value stored below.
    const int themeFlags = intAttribute(m_theme.RootElement(), QStringLiteral("flags"));
    a.SetValue(QStringLiteral("flags"), QString::number((themeFlags & ~LegacyPasswordsFlag) | HexPasswordsFlag));
    a.SetValue(QStringLiteral("cmuser"), m_cmUser);
    a.SetValue(QStringLiteral("cmpassword"), m_box->protect(m_cmPassword));
    return {};
}

Result<QString> TQualifyEditors::protect(const QString &plain) const
{
    return m_box->protect(plain);
}

Result<QString> TQualifyEditors::reveal(const QString &stored) const
{
    // The flags are read at the time of the call, so `stored` must be in the form that the
    // settings currently declare.
    return readStoredPassword(stored, intAttribute(m_settings.RootElement(), QStringLiteral("flags")), m_box.get());
}

Result<void> TQualifyEditors::SaveSettings()
{
    // A failed save returns here, before UpdateConfigFlag is reached.
    if (auto r = saveXmlFile(m_settings, m_rootDir + settingsFileName()); !r)
        return r;
    UpdateConfigFlag();
    return {};
}

void TQualifyEditors::ClearUnusedContactFilters()
{
    // A temporary page model is enough, since leave() works on the settings held by this object.
    FilterPageModel(*this, FilterPageModel::Kind::Contacts).leave();
}

void TQualifyEditors::ClearUnusedInquiryFields()
{
    FilterPageModel(*this, FilterPageModel::Kind::Inquiries).leave();
}

// Tells three cases apart: " 30 " gives 30, blank text gives an empty optional, and "-1", "3.5" or
// "abc" gives an error. An empty optional is not the same as 0, which is a valid number of days.
Result<std::optional<int>> TQualifyEditors::parseClosedDays(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::optional<int>();
    bool ok = false;
    const int days = t.toInt(&ok);
    if (!ok || days < 0)
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("\"%1\" is not a number of days. Type a whole number of days, 0 or more, or leave it empty.").arg(t));
    return std::optional<int>(days);
}

} // namespace kv::status
