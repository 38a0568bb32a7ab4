/*
 * Builds the database rows that workflow scripts read and hands tests a script logic object wired
 * to them. SetUp writes the contact, department, users, sales addresses and inquiry, in that order
 * because later rows refer to earlier ones. services() then bundles pointers to the fixture's own
 * members, and logic() builds on that bundle and the shared script cache. Whatever a script sends
 * or asks therefore ends up in members the test can inspect afterwards.
 */
#pragma once

// The inquiry fixture plus what the scripts reach: a contact with fields, an
// inquiry, users and a department with addresses, salespeople, and a sender
// that records the templates it was asked to send.

#include <rulesfixture.h>

#include <client/inquiry/workflow/kvscriptengine.h>
#include <client/inquiry/workflow/logic.h>
#include <client/inquiry/workflow/scriptcache.h>

#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>

namespace kvtest {

struct RecordingSender final : kv::inquiry::ITemplateSender {
    QStringList sent; // "template|address|subject"
    void SendTemplate(const std::shared_ptr<kv::data::IINQUIRY> &, int templateId, const QString &address,
                      const QString &subject) override
    {
        sent << QString::number(templateId) + QLatin1Char('|') + address + QLatin1Char('|') + subject;
    }
};

class WorkflowTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // A skip or fatal failure in the base class returns from its own SetUp only. Without this
        // check the inserts below would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        contactId = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")},
                                                {QStringLiteral("CITY"), QStringLiteral("Leeds")},
                                                {QStringLiteral("TITLE"), QStringLiteral("S01")},
                                                {QStringLiteral("SN"), QStringLiteral("1.5")},
                                                {QStringLiteral("EXT"), QStringLiteral("12")},
                                                {QStringLiteral("vip"), QStringLiteral("yes")},
                                                {QStringLiteral("expedite"), QStringLiteral("no")},
                                                {QStringLiteral("servicetype"), QStringLiteral("1")},
                                                {QStringLiteral("serial"), QStringLiteral("soon")},
                                                {QStringLiteral("ConStartDate"), QDateTime(QDate(2026, 4, 1), QTime(8, 30))}}));
        const int dept = addDept(QStringLiteral("HELP"));
        exec(QStringLiteral("UPDATE DEPTS SET DEPTEMAIL = 'help@desk.test' WHERE DEPTS_ID = :d"), {{QStringLiteral(":d"), dept}});
        addUser(QStringLiteral("LUKE"), dept);
        addUser(QStringLiteral("SAM"), dept);
        // This user gets no OPEMAIL below, which gives tests an operator without a mail address.
        addUser(QStringLiteral("NOMAIL"), dept);
        exec(QStringLiteral("UPDATE USERS SET OPEMAIL = 'luke@desk.test' WHERE OPERID = 'LUKE'"));
        exec(QStringLiteral("UPDATE USERS SET OPEMAIL = 'sam@desk.test' WHERE OPERID = 'SAM'"));
        // One line per salesperson: code, name and address. S01 is also the contact's TITLE, so
        // that contact can be matched to Sally.
        setGroup(QStringLiteral("SALESEMAIL"), QStringLiteral("S01=Sally Sales|sally@sales.test\r\nS02=Sid|sid@sales.test"));
        inquiryId = addInquiry({{"INQNO", "1-0012"}, {"STATE", "P"}, {"FINISHED", 0}, {"ConID", contactId},
                                {"CONEMAIL", "dee@customer.test"}, {"LOPER", "LUKE"}, {"SOPER", "SAM"}, {"DESCR", ""},
                                {"STATUS", "Open"}});
        // Loaded back through the data layer, so scripts work on a data object rather than on the
        // raw row.
        inquiry = std::dynamic_pointer_cast<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), inquiryId));
    }

    // The pointers refer to fixture members, so the result must not outlive the fixture. A test
    // may swap an entry, such as the sender, before building its logic.
    kv::inquiry::ScriptServices services()
    {
        kv::inquiry::ScriptServices s;
        s.mainData = mainData.get();
        s.links = links.get();
        s.prompter = &prompter;
        s.sender = &sender;
        // Reads clockNow at the time of the call, so a test can move the clock after the logic
        // exists.
        s.clock = [this] { return clockNow; };
        return s;
    }
    // With false, no inquiry is set, for scripts that run on a contact alone.
    std::unique_ptr<kv::inquiry::TdmLogic> logic(bool withInquiry = true)
    {
        auto l = std::make_unique<kv::inquiry::TdmLogic>(services(), &cache);
        l->SetContactId(contactId);
        if (withInquiry)
            l->SetInquiry(inquiry);
        return l;
    }

    QString contactId;
    int inquiryId = 0;
    std::shared_ptr<kv::data::IINQUIRY> inquiry;
    RecordingSender sender;
    kv::inquiry::ScriptCache cache;
};

} // namespace kvtest
