// Minutes given back to a timed contract when a billable entry is deleted on
// the time-log tab, while another workstation charges the same contract:
// each workstation's contract object writes its change relative to what is
// stored, so neither loses the other's minutes, in either order. On SQLite
// and PostgreSQL, each workstation on its own connection.

#include <rulesfixture.h>

#include <timelog/timelogtab.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <standalone/orvstandalonecmlink.h>
#include <linkclient/contract.h>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

class TimedContractStations : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        enableContractTracking();
        contact = addContact({{QStringLiteral("CONTACT"), QStringLiteral("Tim Ed")},
                              {QStringLiteral("ConType"), QStringLiteral("M")},
                              {QStringLiteral("ConActive"), QStringLiteral("Y")},
                              {QStringLiteral("ConStartDate"), clockNow.addDays(-10)},
                              {QStringLiteral("ConEndDate"), clockNow.addDays(100)},
                              {QStringLiteral("ConPurchased"), 600},
                              {QStringLiteral("ConUsed"), 120}});
        inquiryId = addInquiry({{QStringLiteral("INQNO"), QStringLiteral("0-0900")}, {QStringLiteral("ConID"), QString::number(contact)}});
        rules = makeRules(*mainData);
    }
    int used() { return contactColumn(contact, QStringLiteral("ConUsed")).toInt(); }

    // The second workstation's link client over its own connection.
    std::unique_ptr<kv::cmlinks::TCMLinks> otherLinks(std::shared_ptr<kv::db::Connection> connection, kv::maindata::TMainData &md)
    {
        kv::cmlinks::CMLinksServices ls;
        ls.settings = &md.Settings();
        ls.registry = registry.get();
        ls.createStandAlone = [connection] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(connection); };
        ls.prompter = &prompter;
        ls.clock = [this] { return clockNow; };
        auto l = std::make_unique<kv::cmlinks::TCMLinks>(ls);
        l->Initialize();
        l->Login(QStringLiteral("ADMIN"), QString());
        return l;
    }

    // Deletes a billable entry of `billed` minutes on this workstation's
    // time-log tab, answering Yes to giving them back.
    void deleteWithCredit(const std::shared_ptr<kv::cmlinks::IContract> &contract, int billed)
    {
        kv::timelog::TimeLogServices s;
        s.dialog.mainData = mainData.get();
        s.dialog.prompter = &prompter;
        s.dialog.rules = rules.get();
        s.reason = [](kv::timelog::AuditReasonModel &m) { return m.Accept(QStringLiteral("Logged twice")); };
        auto logs = std::make_shared<kv::data::IInterfaceList>();
        auto deleted = std::make_shared<kv::data::IInterfaceList>();
        auto log = rules->NewTimeLog();
        log->BILLABLE().SetAsBoolean(true);
        log->BILLMINS().SetAsInteger(billed);
        log->LOGMINS().SetAsInteger(billed);
        logs->push_back(log);
        kv::timelog::TimeLogTabModel tab(s);
        tab.SetInquiry(kv::data::LoadObject(QStringLiteral("Inquiry"), inquiryId));
        tab.SetDeletedTimeLogs(deleted);
        tab.SetTimeLogs(logs);
        tab.SetContract(contract);
        prompter.answer(kv::prompt::Answer::Yes); // delete
        prompter.answer(kv::prompt::Answer::Yes); // give the minutes back
        ASSERT_TRUE(tab.Delete(0)) << prompter.texts().join(u'|').toStdString();
        EXPECT_EQ(deleted->size(), 1u);
    }

    qint64 contact = 0;
    int inquiryId = 0;
    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> rules;
};

TEST_P(TimedContractStations, ACreditHereAndAChargeThereBothCountInEitherOrder)
{
    auto c = testDb->connect();
    ASSERT_TRUE(c.ok());
    auto otherConnection = c.value();
    auto otherData = workstation(QStringLiteral("ADMIN"));
    auto other = otherLinks(otherConnection, *otherData);

    for (const bool creditFirst : {true, false}) {
        SCOPED_TRACE(creditFirst ? "credit saved first" : "charge saved first");
        const int before = used();
        // Both workstations hold the contract as it was read.
        auto here = links->GetContract(QString::number(contact), QString(), false);
        auto there = std::dynamic_pointer_cast<kv::cmlinks::ICountedContract>(other->GetContract(QString::number(contact), QString(), false));
        ASSERT_TRUE(std::dynamic_pointer_cast<kv::cmlinks::ITimedContract>(here));
        ASSERT_NE(there, nullptr);
        deleteWithCredit(here, 45);
        there->AdjustUsed(30); // a 30-minute entry billed there
        if (creditFirst) {
            here->Update();
            there->Update();
        } else {
            there->Update();
            here->Update();
        }
        EXPECT_EQ(used(), before - 45 + 30);
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOGAUDIT WHERE AUDITCODE = 'D' AND AUDITREASON = 'Logged twice'"))->toInt(), 2);
}

KV_DB_INSTANTIATE(TimedContractStations);

} // namespace
} // namespace kvtest
