// The built-in contact manager over a real Contacts table, on SQLite and
// PostgreSQL: the conformance kit, searches, reads and writes, and the field
// ids that must never reach SQL.

#include <contactsfixture.h>
#include <linkconformance.h>

#include <standalone/orvstandalonecmlink.h>

#include <db/connection.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <QFile>
#include <QRegularExpression>

using namespace kv::cmlinks;

namespace kvtest {

namespace {

// Runs the built-in link against a migrated Contacts table, giving each test its own link
// configured with the standard mapping. Tests add rows with addContact, call the link, and pass
// search results through list and then ids to get contact ids they can compare. Because the link
// belongs to the fixture object, a test may load another mapping or install an editor without
// touching the next test.
class StandAloneTest : public ContactsDbTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base only returns from the base SetUp, so it has to be
        // checked here before db is used.
        ContactsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        link = std::make_shared<TOrvStandAloneCMLink>(db);
        // valueOr(false) makes an error and a plain false fail alike, and the ASSERT keeps the
        // test body from running on an unconfigured link.
        ASSERT_TRUE(link->SetModuleConfiguration(standardStandAloneConfig()).valueOr(false));
    }

    // Unwraps a string array result. An error is recorded as a non-fatal failure and gives an
    // empty list, so the caller goes on; an array that copies to nothing becomes the single entry
    // "<nil>", which keeps it distinct from a valid empty answer.
    QStringList list(kv::Result<StringsRef> r)
    {
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().toStdString());
        return r.ok() ? copyStrings(*r).value_or(QStringList{QStringLiteral("<nil>")}) : QStringList();
    }
    // The contact ids of a search result (groups of searchable fields + 1).
    QStringList ids(const QStringList &flat)
    {
        // The size is asked of the link on each call, so it follows a changed mapping. With five
        // searchable fields a group is 6 strings and the ids sit at 0, 6, 12.
        const int group = int(link->searchableFields().size()) + 1;
        QStringList out;
        // The i + group bound leaves out an incomplete group at the end instead of taking a stray
        // field for an id.
        for (qsizetype i = 0; i + group <= flat.size(); i += group)
            out << flat.at(i);
        return out;
    }

    std::shared_ptr<TOrvStandAloneCMLink> link;
};

} // namespace

TEST_P(StandAloneTest, BeginsWithAndContainsSearches)
{
    // Smith is added before Blacksmith although the contains cases expect Blacksmith first, so
    // rows returned in insertion order would fail.
    const qint64 smith = addContact({{"CONTACT", "Smith, Ann"}, {"COMPANY", "Acme"}});
    const qint64 blacksmith = addContact({{"CONTACT", "Blacksmith, Bo"}, {"COMPANY", "Forge"}});
    addContact({{"CONTACT", "Jones, Cy"}, {"COMPANY", "Other"}});
    // Method 0 matches the start of the field and 1 anywhere in it; 7 shows that other numbers act
    // like 1. The lower and upper case values also require matching without regard to case, which
    // a plain LIKE does not give on PostgreSQL.
    struct Case {
        const char *name;
        int method;
        QString value;
        QStringList expected; // ordered by the searched field
    } cases[] = {
        {"begins with", 0, QStringLiteral("smi"), {QString::number(smith)}},
        {"contains", 1, QStringLiteral("smi"), {QString::number(blacksmith), QString::number(smith)}},
        {"any other method contains", 7, QStringLiteral("SMITH"), {QString::number(blacksmith), QString::number(smith)}},
        {"nothing found", 0, QStringLiteral("zzz"), {}},
    };
    // Field 0 is CONTACT in the standard mapping. The "zzz" case must be a successful empty
    // answer, because list reports an error as a failure.
    for (const Case &c : cases)
        EXPECT_EQ(ids(list(link->SearchContacts(0, c.method, c.value))), c.expected) << c.name;
}

