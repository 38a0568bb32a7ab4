/*
 * Holds the tests that every contact manager link has to pass, whatever it connects to. The
 * fixture obtains a subject from the test parameter, lets it create the link and reaches the link
 * only through the interfaces it answers for. Known contacts, fields and texts come from the
 * subject, so the tests contain no data of a particular link. Throughout, a failed call is kept
 * apart from a refusal: a refusal is a successful call that answers false and leaves a reason in
 * ErrorResultString.
 */
#include "linkconformance.h"

#include <QRegularExpression>

namespace kvtest {

using namespace kv::cmlinks;

namespace {

// A null list counts as a failure here, even though the call succeeded: a link has to return an
// empty list when it has nothing to list.
QStringList lines(const kv::Result<StringsRef> &result)
{
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().toStdString());
    if (!result.ok())
        return {};
    const auto copied = copyStrings(*result);
    EXPECT_TRUE(copied.has_value()) << "the link returned no list";
    return copied.value_or(QStringList());
}

// "FieldId=Type,Length,Label"
void expectFieldLines(const QStringList &list, const char *what)
{
    // The id must not be empty and two commas are required, but type, length and label may be
    // empty and the label may itself contain commas. "A=C,30,City" passes, while "A=C,30" does
    // not.
    static const QRegularExpression re(QStringLiteral("^[^=]+=[^,]*,[^,]*,.*$"));
    for (const QString &line : list)
        EXPECT_TRUE(re.match(line).hasMatch()) << what << ": \"" << line.toStdString() << "\" is not FieldId=Type,Length,Label";
}

QStringList groupIds(const QStringList &flat, int groupSize)
{
    QStringList ids;
    // Takes the first entry of each complete group: with a group size of 12, a list of 24 gives
    // the entries 0 and 12. An incomplete rest is ignored, so the callers check the length
    // separately.
    for (qsizetype i = 0; i + groupSize <= flat.size(); i += groupSize)
        ids << flat.at(i);
    return ids;
}

} // namespace

void LinkConformance::SetUp()
{
    subject = GetParam().make();
    // A null subject means that the link cannot be set up on this machine. Skipping here also
    // keeps the test body from running.
    if (!subject)
        GTEST_SKIP() << "subject not available here";
    link = subject->create();
    ASSERT_TRUE(link);
    // A plain pointer into the object held by link, so it can be used only as long as link is.
    cm = queryInterface<IOrvContactManager>(link);
}

void LinkConformance::TearDown()
{
    // The link goes first, because the subject owns what the link was created from and the data it
    // works on.
    link.reset();
    subject.reset();
}

// Configuration has to come first, since it tells the link which database the login is for. Each
// step is checked twice, once that the call succeeded and once that its answer is true.
void LinkConformance::configureAndLogin()
{
    auto *mc = queryInterface<IOrvModuleConfiguration>(link);
    ASSERT_TRUE(mc && cm);
    auto configured = mc->SetModuleConfiguration(subject->configuration);
    ASSERT_TRUE(configured.ok()) << configured.error().toStdString();
    ASSERT_TRUE(*configured);
    auto loggedIn = cm->Login(subject->user, subject->password);
    ASSERT_TRUE(loggedIn.ok()) << loggedIn.error().toStdString();
    ASSERT_TRUE(*loggedIn);
}

TEST_P(LinkConformance, AnswersForTheRequiredInterfacesAndNothingUnknown)
{
    EXPECT_NE(queryInterface<IOrvContactManager>(link), nullptr);
    EXPECT_NE(queryInterface<IOrvContactEmailSearch>(link), nullptr);
    EXPECT_NE(queryInterface<IOrvModuleInfo>(link), nullptr);
    EXPECT_NE(queryInterface<IOrvModuleConfiguration>(link), nullptr);
    // An unknown interface has to give null, as callers recognise optional interfaces by this
    // answer.
    EXPECT_EQ(link->QueryInterface(QUuid::fromString(u"{00000000-1111-2222-3333-444444444444}")), nullptr);
    // Asking twice must give the same pointer, so callers may query again instead of keeping it.
    EXPECT_EQ(queryInterface<IOrvContactManager>(link), queryInterface<IOrvContactManager>(link));
}

