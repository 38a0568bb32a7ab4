/*
 * Implements a contact manager link that keeps its contacts and companies in memory, so tests can
 * drive link callers without a real contact manager. A caller has to pass an accepted
 * configuration first and then log in; field lists, searches, loads and updates fail before that.
 * Trouble is reported in two ways: a refusal returns false and leaves its text for
 * ErrorResultString, while a broken call returns an error Result that carries its own message.
 * Through ITestLinkControl a test reaches the same maps and logs that the link methods use, so it
 * can change the data and see what was asked.
 */
#include "testlinkcontrol.h"

#include <contract/linkplugin.h>

#include <QRegularExpression>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace kvtest {

using namespace kv::cmlinks;
using kv::Result;

namespace {

// The contacts every new object starts with.
QMap<QString, TestContact> seedContacts()
{
    QMap<QString, TestContact> c;
    // The first brace holds the fields, the second the ids of linked companies. The three contacts
    // cover two links, none, and one shared with another contact.
    c[QStringLiteral("C-100")] = {{{QStringLiteral("Contact"), QStringLiteral("Ann O'Hara")},
                                  {QStringLiteral("Phone1"), QStringLiteral("555-0100")},
                                  {QStringLiteral("Email"), QStringLiteral("ann@example.com")},
                                  {QStringLiteral("Active"), QStringLiteral("Y")}},
                                 {QStringLiteral("CO-1"), QStringLiteral("CO-2")}};
    c[QStringLiteral("C-200")] = {{{QStringLiteral("Contact"), QStringLiteral("Bert Brown")},
                                  {QStringLiteral("Phone1"), QStringLiteral("555-0200")},
                                  {QStringLiteral("Email"), QStringLiteral("bert@example.com")}},
                                 {}};
    c[QStringLiteral("C-300")] = {{{QStringLiteral("Contact"), QStringLiteral("Cleo Annard")},
                                  {QStringLiteral("Phone1"), QStringLiteral("555-0300")},
                                  {QStringLiteral("Email"), QStringLiteral("cleo@example.com")}},
                                 {QStringLiteral("CO-2")}};
    return c;
}

QMap<QString, QMap<QString, QString>> seedCompanies()
{
    QMap<QString, QMap<QString, QString>> c;
    c[QStringLiteral("CO-1")] = {{QStringLiteral("Name"), QStringLiteral("Acme Ltd")},
                                 {QStringLiteral("City"), QStringLiteral("Leeds")},
                                 {QStringLiteral("Contract"), QStringLiteral("F")}};
    // This company has no Contract entry, so loading that field gives an empty text, while CO-1
    // gives "F".
    c[QStringLiteral("CO-2")] = {{QStringLiteral("Name"), QStringLiteral("Brill & Co")},
                                 {QStringLiteral("City"), QStringLiteral("York")}};
    return c;
}

// Each object seeds its own data, so changes made through one do not show in another. The object
// state is plain members without locking.
class TestLink final
    : public LinkObject<IOrvContactManager, IOrvContactEmailSearch, IOrvModuleInfo, IOrvModuleConfiguration,
                        IOrvContactManagerDatabase, IOrvSecondaryContacts, IOrvContactActivity, IOrvAlternateContacts,
                        IOrvContactMultiLevel, ITestLinkControl> {
public:
    TestLink() : m_contacts(seedContacts()), m_companies(seedCompanies()) {}

    // ITestLinkControl
    QMap<QString, TestContact> &contacts() override { return m_contacts; }
    QMap<QString, QMap<QString, QString>> &companies() override { return m_companies; }
    // The logs are handed out by reference, so a test can clear them between steps.
    QStringList &updates() override { return m_updates; }
    QStringList &loads() override { return m_loads; }
    QString configuration() const override { return m_config; }
    QString selectedDatabase() const override { return m_database; }
    QStringList &activities() override { return m_activities; }

    // IOrvModuleInfo
    Result<QString> Get_ModuleVersion() override { return QStringLiteral("1.0.0.0"); }
    Result<QString> Get_ModuleName() override { return QStringLiteral("KvTestLink"); }
    Result<QString> Get_ModuleUpdateUrl() override { return QStringLiteral("https://updates.invalid/testlink"); }
    Result<QString> Get_ModuleDescription() override { return QStringLiteral("Contact Manager Link for tests"); }

    // IOrvModuleConfiguration
    Result<QString> Get_ModuleDataKey() override { return QStringLiteral("CMLINK.GM"); }
    Result<bool> SetModuleConfiguration(const QString &config) override
    {
        // Stored before the checks, so configuration() also returns a text that was refused.
        m_config = config;
        // Plain substring switches choose the outcome: "Broken=1" gives a refusal with an error
        // text, "Crash=1" a failed call. If both are present, the refusal wins.
        if (config.contains(QLatin1String("Broken=1"))) {
            m_error = QStringLiteral("The settings name no GoldMine folder.");
            return false;
        }
        if (config.contains(QLatin1String("Crash=1")))
            return kv::makeError(QStringLiteral("The contact manager could not be reached."));
        m_configured = true;
        return true;
    }

    // IOrvContactManager
    Result<bool> Login(const QString &user, const QString &password) override
    {
        // The special user names are compared exactly and come before the configuration and
        // password check, so they work on an object that was never configured. This one blocks its
        // thread, so no events are handled during the wait.
        if (user == QLatin1String("SLOW")) {
            // A contact manager that takes its time: lets tests end a caller mid-call.
            QThread::sleep(3);
            m_error = QStringLiteral("Login refused for %1.").arg(user);
            return false;
        }
        if (user == QLatin1String("DIALOG")) {
            // A contact manager that asks something in a window of its own:
            // its event loop runs while the caller waits.
            QEventLoop window;
            // The timer has to be started before exec, which does not return until something quits
            // the loop. Unlike the sleep above, events are delivered during these two seconds.
            QTimer::singleShot(2000, &window, &QEventLoop::quit);
            window.exec();
            m_error = QStringLiteral("Login refused for %1.").arg(user);
            return false;
        }
        // The message travels in the Result here, and m_error keeps its earlier text.
        if (user == QLatin1String("CRASH"))
            return kv::makeError(QStringLiteral("The contact manager stopped answering."));
        // Any other user name is accepted, provided a configuration was accepted before and the
        // password is exactly "secret" in lower case.
        if (!m_configured || password != QLatin1String("secret")) {
            m_error = QStringLiteral("Login refused for %1.").arg(user);
            return false;
        }
        m_loggedIn = true;
        return true;
    }
    Result<bool> Logout() override
    {
        // The configuration stays accepted, so a new Login needs no second SetModuleConfiguration.
        m_loggedIn = false;
        return true;
    }
    Result<QString> ErrorResultString() override { return m_error; }

    Result<StringsRef> GetFieldList() override
    {
        if (!m_loggedIn)
            return kv::makeError(QStringLiteral("Not logged in."));
        return makeStrings(fieldLines());
    }
    Result<StringsRef> GetSearchResultFields() override
    {
        if (!m_loggedIn)
            return kv::makeError(QStringLiteral("Not logged in."));
        return makeStrings({QStringLiteral("Contact1.Contact=C,40,Contact"), QStringLiteral("Contact1.Phone1=C,20,Phone")});
    }
    Result<StringsRef> GetSearchableFields() override
    {
        if (!m_loggedIn)
            return kv::makeError(QStringLiteral("Not logged in."));
        // The order is a contract with SearchContacts, whose fieldIndex counts these entries from
        // 0. Change both lists together.
        return makeStrings({QStringLiteral("Contact1.Contact=C,40,Contact"), QStringLiteral("Contact1.Phone1=C,20,Phone"),
                            QStringLiteral("Contact1.Email=C,60,E-mail")});
    }
    Result<StringsRef> GetSearchMethods() override
    {
        // Position 0 is the prefix search in SearchContacts; any other method index there means
        // "Contains".
        return makeStrings({QStringLiteral("Begins With"), QStringLiteral("Contains")});
    }
    Result<StringsRef> SearchContacts(int fieldIndex, int methodIndex, const QString &value) override
    {
        if (!m_loggedIn)
            return kv::makeError(QStringLiteral("Not logged in."));
        // SearchEmailAddress passes field 2 and method 1, which makes it a "Contains" search over
        // Email, so moving an entry here would change that search too.
        static const QStringList searchable = {QStringLiteral("Contact"), QStringLiteral("Phone1"), QStringLiteral("Email")};
        if (fieldIndex < 0 || fieldIndex >= searchable.size())
            return StringsRef(); // no list: the search could not run
        QStringList out;
        for (auto it = m_contacts.cbegin(); it != m_contacts.cend(); ++it) {
            const QString v = it->fields.value(searchable.at(fieldIndex));
            // Searching Contact for "ann" finds only C-100 by prefix, but C-100 and C-300 with
            // "Contains".
            const bool hit = methodIndex == 0 ? v.startsWith(value, Qt::CaseInsensitive) : v.contains(value, Qt::CaseInsensitive);
            // Each hit adds three entries to a flat list: the id, then the values in the order of
            // GetSearchResultFields. No hits give an empty list, which differs from the missing
            // list returned for a bad field index.
            if (hit)
                out << it.key() << it->fields.value(QStringLiteral("Contact")) << it->fields.value(QStringLiteral("Phone1"));
        }
        return makeStrings(out);
    }
    Result<QString> LoadContact(const QString &contactId, const QString &fieldId) override
    {
        // Logged before any check, so refused and failing loads are recorded too, for example as
        // "C-100|Contact1.Phone1".
        m_loads << contactId + QLatin1Char('|') + fieldId;
        if (!m_loggedIn)
            return kv::makeError(QStringLiteral("Not logged in."));
        if (contactId == QLatin1String("THROW"))
            return kv::makeError(QStringLiteral("Record pointer lost"));
        const auto [table, field] = split(fieldId);
        // For company fields the id is that of a company: "CO-1" with "Company.City" gives
        // "Leeds". An unknown id or field gives an empty text and no error, and value() adds
        // nothing to the maps.
        if (table.compare(QLatin1String("Company"), Qt::CaseInsensitive) == 0)
            return m_companies.value(contactId).value(field);
        // Splitting this id would give the field "PRIEMAIL", which the seeded contacts lack, so it
        // is mapped to Email by hand.
        if (fieldId == QLatin1String("KVGMLINK.PRIEMAIL"))
            return m_contacts.value(contactId).fields.value(QStringLiteral("Email"));
        return m_contacts.value(contactId).fields.value(field);
    }
    Result<bool> UpdateContact(const QString &contactId, const QString &fieldId, const QString &value) override
    {
        // Recorded before the checks, so a test also sees updates that were refused.
        m_updates << contactId + QLatin1Char('|') + fieldId + QLatin1Char('|') + value;
        if (!m_loggedIn)
            return kv::makeError(QStringLiteral("Not logged in."));
        if (contactId == QLatin1String("THROW"))
            return kv::makeError(QStringLiteral("Record pointer lost"));
        if (fieldId == QLatin1String("KVGMLINK.PRIEMAIL")) {
            m_error = QStringLiteral("Updating the primary e-mail field can only be performed from within GoldMine.");
            return false;
        }
        const auto [table, field] = split(fieldId);
        if (table.compare(QLatin1String("Company"), Qt::CaseInsensitive) == 0) {
            // The check has to come first, because operator[] below would create a missing
            // company. A field name that is new to an existing company is simply added.
            if (!m_companies.contains(contactId)) {
                m_error = QStringLiteral("Company record %1 not found.").arg(contactId);
                return false;
            }
            m_companies[contactId][field] = value;
            return true;
        }
        // As with companies, this keeps operator[] from creating a contact for an unknown id.
        if (!m_contacts.contains(contactId)) {
            m_error = QStringLiteral("Contact %1 not found.").arg(contactId);
            return false;
        }
        m_contacts[contactId].fields[field] = value;
        return true;
    }
    Result<QString> KVConnect(LinkWord, LinkWord) override { return QString(); }
    Result<LinkRef> Get_ConversionList(LinkWord, LinkWord) override { return LinkRef(); }

    // IOrvContactEmailSearch
    Result<StringsRef> SearchEmailAddress(const QString &address) override { return SearchContacts(2, 1, address); }

    // IOrvContactManagerDatabase
    Result<StringsRef> GetDatabaseList() override
    {
        return makeStrings({QStringLiteral("Main=/data/main"), QStringLiteral("Archive=/data/archive")});
    }
    Result<bool> SelectDatabase(const QString &path) override
    {
        // Only the exact paths from GetDatabaseList are accepted. A refusal leaves the earlier
        // selection in place.
        if (path != QLatin1String("/data/main") && path != QLatin1String("/data/archive")) {
            m_error = QStringLiteral("No database %1.").arg(path);
            return false;
        }
        m_database = path;
        return true;
    }
    Result<bool> SelectDatabaseByIndex(int index) override
    {
        if (index < 0 || index > 1) {
            m_error = QStringLiteral("No database %1.").arg(index);
            return false;
        }
        // The indexes follow the order of GetDatabaseList: 0 is Main, 1 is Archive.
        return SelectDatabase(index == 0 ? QStringLiteral("/data/main") : QStringLiteral("/data/archive"));
    }

    // IOrvSecondaryContacts
    Result<StringsRef> GetSecondaryContacts(const QString &contactId) override
    {
        // An unknown contact gives no list at all, while each known one gets the same single
        // person of seven entries.
        if (!m_contacts.contains(contactId))
            return StringsRef();
        return makeStrings({QStringLiteral("Dee Assistant"), QStringLiteral("555-0101"), QString(), QStringLiteral("Leeds"),
                            QString(), QStringLiteral("LS1"), QStringLiteral("dee@example.com")});
    }

    // IOrvContactActivity
    Result<QString> PutActivity(const QString &activityId, const QString &contactId, bool isFinished,
                                const QString &notepad, const QString &, const QString &reference,
                                const QString &) override
    {
        // The flag is written as 1 or 0, so an unfinished activity without an id for C-100 is
        // logged as "|C-100|0|" followed by notepad and reference. The unnamed parameters are not
        // logged.
        m_activities << QStringLiteral("%1|%2|%3|%4|%5").arg(activityId, contactId).arg(isFinished).arg(notepad, reference);
        // Only a new, unfinished activity gets an id. Its number is the log's length including
        // this entry, so clearing the log restarts the numbering at ACT-1.
        if (!isFinished && activityId.isEmpty())
            return QStringLiteral("ACT-%1").arg(m_activities.size());
        return QString();
    }

    // IOrvAlternateContacts
    Result<bool> IsAlternateMapping(const QString &fieldName) override
    {
        // The dot belongs to the prefix: "company.city" matches, "CompanyX.City" does not.
        return fieldName.startsWith(QLatin1String("Company."), Qt::CaseInsensitive);
    }
    Result<StringsRef> GetAltResultFields() override
    {
        return makeStrings({QStringLiteral("Company.Name=C,40,Company"), QStringLiteral("Company.Phone=C,20,Phone"),
                            QStringLiteral("Company.City=C,30,City")});
    }
    Result<StringsRef> GetLinkedAltList(const QString &value) override
    {
        QStringList out;
        for (const QString &id : m_contacts.value(value).companies) {
            const auto company = m_companies.value(id);
            // Four entries per company: the id, then values in the order of GetAltResultFields,
            // with the fixed text "(list)" in the phone's place. C-300 gives CO-2, Brill & Co,
            // (list), York; a contact without companies gives an empty list.
            out << id << company.value(QStringLiteral("Name")) << QStringLiteral("(list)")
                << company.value(QStringLiteral("City"));
        }
        return makeStrings(out);
    }

    // IOrvContactMultiLevel: company fields need a linked company record.
    Result<bool> CheckContactField(const QString &contactId, const QString &fieldId) override
    {
        if (!fieldId.startsWith(QLatin1String("Company."), Qt::CaseInsensitive))
            return true;
        // "Company.City" is true for C-100 and false for C-200, which has no company, and for an
        // unknown contact. Other fields pass above without looking at the contact.
        return !m_contacts.value(contactId).companies.isEmpty();
    }

private:
    static std::pair<QString, QString> split(const QString &fieldId)
    {
        // Splits at the first dot: in "Contact1.Phone1" it is at 8, giving "Contact1" and
        // "Phone1". A name without a dot counts as a Contact1 field.
        const qsizetype dot = fieldId.indexOf(QLatin1Char('.'));
        return dot < 0 ? std::pair{QStringLiteral("Contact1"), fieldId} : std::pair{fieldId.left(dot), fieldId.mid(dot + 1)};
    }
    static QStringList fieldLines()
    {
        return {QStringLiteral("Contact1.Contact=C,40,Contact"), QStringLiteral("Contact1.Phone1=C,20,Phone"),
                QStringLiteral("Contact1.Email=C,60,E-mail"),    QStringLiteral("Contact1.Active=C,1,Active"),
                QStringLiteral("Company.Name=C,40,Company"),     QStringLiteral("Company.City=C,30,City"),
                QStringLiteral("Company.Contract=C,1,Contract"), QStringLiteral("KVGMLINK.PRIEMAIL=C,35,Primary E-Mail Address")};
    }

    QMap<QString, TestContact> m_contacts;
    // Company id to field name to value. Field names are matched exactly, although the table name
    // before them ignores case.
    QMap<QString, QMap<QString, QString>> m_companies;
    QStringList m_updates;
    QStringList m_loads;
    QStringList m_activities;
    QString m_config;
    QString m_database;
    // Set by refusals and not cleared by later successes, so it is meaningful only right after a
    // call that returned false.
    QString m_error;
    bool m_configured = false;
    bool m_loggedIn = false;
};

} // namespace

} // namespace kvtest

// TestLink sits in an unnamed namespace and can be named only in this source file, so the macro
// has to stand here, outside the namespaces.
KV_LINK_MODULE("{7D3E2A51-0C4B-4F6A-9B1E-3C5D7A8E9F10}", kvtest::TestLink)