TEST_P(StandAloneTest, SearchReturnsAtMostOneHundredOrderedByTheSearchedField)
{
    ASSERT_TRUE(db->beginTransaction().ok());
    // Names go in from "Many 149" down to "Many 000", the reverse of the expected order. Padding
    // to three digits makes text order equal number order; without it "Many 10" would sort before
    // "Many 2".
    for (int i = 149; i >= 0; --i)
        addContact({{"CONTACT", QStringLiteral("Many %1").arg(i, 3, 10, QLatin1Char('0'))}});
    ASSERT_TRUE(db->commit().ok());
    const QStringList found = list(link->SearchContacts(0, 0, QStringLiteral("Many")));
    const int group = int(link->searchableFields().size()) + 1;
    // Fatal on a wrong size, since the loop below indexes up to the last group and at() must stay
    // in range.
    ASSERT_EQ(found.size(), 100 * group);
    // Offset 1 in a group is the first field after the id. Expecting 000 to 099 means the rows are
    // sorted before the limit cuts them: cutting first in insertion order would keep 149 down to
    // 050.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(found.at(i * group + 1), QStringLiteral("Many %1").arg(i, 3, 10, QLatin1Char('0')));
}

TEST_P(StandAloneTest, ApostrophesAndWildcardFreeValuesAreBoundNotSpliced)
{
    const qint64 ohara = addContact({{"CONTACT", "O'Hara, Ann"}, {"EMAIL", "ann.o'hara@example.com"}});
    EXPECT_EQ(ids(list(link->SearchContacts(0, 0, QStringLiteral("O'Ha")))), QStringList{QString::number(ohara)});
    EXPECT_EQ(ids(list(link->SearchEmailAddress(QStringLiteral("o'hara@")))), QStringList{QString::number(ohara)});
    // As statement text, the quote would end the literal and the dashes would comment out the
    // rest. Reading the same characters back shows they were stored as a plain value.
    EXPECT_TRUE(link->UpdateContact(QString::number(ohara), QStringLiteral("CONTACT"), QStringLiteral("O'Brien'; --")).valueOr(false));
    // Written by the bare column name and read by the qualified one: both forms reach the same
    // column.
    EXPECT_EQ(link->LoadContact(QString::number(ohara), QStringLiteral("Contacts.CONTACT")).valueOr(QString()),
              QStringLiteral("O'Brien'; --"));
}