TEST_P(LinkConformance, ModuleInformationWithoutLogin)
{
    auto *info = queryInterface<IOrvModuleInfo>(link);
    auto *mc = queryInterface<IOrvModuleConfiguration>(link);
    ASSERT_TRUE(info && mc);
    auto name = info->Get_ModuleName();
    ASSERT_TRUE(name.ok());
    EXPECT_FALSE(name->isEmpty()) << "the configuration utility refuses an empty module name";
    // Version, description and update address only have to be readable and may be empty, unlike
    // the name and the data key.
    EXPECT_TRUE(info->Get_ModuleVersion().ok());
    EXPECT_TRUE(info->Get_ModuleDescription().ok());
    EXPECT_TRUE(info->Get_ModuleUpdateUrl().ok());
    auto key = mc->Get_ModuleDataKey();
    ASSERT_TRUE(key.ok());
    EXPECT_FALSE(key->isEmpty());
}

TEST_P(LinkConformance, RefusedLoginIsFalseWithAReason)
{
    // An empty wrong password is the subject's way of saying that its link has no login to refuse.
    if (subject->wrongPassword.isEmpty())
        GTEST_SKIP() << "this link accepts every login";
    auto *mc = queryInterface<IOrvModuleConfiguration>(link);
    ASSERT_TRUE(mc->SetModuleConfiguration(subject->configuration).valueOr(false));
    auto refused = cm->Login(subject->user, subject->wrongPassword);
    ASSERT_TRUE(refused.ok()) << "a refusal is a result, not a failed call";
    EXPECT_FALSE(*refused);
    EXPECT_FALSE(cm->ErrorResultString().valueOr(QString()).isEmpty());
}

TEST_P(LinkConformance, ListsHaveTheirFormats)
{
    configureAndLogin();
    expectFieldLines(lines(cm->GetFieldList()), "field list");
    const QStringList searchable = lines(cm->GetSearchableFields());
    EXPECT_FALSE(searchable.isEmpty());
    expectFieldLines(searchable, "searchable fields");
    expectFieldLines(lines(cm->GetSearchResultFields()), "search result fields");
    EXPECT_FALSE(lines(cm->GetSearchMethods()).isEmpty());
    // Checks the subject and not the link: its search field must be an index into the list just
    // read, or the search test would ask for a field that does not exist.
    EXPECT_GT(subject->searchField, -1);
    EXPECT_LT(subject->searchField, searchable.size());
}

TEST_P(LinkConformance, SearchesReturnWholeGroupsAndEmptyListsForNoMatch)
{
    configureAndLogin();
    // Each hit is the contact's id followed by one value per result field, which makes the group
    // one entry longer than the field list.
    const int group = int(lines(cm->GetSearchResultFields()).size()) + 1;
    const int fields = int(lines(cm->GetSearchableFields()).size());
    const int methods = int(lines(cm->GetSearchMethods()).size());
    for (int f = 0; f < fields; ++f) {
        for (int m = 0; m < methods; ++m) {
            // An empty search text is allowed for every combination of field and method. How many
            // contacts it finds is left open, but the list must consist of whole groups.
            const QStringList found = lines(cm->SearchContacts(f, m, QString()));
            EXPECT_EQ(found.size() % group, 0) << "field " << f << " method " << m;
            const QStringList none = lines(cm->SearchContacts(f, m, QStringLiteral("zz-no-such-value-zz")));
            EXPECT_TRUE(none.isEmpty()) << "field " << f << " method " << m;
        }
    }
    const QStringList methodNames = lines(cm->GetSearchMethods());
    // Methods are passed by index, and their names and order are up to the link. One without
    // "Contains" gives -1 here and is searched with its first method.
    const int contains = int(methodNames.indexOf(QStringLiteral("Contains")));
    const QStringList hits = lines(cm->SearchContacts(subject->searchField, contains < 0 ? 0 : contains, subject->searchText));
    EXPECT_TRUE(groupIds(hits, group).contains(subject->knownContactId));
}

TEST_P(LinkConformance, EmailSearchFindsTheContact)
{
    configureAndLogin();
    auto *email = queryInterface<IOrvContactEmailSearch>(link);
    ASSERT_TRUE(email);
    const int group = int(lines(cm->GetSearchResultFields()).size()) + 1;
    // An e-mail search returns the same groups as a contact search, so its hits are taken apart in
    // the same way.
    const QStringList hits = lines(email->SearchEmailAddress(subject->knownEmail));
    EXPECT_EQ(hits.size() % group, 0);
    EXPECT_TRUE(groupIds(hits, group).contains(subject->knownContactId));
    EXPECT_TRUE(lines(email->SearchEmailAddress(QStringLiteral("nobody@nowhere.invalid"))).isEmpty());
}

