// The ten operations scripts reach the help desk through, against a real
// inquiry and the built-in contact manager on both engines.

#include "workflowfixture.h"

#include <gtest/gtest.h>

using kv::prompt::Answer;

namespace kvtest {
namespace {

// It adds nothing to the workflow fixture; its own name makes these tests a suite that is
// instantiated separately.
class HostFunctions : public WorkflowTest {};

TEST_P(HostFunctions, ContactFields)
{
    // An engine with a contact but no inquiry: the contact fields need only the contact id.
    kv::inquiry::TKVScriptEngine e(services());
    e.SetContactId(contactId);
    EXPECT_EQ(e.CMFieldAsString(QStringLiteral("CITY")), QStringLiteral("Leeds"));
    EXPECT_EQ(e.CMFieldAsString(QString()), QString());
    EXPECT_EQ(e.CMFieldAsString(QStringLiteral("NOSUCHFIELD")), QString()) << "a failed read is swallowed";
    EXPECT_EQ(e.CMFieldAsFloat(QStringLiteral("EXT")), 12.0);
    EXPECT_EQ(e.CMFieldAsFloat(QStringLiteral("SN")), 0.0) << "\"1.5\" is no whole number";
    EXPECT_EQ(e.CMFieldAsInteger(QStringLiteral("EXT")), 12);
    EXPECT_EQ(e.CMFieldAsInteger(QStringLiteral("SN")), 0);
    // Text that is no number reads as 0, not as an error.
    EXPECT_EQ(e.CMFieldAsInteger(QStringLiteral("CITY")), 0);
    // The object is built only for what its constructor does and is not used again. It has to
    // stand before the boolean reads, which depend on the words known as true.
    kv::inquiry::TdmLogic once(services(), &cache); // adds "YES" to the true words
    EXPECT_TRUE(e.CMFieldAsBoolean(QStringLiteral("vip")));
    EXPECT_FALSE(e.CMFieldAsBoolean(QStringLiteral("expedite")));
    EXPECT_TRUE(e.CMFieldAsBoolean(QStringLiteral("servicetype")));
    EXPECT_FALSE(e.CMFieldAsBoolean(QStringLiteral("CITY")));
    EXPECT_EQ(e.CMFieldAsDateTime(QStringLiteral("ConStartDate")), QDateTime(QDate(2026, 4, 1), QTime(8, 30)));
    EXPECT_EQ(e.CMFieldAsDateTime(QStringLiteral("serial")), clockNow) << "no date: now";
    EXPECT_EQ(e.CMFieldAsDateTime(QString()), clockNow);
}

TEST_P(HostFunctions, InquiryFieldsAndAddresses)
{
    kv::inquiry::TKVScriptEngine e(services());
    EXPECT_EQ(e.InqFieldAsString(QStringLiteral("INQNO")), QString()) << "no inquiry";
    // Names that begin with "!" stand for a person on the inquiry, so they resolve to nothing
    // until SetInquiry; the same name finds an address below.
    EXPECT_EQ(e.LookupKVUser(QStringLiteral("!loper")), QString()) << "no inquiry: no operator";
    e.SetInquiry(inquiry);
    EXPECT_EQ(e.InqFieldAsString(QStringLiteral("INQNO")), QStringLiteral("1-0012"));
    EXPECT_EQ(e.InqFieldAsString(QStringLiteral("inqno")), QStringLiteral("1-0012"));
    EXPECT_EQ(e.InqFieldAsString(QStringLiteral("NOT_A_COLUMN")), QString());
    // A boolean column read as a string gives the word, not 0.
    EXPECT_EQ(e.InqFieldAsString(QStringLiteral("FINISHED")), QStringLiteral("False"));
    // "!SOPER" shows that case does not matter. The last id, with its quotes, is looked up as
    // plain text and finds nobody.
    const std::pair<const char *, const char *> users[] = {
        {"!loper", "luke@desk.test"}, {"!SOPER", "sam@desk.test"}, {"LUKE", "luke@desk.test"}, {"HELP", "help@desk.test"},
        {"NOMAIL", ""},  // a user without an address: departments are not searched
        {"nobody", ""},  {"x' OR '1'='1", ""},
    };
    for (const auto &[id, address] : users)
        EXPECT_EQ(e.LookupKVUser(QLatin1String(id)), QLatin1String(address)) << id;
    EXPECT_EQ(e.LookupSalesperson(QStringLiteral("S01")), QStringLiteral("sally@sales.test"));
    EXPECT_EQ(e.LookupSalesperson(QStringLiteral("s02")), QStringLiteral("sid@sales.test"));
    EXPECT_EQ(e.LookupSalesperson(QStringLiteral("S99")), QString());
}

TEST_P(HostFunctions, SubjectsAndSending)
{
    kv::inquiry::TKVScriptEngine e(services());
    e.SetInquiry(inquiry);
    // A name between percent signs becomes the field's value. An unknown or empty field leaves its
    // bare name, so "%NOSUCH% and %STATUS%" gives "NOSUCH and Open"; a single percent sign is
    // dropped, so "100%" gives "100".
    const std::pair<const char *, const char *> subjects[] = {
        {"Inquiry %INQNO% received", "Inquiry 1-0012 received"},
        {"%DESCR%", "DESCR"}, // empty field: its name stays
        {"No fields", "No fields"},
        {"%NOSUCH% and %STATUS%", "NOSUCH and Open"},
        {"100%", "100"},
    };
    for (const auto &[subject, expanded] : subjects)
        EXPECT_EQ(e.ExpandSubject(QLatin1String(subject)), QLatin1String(expanded)) << subject;
    e.EmailTemplateId(7, QStringLiteral("Re %INQNO%"), QString());
    EXPECT_TRUE(sender.sent.isEmpty()) << "no address: nothing sent";
    e.EmailTemplateId(7, QStringLiteral("Re %INQNO%"), QStringLiteral("dee@customer.test"));
    // The sender records template, address and subject, divided by bars; the subject arrives
    // already expanded.
    EXPECT_EQ(sender.sent, QStringList({"7|dee@customer.test|Re 1-0012"}));
    // Sending through the engine asks nothing. The question is an operation of its own,
    // ConfirmEmail, and a script has to call it.
    EXPECT_TRUE(prompter.texts().isEmpty());
    prompter.answer(Answer::No);
    EXPECT_FALSE(e.ConfirmEmail(QStringLiteral("Send?")));
    prompter.answer(Answer::Yes);
    EXPECT_TRUE(e.ConfirmEmail(QStringLiteral("Send?")));
}

KV_DB_INSTANTIATE(HostFunctions);

} // namespace
} // namespace kvtest