TEST_P(StandAloneTest, FieldIdsThatAreNoColumnsNeverReachSql)
{
    const qint64 id = addContact({{"CONTACT", "Kept"}});
    const QString contactId = QString::number(id);
    // Saved input: field ids that once became SQL text.
    QFile saved(QStringLiteral(KVTEST_DATA_DIR "/fieldid-not-a-column.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList badFields;
    // Blank lines and lines starting with # are skipped; every other line is one field id, taken
    // whole with its spaces.
    for (const QString &line : QString::fromUtf8(saved.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            badFields << line;
    }
    // Without this an empty list would let the loop below pass without checking anything.
    ASSERT_GT(badFields.size(), 0);
    for (const QString &field : badFields) {
        // The two calls refuse differently: a read returns an error, while an update succeeds with
        // false and leaves its reason in ErrorResultString.
        EXPECT_FALSE(link->LoadContact(contactId, field).ok()) << field.toStdString();
        auto updated = link->UpdateContact(contactId, field, QStringLiteral("v"));
        ASSERT_TRUE(updated.ok()) << field.toStdString();
        EXPECT_FALSE(*updated) << field.toStdString();
        EXPECT_FALSE(link->ErrorResultString().valueOr(QString()).isEmpty());
    }
    // A mapping that is no column fails the operations that use it.
    ASSERT_TRUE(link->SetModuleConfiguration(standardStandAloneConfig() + QStringLiteral("\r\nMAP_conZip=ZIP; DROP TABLE CONTACTS"))
                    .valueOr(false));
    // The configuration itself was accepted above; the bad column name only shows when a search or
    // the field list needs it.
    EXPECT_FALSE(link->SearchContacts(0, 0, QStringLiteral("K")).ok());
    EXPECT_FALSE(link->GetSearchableFields().ok());
    EXPECT_EQ(contactColumn(id, QStringLiteral("CONTACT")).toString(), QStringLiteral("Kept"));
    // A failed query counts as 0, so this also fails if the USERS table is gone.
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM USERS")).valueOr(0).toInt() > 0);
}

TEST_P(StandAloneTest, UpdateContactConvertsByColumnType)
{
    const qint64 id = addContact({{"CONTACT", "Typed"}});
    const QString contactId = QString::number(id);
    // The cases run in order on one contact, and a refused value must leave the earlier one in
    // place: "forty" is refused and TESTINT still reads 42, then the null value clears it. For
    // TestYesNo, unrecognised text such as "Y" is accepted but stored as False.
    struct Case {
        const char *field;
        QString value;
        bool accepted;
        QString readBack;
    } cases[] = {
        {"TestYesNo", QStringLiteral("yes"), true, QStringLiteral("True")},
        {"TestYesNo", QStringLiteral("no"), true, QStringLiteral("False")},
        {"TestYesNo", QStringLiteral("Y"), true, QStringLiteral("False")},
        {"TestYesNo", QStringLiteral("TRUE"), true, QStringLiteral("True")},
        {"TestYesNo", QStringLiteral("1"), true, QStringLiteral("True")},
        {"TESTINT", QStringLiteral("42"), true, QStringLiteral("42")},
        {"TESTINT", QStringLiteral("forty"), false, QStringLiteral("42")},
        {"TESTINT", QString(), true, QString()},
        {"TESTDATE", QStringLiteral("2026-12-17 10:30:00"), true, QStringLiteral("2026-12-17 10:30:00")},
        {"TESTDATE", QStringLiteral("not a date"), false, QStringLiteral("2026-12-17 10:30:00")},
        {"CITY", QString(), true, QString()},
        {"CITY", QStringLiteral("Zürich"), true, QStringLiteral("Zürich")},
    };
    for (const Case &c : cases) {
        const QString field = QLatin1String(c.field);
        // Falling back to the opposite of the expected answer makes an error fail in both the
        // accepted and the refused cases.
        EXPECT_EQ(link->UpdateContact(contactId, field, c.value).valueOr(!c.accepted), c.accepted) << c.field;
        // The "<failed>" marker keeps a read error apart from an empty value, which is a valid
        // result for cleared fields.
        EXPECT_EQ(link->LoadContact(contactId, field).valueOr(QStringLiteral("<failed>")), c.readBack) << c.field;
    }
}

TEST_P(StandAloneTest, MissingContactsReadEmptyAndAreNotWritten)
{
    // The "x" fallback separates an error from the empty string expected here. An id that is not a
    // number reads the same way as one that has no row.
    EXPECT_EQ(link->LoadContact(QStringLiteral("999999"), QStringLiteral("CONTACT")).valueOr(QStringLiteral("x")), QString());
    EXPECT_EQ(link->LoadContact(QStringLiteral("abc"), QStringLiteral("CONTACT")).valueOr(QStringLiteral("x")), QString());
    auto updated = link->UpdateContact(QStringLiteral("999999"), QStringLiteral("CONTACT"), QStringLiteral("Nobody"));
    ASSERT_TRUE(updated.ok());
    EXPECT_FALSE(*updated);
    EXPECT_EQ(link->ErrorResultString().valueOr(QString()), QStringLiteral("Contact 999999 was not found."));
    // The update must not insert a row for the missing id. The -1 fallback keeps a failed count
    // from passing as zero.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACTS")).valueOr(-1).toInt(), 0);
}

TEST_P(StandAloneTest, MappingToAnotherTableIsWrittenThereOrRefused)
{
    const qint64 id = addContact({{"CONTACT", "Linked"}, {"CITY", "Leeds"}});
    const QString contactId = QString::number(id);
    // Saved input: a mapping group whose user fields name other tables.
    QFile saved(QStringLiteral(KVTEST_DATA_DIR "/mapping-other-table.cfg"));
    // Opened without the Text flag, so the line ends reach the link as they are stored.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    ASSERT_TRUE(link->SetModuleConfiguration(QString::fromUtf8(saved.readAll())).valueOr(false));
    // Positions 2 and 3 depend on the order of the mappings in the saved file, so reordering that
    // file breaks this test.
    const QString toConlinks = link->mappedFields().at(2);
    const QString toUsers = link->mappedFields().at(3);
    // CONLINKS carries the contact id column: its field is read and written there.
    exec(QStringLiteral("INSERT INTO CONLINKS (CONTACTS_ID, LINKS_DESCRIPTION) VALUES (:id, 'Manual')"), {{QStringLiteral(":id"), id}});
    EXPECT_EQ(link->LoadContact(contactId, toConlinks).valueOr(QString()), QStringLiteral("Manual"));
    EXPECT_TRUE(link->UpdateContact(contactId, toConlinks, QStringLiteral("Guide")).valueOr(false));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT LINKS_DESCRIPTION FROM CONLINKS WHERE CONTACTS_ID = :id"), {{QStringLiteral(":id"), id}})
                  .valueOr(QVariant())
                  .toString(),
              QStringLiteral("Guide"));
    // USERS has no contact id column: refused, nothing written anywhere.
    auto refused = link->UpdateContact(contactId, toUsers, QStringLiteral("Leeds2"));
    ASSERT_TRUE(refused.ok());
    EXPECT_FALSE(*refused);
    EXPECT_EQ(contactColumn(id, QStringLiteral("CITY")).toString(), QStringLiteral("Leeds"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE OPNAME = 'Leeds2'")).valueOr(-1).toInt(), 0);
    EXPECT_FALSE(link->LoadContact(contactId, toUsers).ok()) << "USERS cannot be read by a contact id";
}

// Several fields of one contact in one read: one statement per table, the
// values as LoadContact gives each; a missing contact reads all empty; a
// field id that is no column refuses the whole read before any SQL.
TEST_P(StandAloneTest, SeveralFieldsOfAContactInOneRead)
{
    const qint64 id = addContact({{"CONTACT", "Dee Doe"}, {"COMPANY", "Acme Ltd"}, {"CITY", "Leeds"}});
    const QString contactId = QString::number(id);
    auto *fields = queryInterface<IOrvContactFields>(static_cast<IOrvUnknown *>(link.get()));
    ASSERT_NE(fields, nullptr);
    const QStringList wanted = {QStringLiteral("CONTACT"), QStringLiteral("Contacts.CITY"), QStringLiteral("PHONE"),
                                QStringLiteral("COMPANY")};
    // This first call may send extra statements for the column lookup, so it has to come before
    // the counter is read.
    ASSERT_TRUE(fields->LoadContactFields(contactId, wanted).ok()); // the link learns the table's columns once
    const quint64 before = db->statementsSent();
    auto read = fields->LoadContactFields(contactId, wanted);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // Four fields from one table cost one statement, not four. The LoadContact calls further down
    // send their own, so they must stay after this check.
    EXPECT_EQ(db->statementsSent() - before, 1u);
    // Values come back in the order asked for, with bare and qualified names mixed, and PHONE,
    // which was never set, holds its place as an empty string.
    EXPECT_EQ(*read, QStringList({QStringLiteral("Dee Doe"), QStringLiteral("Leeds"), QString(), QStringLiteral("Acme Ltd")}));
    for (qsizetype i = 0; i < wanted.size(); ++i)
        EXPECT_EQ(read->at(i), link->LoadContact(contactId, wanted.at(i)).valueOr(QStringLiteral("<failed>")));

    // A missing contact still gives one empty string per field asked for. An error would turn into
    // a list of length 0 and fail the comparison with four.
    EXPECT_EQ(fields->LoadContactFields(QStringLiteral("999999"), wanted).valueOr({}), QStringList(4));
    EXPECT_EQ(fields->LoadContactFields(QStringLiteral("abc"), wanted).valueOr({}), QStringList(4));
    // One valid field beside a bad one gives no partial answer.
    EXPECT_FALSE(fields->LoadContactFields(contactId, {QStringLiteral("CONTACT"), QStringLiteral("x; DROP TABLE CONTACTS")}).ok());
    EXPECT_EQ(contactColumn(id, QStringLiteral("CONTACT")).toString(), QStringLiteral("Dee Doe"));
}

TEST_P(StandAloneTest, FieldListsDescribeTheColumns)
{
    const QStringList fields = list(link->GetFieldList());
    // The contact id column must not be offered as a field, whatever its letter case.
    EXPECT_FALSE(fields.filter(QRegularExpression(QStringLiteral("^Contacts\\.CONTACTS_ID="), QRegularExpression::CaseInsensitiveOption)).size());
    EXPECT_TRUE(fields.contains(QStringLiteral("Contacts.CONTACT=24,40,CONTACT")));
    EXPECT_TRUE(fields.contains(QStringLiteral("Contacts.TestYesNo=5,2,TestYesNo")));
    // The order matters as much as the content, because SearchContacts takes a position in this
    // list: 0 searches CONTACT.
    EXPECT_EQ(list(link->GetSearchableFields()),
              (QStringList{QStringLiteral("Contacts.CONTACT=24,40,CONTACT"), QStringLiteral("Contacts.COMPANY=24,50,COMPANY"),
                           QStringLiteral("Contacts.CITY=24,20,CITY"), QStringLiteral("Contacts.PHONE=24,30,PHONE"),
                           QStringLiteral("Contacts.EMAIL=24,75,EMAIL")}));
    EXPECT_EQ(list(link->GetSearchResultFields()), list(link->GetSearchableFields()));
    // The positions are the method numbers SearchContacts takes: 0 begins with, 1 contains.
    EXPECT_EQ(list(link->GetSearchMethods()), (QStringList{QStringLiteral("Begins With"), QStringLiteral("Contains")}));
}

TEST_P(StandAloneTest, ConfigurationNeedsTheContactIdMapping)
{
    // A separate link is needed because the fixture's own one has already been configured.
    TOrvStandAloneCMLink fresh(db);
    // The key is present but its value is empty, which counts as a missing mapping.
    auto failed = fresh.SetModuleConfiguration(QStringLiteral("MAP_ConName=CONTACT\r\nMAP_ContactId="));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("Quenlix Kelvaro has encountered a Stand Alone error.\r\n"
                                             "Unable to locate the field mapping for field MAP_ContactId"));
    EXPECT_EQ(fresh.GetLastContactId().valueOr(QString()), QStringLiteral("-1"));
}

TEST_P(StandAloneTest, EmailSearchUsesTheFirstSearchableFieldWhenEmailIsNotMapped)
{
    const qint64 id = addContact({{"CONTACT", "Dora mail@example.com"}, {"EMAIL", "other@example.com"}});
    ASSERT_TRUE(link->SetModuleConfiguration(QStringLiteral("MAP_ContactId=CONTACTS_ID\r\nMAP_ConName=CONTACT")).valueOr(false));
    EXPECT_EQ(ids(list(link->SearchEmailAddress(QStringLiteral("mail@example")))), QStringList{QString::number(id)});
}

TEST_P(StandAloneTest, SearchOutsideTheSearchableFieldsFails)
{
    auto r = link->SearchContacts(42, 0, QStringLiteral("a"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), QStringLiteral("Unable to locate the 42 field in the searchable field list"));
}

TEST_P(StandAloneTest, ContactEditingGoesThroughTheInstalledEditor)
{
    const qint64 id = addContact({{"CONTACT", "Edited"}});
    EXPECT_FALSE(link->NewContact().ok()) << "no editor installed";
    // The id is checked before the editor is looked for: with none installed, this gives false and
    // not the error NewContact returns. The true fallback would expose such an error.
    EXPECT_FALSE(link->EditContact(QStringLiteral("abc")).valueOr(true)) << "no number: false, nothing shown";
    std::optional<qint64> asked;
    // The editor gets the contact to edit, or nothing for a new one, and returns the id of the
    // saved contact. This one echoes a given id and answers 777 for a new contact. It holds asked
    // by reference, so it may be called only while this test body runs.
    link->setContactEditor([&](std::optional<qint64> contact) -> kv::Result<std::optional<qint64>> {
        asked = contact;
        return contact ? contact : std::optional<qint64>(777);
    });
    EXPECT_TRUE(link->EditContact(QString::number(id)).valueOr(false));
    EXPECT_EQ(asked, id);
    EXPECT_EQ(link->GetLastContactId().valueOr(QString()), QString::number(id));
    EXPECT_TRUE(link->NewContact().valueOr(false));
    EXPECT_EQ(link->GetLastContactId().valueOr(QString()), QStringLiteral("777"));
    // An editor that returns no id means nothing was saved: the call succeeds with false and the
    // last contact id stays 777.
    link->setContactEditor([](std::optional<qint64>) -> kv::Result<std::optional<qint64>> { return std::optional<qint64>(); });
    EXPECT_FALSE(link->NewContact().valueOr(true));
    EXPECT_EQ(link->GetLastContactId().valueOr(QString()), QStringLiteral("777"));
}

TEST_P(StandAloneTest, ModuleInformation)
{
    EXPECT_EQ(link->Get_ModuleName().valueOr(QString()), QStringLiteral("KvStandAloneLink"));
    EXPECT_EQ(link->Get_ModuleDataKey().valueOr(QString()), QStringLiteral("CMLINK.SA"));
    EXPECT_EQ(link->Get_ModuleDescription().valueOr(QString()), QStringLiteral("Contact Manager Link for Stand Alone"));
    // An interface the link does not support is answered with a null pointer, so callers must test
    // the result before using it.
    EXPECT_EQ(link->QueryInterface(IOrvAlternateContacts::iid()), nullptr);
    EXPECT_EQ(link->QueryInterface(IOrvContactManagerDatabase::iid()), nullptr);
    EXPECT_NE(link->QueryInterface(IOrvContactEditing::iid()), nullptr);
    EXPECT_NE(link->QueryInterface(IOrvEditedContact::iid()), nullptr);
}

KV_DB_INSTANTIATE(StandAloneTest);

// --- the conformance kit against the built-in manager ----------------------

namespace {

// Owns the database and the connection for one conformance run. testDb is declared first so that
// it is destroyed last, after the subject has released its connection. Each create() gives a new,
// unconfigured link, and all of them share that connection and so see the same rows.
struct StandAloneSubject : ConformanceSubject {
    std::unique_ptr<TestDatabase> testDb;
    std::shared_ptr<kv::db::Connection> connection;
    kv::cmlinks::LinkRef create() override { return std::make_shared<TOrvStandAloneCMLink>(connection); }
};

// Builds a subject over a new database holding the schema and one contact. The steps depend on
// each other: connect, create the tables, then insert, whose returned id becomes knownContactId. A
// failure at any step returns null instead of a half-filled subject.
std::unique_ptr<ConformanceSubject> makeSubject(Engine engine)
{
    auto created = TestDatabase::create(engine);
    if (!created)
        return nullptr;
    auto s = std::make_unique<StandAloneSubject>();
    s->testDb = std::move(*created);
    s->connection = s->testDb->connect().valueOr(nullptr);
    if (!s->connection)
        return nullptr;
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-secret");
    if (!kv::newdb::createSchema(*s->connection, options).ok())
        return nullptr;
    auto id = s->connection->insert(QStringLiteral("CONTACTS"), QStringLiteral("CONTACTS_ID"),
                                    {{QStringLiteral("CONTACT"), QStringLiteral("Ann O'Hara")},
                                     {QStringLiteral("COMPANY"), QStringLiteral("Acme")},
                                     {QStringLiteral("EMAIL"), QStringLiteral("ann@example.com")}});
    if (!id)
        return nullptr;
    s->configuration = standardStandAloneConfig();
    s->user = QStringLiteral("anyone");
    s->knownContactId = QString::number(*id);
    // The new database holds only the contact inserted above, so this id has no row.
    s->missingContactId = QStringLiteral("424242");
    s->knownField = QStringLiteral("Contacts.COMPANY");
    s->knownValue = QStringLiteral("Acme");
    // CITY was left out of the insert, so reading "Leeds" back can only be the result of the kit's
    // write.
    s->writableField = QStringLiteral("Contacts.CITY");
    s->writeValue = QStringLiteral("Leeds");
    s->searchField = 0;
    // Differs in case from the stored "Ann O'Hara", starts in the middle of it and carries an
    // apostrophe, so one search covers all three.
    s->searchText = QStringLiteral("o'hara");
    s->knownEmail = QStringLiteral("ann@example.com");
    return s;
}

} // namespace

// The parameters hold functions, not finished subjects, so no database is created while the tests
// are being registered.
INSTANTIATE_TEST_SUITE_P(BuiltIn, LinkConformance,
                         ::testing::Values(SubjectParam{"SQLite", [] { return makeSubject(Engine::SQLite); }},
                                           SubjectParam{"PostgreSQL", [] { return makeSubject(Engine::PostgreSQL); }}),
                         SubjectParamName());

} // namespace kvtest