TEST_P(LinkConformance, LoadContactReadsValuesAndEmptyForMissingContacts)
{
    configureAndLogin();
    auto value = cm->LoadContact(subject->knownContactId, subject->knownField);
    ASSERT_TRUE(value.ok()) << value.error().toStdString();
    EXPECT_EQ(*value, subject->knownValue);
    // Reading a contact that does not exist is no failure; it gives an empty value.
    auto missing = cm->LoadContact(subject->missingContactId, subject->knownField);
    ASSERT_TRUE(missing.ok()) << missing.error().toStdString();
    EXPECT_EQ(*missing, QString());
}

TEST_P(LinkConformance, UpdateContactWritesAndRefusesMissingContacts)
{
    configureAndLogin();
    auto written = cm->UpdateContact(subject->knownContactId, subject->writableField, subject->writeValue);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_TRUE(*written) << cm->ErrorResultString().valueOr(QString()).toStdString();
    // Reads the value back through the link, so an update that only claims success is noticed. The
    // default text stands for a failed read and differs from the value written.
    EXPECT_EQ(cm->LoadContact(subject->knownContactId, subject->writableField).valueOr(QStringLiteral("<failed>")),
              subject->writeValue);
    auto refused = cm->UpdateContact(subject->missingContactId, subject->writableField, subject->writeValue);
    ASSERT_TRUE(refused.ok()) << "a missing contact is a refusal, not a failed call";
    EXPECT_FALSE(*refused);
    EXPECT_FALSE(cm->ErrorResultString().valueOr(QString()).isEmpty());
}

TEST_P(LinkConformance, ReservedOperationsAnswerEmpty)
{
    configureAndLogin();
    // Zero, a positive and a negative number stand for arbitrary arguments: the answer must not
    // depend on them.
    for (LinkWord a : {LinkWord(0), LinkWord(7), LinkWord(-1)}) {
        EXPECT_EQ(cm->KVConnect(a, a).valueOr(QStringLiteral("x")), QString());
        auto list = cm->Get_ConversionList(a, 0);
        ASSERT_TRUE(list.ok());
        // Here null is the required answer, so the helper lines, which rejects null lists, cannot
        // be used.
        EXPECT_EQ(*list, nullptr);
    }
}

TEST_P(LinkConformance, LogoutEndsTheSession)
{
    configureAndLogin();
    auto out = cm->Logout();
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(*out);
}

TEST_P(LinkConformance, OptionalInterfacesKeepTheirFormats)
{
    configureAndLogin();
    // A link without an optional interface answers null and its block is skipped, so the test
    // passes for links that offer none of them.
    if (auto *alt = queryInterface<IOrvAlternateContacts>(link)) {
        EXPECT_FALSE(alt->IsAlternateMapping(QString()).valueOr(true));
        const QStringList fields = lines(alt->GetAltResultFields());
        expectFieldLines(fields, "alternate result fields");
        const QStringList linked = lines(alt->GetLinkedAltList(subject->knownContactId));
        // Same layout as a search result: an id and one value per alternate field. A contact
        // without linked entries gives an empty list, which passes as well.
        EXPECT_EQ(linked.size() % (fields.size() + 1), 0);
    }
    if (auto *databases = queryInterface<IOrvContactManagerDatabase>(link)) {
        const QStringList list = lines(databases->GetDatabaseList());
        for (const QString &line : list)
            EXPECT_TRUE(line.contains(QLatin1Char('='))) << line.toStdString();
        // Selecting needs at least one database. The first entry is selected by index and then by
        // its value, and both ways have to succeed.
        if (!list.isEmpty()) {
            EXPECT_TRUE(databases->SelectDatabaseByIndex(0).valueOr(false));
            EXPECT_TRUE(databases->SelectDatabase(lineValue(list.first())).valueOr(false));
        }
    }
    if (auto *secondary = queryInterface<IOrvSecondaryContacts>(link)) {
        auto people = secondary->GetSecondaryContacts(subject->knownContactId);
        ASSERT_TRUE(people.ok());
        // Each person takes seven entries. A null list is accepted here, so the length is checked
        // only when there is a list.
        if (*people)
            EXPECT_EQ((*people)->Count() % 7, 0);
    }
}

} // namespace kvtest
