// The contract check of new and opened inquiries: kinds, expiry on the day,
// units used up, the warnings, the override by a supervisor's credentials,
// with the contract read from the built-in contact manager's fields and an
// injected clock.

#include "rulesfixture.h"

#include <passwords/userpasswords.h>
#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>

#include <gtest/gtest.h>

using kv::prompt::Answer;

namespace kvtest {
namespace {

// Stored contacts with chosen contract columns go through the rule book's check, and what comes
// back is compared with the prompts shown and the answer returned. A test first writes the
// tracking settings, then stores a contact, queues the answers and calls the check, because an
// answer must be waiting when its prompt appears. Settings, contacts and rule books share one
// database, while the fixture's prompter keeps both the queued answers and the record of texts.
// Expiry is measured against the fixture's clock, so dates are given as day offsets from it. The
// last tests follow a refusal into opening and creating inquiries, where no lock may remain and no
// number may be spent.
class ContractCheck : public RulesTest {
protected:
    // A contact with the contract columns given (ConActive defaults to "Y").
    QString contractContact(const QMap<QString, QVariant> &columns)
    {
        // Works on a copy, so the case table's own columns stay as written.
        QMap<QString, QVariant> all = columns;
        all.insert(QStringLiteral("CONTACT"), QStringLiteral("Dee Doe"));
        // Only a missing key gets the default. A case that passes an empty ConActive keeps it, and
        // that empty value is what makes the contact one without a valid contract.
        if (!all.contains(QStringLiteral("ConActive")))
            all.insert(QStringLiteral("ConActive"), QStringLiteral("Y"));
        return QString::number(addContact(all));
    }
    // Midnight of the day that many days from the fixture's clock: 0 is today, -1 yesterday.
    // Without a time part, an end date is compared by whole days.
    QDateTime day(int offset) const { return QDateTime(clockNow.date().addDays(offset), QTime(0, 0)); }
};

// Follows the contract kinds through both outcomes, a warning that lets the work go on and an
// expiry that needs an override. The logged-in user here is asked for no name or password, so OK
// or Yes alone overrides.
TEST_P(ContractCheck, KindsExpiryAndWarnings)
{
    // The limits decide which rows warn: 3 days left is within 5, 30 days is not; 5 - 3 = 2
    // incidents is within 3, 50 - 3 = 47 is not; 600 - 570 = 30 minutes is within 60. At zero or
    // below, as with 4 - 4 = 0 incidents or 60 - 75 = -15 minutes, the same wording comes as a
    // refusal with a second question.
    enableContractTracking(QStringLiteral("WarnDaysExpire=5\r\nWarnUnitsExpire=3\r\nWarnBeforeExpire=60\r\n"));
    const QVariant start = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    struct Case {
        const char *name;
        QMap<QString, QVariant> columns;
        // Replies in the order the prompts appear. A plain warning has none queued, since it is
        // shown without deciding the result.
        QList<Answer> answers;
        bool expected;
        // The full texts in order, compared as a whole list, so an extra or missing prompt fails
        // the row.
        QStringList prompts;
    } cases[] = {
        {"fixed, ends in a month", {{"ConType", "F"}, {"ConStartDate", start}, {"ConEndDate", day(30)}}, {}, true, {}},
        {"fixed, ends in three days", {{"ConType", "F"}, {"ConStartDate", start}, {"ConEndDate", day(3)}}, {}, true,
         {"This contract has 3 days remaining"}},
        {"fixed, ends today: expired, override refused", {{"ConType", "F"}, {"ConStartDate", start}, {"ConEndDate", day(0)}},
         {Answer::Ok, Answer::Cancel}, false, {"This contract expired on 12/17/2026", "Continue working with this inquiry?"}},
        {"fixed, ends today: a supervisor goes on", {{"ConType", "F"}, {"ConStartDate", start}, {"ConEndDate", day(0)}},
         {Answer::Ok, Answer::Ok}, true, {"This contract expired on 12/17/2026", "Continue working with this inquiry?"}},
        {"end date with a time of day counts by the day",
         {{"ConType", "F"}, {"ConStartDate", start}, {"ConEndDate", QDateTime(clockNow.date(), QTime(17, 0))}}, {Answer::Ok, Answer::Cancel},
         false, {"This contract expired on 12/17/2026", "Continue working with this inquiry?"}},
        {"incident, used up, end in the future",
         {{"ConType", "I"}, {"ConStartDate", start}, {"ConEndDate", day(100)}, {"ConPurchased", 4}, {"ConUsed", 4}}, {Answer::Ok, Answer::Cancel},
         false, {"This contract has 0 incidents remaining", "Continue working with this inquiry?"}},
        {"incident, two left", {{"ConType", "I"}, {"ConStartDate", start}, {"ConEndDate", day(100)}, {"ConPurchased", 5}, {"ConUsed", 3}},
         {}, true, {"This contract has 2 incidents remaining"}},
        {"incident, plenty left", {{"ConType", "I"}, {"ConStartDate", start}, {"ConEndDate", day(100)}, {"ConPurchased", 50}, {"ConUsed", 3}},
         {}, true, {}},
        {"timed, thirty minutes left",
         {{"ConType", "M"}, {"ConStartDate", start}, {"ConEndDate", day(100)}, {"ConPurchased", 600}, {"ConUsed", 570}}, {}, true,
         {"This contract has 30 minutes remaining"}},
        {"timed, overdrawn", {{"ConType", "M"}, {"ConStartDate", start}, {"ConEndDate", day(100)}, {"ConPurchased", 60}, {"ConUsed", 75}},
         {Answer::Ok, Answer::Cancel}, false, {"This contract has -15 minutes remaining", "Continue working with this inquiry?"}},
        {"not tracked for this contact", {{"ConActive", "N"}, {"ConStartDate", start}, {"ConEndDate", day(-10)}}, {}, true, {}},
        {"no contract, the supervisor says yes", {{"ConActive", ""}}, {Answer::Yes}, true,
         {"This contact does not have a valid contract.\r\nDo you want to create an inquiry?"}},
        {"no contract, the supervisor says no", {{"ConActive", ""}}, {Answer::No}, false,
         {"This contact does not have a valid contract.\r\nDo you want to create an inquiry?"}},
    };
    auto rules = makeRules(*mainData);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new contact for each row, so that no row sees the contract columns of the one before,
        // although they share one rule book.
        const QString contactId = contractContact(c.columns);
        // Must come before the answers are queued; the comparison below expects only this row's
        // texts.
        prompter.clear();
        for (Answer a : c.answers)
            prompter.answer(a);
        EXPECT_EQ(rules->CheckContract(contactId, QString(), true), c.expected);
        EXPECT_EQ(prompter.texts(), c.prompts);
    }
}

TEST_P(ContractCheck, LockOutOffLetsAnExpiredContractPass)
{
    // With lock-out off, a contract that ended yesterday passes without a word. The five-day
    // warning stays silent too, although the end date is inside its range.
    enableContractTracking(QStringLiteral("LockOutOnExpire=0\r\nWarnDaysExpire=5\r\n"));
    const QString contactId = contractContact({{"ConType", "F"}, {"ConStartDate", day(-100)}, {"ConEndDate", day(-1)}});
    auto rules = makeRules(*mainData);
    EXPECT_TRUE(rules->CheckContract(contactId, QString(), false));
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_P(ContractCheck, TrackingOffChecksNothing)
{
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=0"));
    auto rules = makeRules(*mainData);
    // This test stores no contact, so the key stands for nothing it made; with tracking off the
    // check still answers true.
    EXPECT_TRUE(rules->CheckContract(QStringLiteral("404"), QString(), true));
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// An operator who is no supervisor needs a supervisor's name and password.
TEST_P(ContractCheck, OverrideNeedsSupervisorCredentials)
{
    enableContractTracking();
    // The lowest hash cost keeps the set-up quick; the test only needs the stored password to
    // match the typed one.
    ASSERT_TRUE(kv::SetUserPassword(*db, adminId, QStringLiteral("boss-pass"), kv::secrets::HashCost::Minimum).ok());
    // PLAIN gets a working password on purpose: the second attempt below then fails for lack of
    // supervisor rights, not for a wrong password.
    const int plainBoss = addUser(QStringLiteral("PLAIN"), 0);
    ASSERT_TRUE(kv::SetUserPassword(*db, plainBoss, QStringLiteral("plain-pass"), kv::secrets::HashCost::Minimum).ok());
    addUser(QStringLiteral("CAROL"), 0);
    auto carol = workstation(QStringLiteral("CAROL"));
    // Built on CAROL's workstation, because the logged-in user decides whether credentials are
    // asked for at all.
    auto rules = makeRules(*carol);
    const QString noContract = contractContact({{"ConActive", ""}});

    // Wrong password, then a user who is no supervisor, then the right one.
    prompter.answer(Answer::Ok).answerText(QStringLiteral("ADMIN")).answerText(QStringLiteral("wrong"));
    prompter.answer(Answer::Ok); // the error box
    prompter.answer(Answer::Ok).answerText(QStringLiteral("PLAIN")).answerText(QStringLiteral("plain-pass"));
    prompter.answer(Answer::Ok);
    prompter.answer(Answer::Ok).answerText(QStringLiteral("ADMIN")).answerText(QStringLiteral("boss-pass"));
    EXPECT_TRUE(rules->CheckContract(noContract, QString(), false));
    const QStringList texts = prompter.texts();
    // Three attempts of three prompts (the question, the name, the password) plus two error boxes
    // make 11. The assertion stops the test here on a shorter list, since the index 7 used below
    // would be out of range.
    ASSERT_EQ(texts.size(), 11) << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(prompter.prompts().first().caption, QStringLiteral("Invalid Contract"));
    EXPECT_EQ(texts.at(0), QStringLiteral("This contact does not have a valid contract."));
    // Index 3 follows the first attempt's prompts 0 to 2, and index 7 follows the second's 4 to 6.
    // Both failures give the same text, so the operator is not told whether the password or the
    // rights were lacking.
    EXPECT_EQ(texts.at(3), QStringLiteral("Invalid user name/password"));
    EXPECT_EQ(texts.at(7), QStringLiteral("Invalid user name/password"));

    // Cancelled: refused, and an opened inquiry is not shown.
    prompter.clear();
    prompter.answer(Answer::Cancel);
    EXPECT_FALSE(rules->CheckContract(noContract, QString(), false));
    // Owned by CAROL herself, so that her queue rights let her in and the refusal can come only
    // from the contract.
    const int id = addInquiry({{"STATE", "P"}, {"FINISHED", 0}, {"ConID", noContract}, {"NOPER", "CAROL"}});
    auto inquiry = std::dynamic_pointer_cast<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
    prompter.clear();
    prompter.answer(Answer::Cancel);
    EXPECT_EQ(rules->OpenInquiry(inquiry, {}, false), 0);
    EXPECT_EQ(window.shown, 0);
    // The refusal leaves no lock behind on the stored row.
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
}

// The contract refuses a new inquiry: nothing is drawn or made.
TEST_P(ContractCheck, NewInquiryRefusedByTheContract)
{
    enableContractTracking();
    const QString contactId = contractContact({{"ConType", "F"}, {"ConStartDate", day(-100)}, {"ConEndDate", day(-1)}});
    auto rules = makeRules(*mainData);
    // OK closes the expiry notice, then Cancel declines to continue.
    prompter.answer(Answer::Ok).answer(Answer::Cancel);
    EXPECT_EQ(rules->NewInquiry(contactId, QString()), nullptr);
    // The counter must not move on a refusal, or refused attempts would leave gaps in the numbers.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'inquiry'")).value().toInt(), 10000);
    // Overridden (a supervisor answers OK): the inquiry is made.
    prompter.clear();
    prompter.answer(Answer::Ok).answer(Answer::Ok);
    auto inquiry = rules->NewInquiry(contactId, QString());
    ASSERT_TRUE(inquiry);
    // The counter stood at 10000 and is raised before use, so 10001 is drawn and shown as 1-0001.
    EXPECT_EQ(inquiry->INQNO().AsString(), QStringLiteral("1-0001"));
}

TEST_P(ContractCheck, WarningsNeedAContract)
{
    auto rules = makeRules(*mainData);
    // A null contract is reported as an assertion exception that a caller can catch, not
    // dereferenced.
    EXPECT_THROW(rules->ShowContractWarnings(nullptr), kv::inquiry::EFrameworkAssertion);
}

// Parameterized tests run only for an instantiated suite, so this line has to stay with the tests
// above.
KV_DB_INSTANTIATE(ContractCheck);

} // namespace
} // namespace kvtest
