// What one save writes, and what it leaves to other workstations (both
// engines): a save that fails at its last step leaves the database exactly as
// it was - started count, time-line events, contract charge included - and a
// second attempt writes each of them once; two workstations that each charge
// an incident, or log billed minutes, on one contact's contract both count;
// the contact's notes are written
// back only when this window changed them.

#include "windowfixture.h"

#include <rules/frameworkevents.h>
#include <window/timeentry.h>

#include <linkclient/contract.h>
#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>

#include <framework/framework.h>

#include <db/connection.h>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace kvtest {
namespace {

class SaveWorkstations : public WindowTest {
protected:
    // An incident contract of ten, two used, on the test contact.
    void incidentContract()
    {
        enableContractTracking();
        // Contract tracking set TIMEFILE to its own; the window's time settings back, with the time line.
        setGroup(QStringLiteral("TIMEFILE"),
                 QStringLiteral("TimeTracking=1\r\nTimeAction=2\r\nMinimumTimeBilled=0\r\nTimeBilledIncrement=0\r\nTimelineEvents=1"));
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE CONTACTS SET ConActive = 'Y', ConType = 'I', ConStartDate = :s, ConEndDate = :e, "
                                               "ConPurchased = 10, ConUsed = 2, ConBalance = 8 WHERE CONTACTS_ID = :id"),
                                {{QStringLiteral(":s"), clockNow.addDays(-30)},
                                 {QStringLiteral(":e"), clockNow.addDays(300)},
                                 {QStringLiteral(":id"), conId.toLongLong()}})
                        .ok());
    }
    // A timed contract of 600 minutes, 120 used, on the test contact; the
    // billing dialog is asked on OK (TimeAction 0).
    void timedContract()
    {
        enableContractTracking();
        setGroup(QStringLiteral("TIMEFILE"),
                 QStringLiteral("TimeTracking=1\r\nTimeAction=0\r\nMinimumTimeBilled=0\r\nTimeBilledIncrement=0\r\nTimelineEvents=1"));
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE CONTACTS SET ConActive = 'Y', ConType = 'M', ConStartDate = :s, ConEndDate = :e, "
                                               "ConPurchased = 600, ConUsed = 120, ConBalance = 480 WHERE CONTACTS_ID = :id"),
                                {{QStringLiteral(":s"), clockNow.addDays(-30)},
                                 {QStringLiteral(":e"), clockNow.addDays(300)},
                                 {QStringLiteral(":id"), conId.toLongLong()}})
                        .ok());
    }
    // The billing dialog's OK with these billable minutes: its rules move
    // the window's timed contract by them.
    static void billMinutes(InquiryRecordServices &s, int minutes, int *asked)
    {
        s.dialogs.billingInfo = [minutes, asked](const auto &, const std::shared_ptr<kv::cmlinks::IContract> &contract,
                                                 const std::shared_ptr<kv::data::ITIMELOG> &log, IFieldMappingProvider &) {
            ++*asked;
            TimeEntryModel entry(TimeSettings{}, log, contract);
            entry.SetBillable(true);
            entry.TypeLogged(QString::number(minutes));
            entry.TypeBilled(QString::number(minutes));
            EXPECT_EQ(entry.Accept(), QString());
            return EntryResult::Ok;
        };
    }
    int billedLogs(int inquiryId)
    {
        return count(QStringLiteral("SELECT COALESCE(SUM(BILLMINS), 0) FROM TIMELOG WHERE INQUIRY_ID = :i AND LOGTYPE IS NULL"),
                     {{QStringLiteral(":i"), inquiryId}});
    }
    int usedIncidents() { return contactColumn(conId.toLongLong(), QStringLiteral("ConUsed")).toInt(); }
    int started()
    {
        return count(QStringLiteral("SELECT STARTED FROM USERCOUNTS WHERE OPERID = 'ADMIN'"));
    }
    QStringList events(int id)
    {
        QStringList out;
        auto rs = db->query(QStringLiteral("SELECT LOGACTION FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE IS NOT NULL ORDER BY TIMELOG_ID"),
                            {{QStringLiteral(":id"), id}});
        EXPECT_TRUE(rs.ok());
        if (rs.ok())
            for (auto &r = *rs.value(); !r.eof(); r.next())
                out << r.value(0).toString();
        return out;
    }

    // A second workstation: its own connection for the data layer, the
    // contact manager and the main data module, as a second process has.
    struct Station {
        std::shared_ptr<kv::db::Connection> connection;
        std::unique_ptr<kv::maindata::TMainData> mainData;
        std::unique_ptr<kv::cmlinks::TCMLinks> links;
        std::unique_ptr<TdmFrameworkEvents> rules;
    };
    std::unique_ptr<Station> station(const QString &operId)
    {
        auto s = std::make_unique<Station>();
        auto c = testDb->connect();
        EXPECT_TRUE(c.ok());
        s->connection = c.value();
        s->mainData = workstation(operId);
        kv::cmlinks::CMLinksServices ls;
        ls.settings = &s->mainData->Settings();
        ls.registry = registry.get();
        auto connection = s->connection;
        ls.createStandAlone = [connection] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(connection); };
        ls.prompter = &prompter;
        ls.clock = [this] { return clockNow; };
        s->links = std::make_unique<kv::cmlinks::TCMLinks>(ls);
        s->links->Initialize();
        s->links->Login(operId, QString());
        s->rules = makeRules(*s->mainData);
        return s;
    }
    std::unique_ptr<TInquiryRecordModel> stationWindow(Station &s)
    {
        auto services = this->services(*s.mainData, *s.rules);
        services.links = s.links.get();
        return std::make_unique<TInquiryRecordModel>(services);
    }
    // The data layer writes through this workstation's connection from now on.
    static void useDataConnection(const std::shared_ptr<kv::db::Connection> &connection)
    {
        kv::data::ClearRegistries();
        kv::data::RegisterKelvaroTypes(connection);
    }
};

// A failure at the very end of the save (every row written, the commit next)
// leaves no trace: not the started count, not the re-opened or taken-over
// events, not the incident; the second attempt writes each once.
TEST_P(SaveWorkstations, FailedSaveLeavesNothingAndARetryWritesEachOnce)
{
    incidentContract();
    ASSERT_TRUE(db->insert(QStringLiteral("USERCOUNTS"), QStringLiteral("USERCOUNTS_ID"),
                           {{QStringLiteral("OPERID"), QStringLiteral("ADMIN")}, {QStringLiteral("STARTED"), 5}})
                    .ok());
    addDept(QStringLiteral("SUPPORT"));
    struct Case {
        const char *name;
        QMap<QString, QVariant> columns;
        QList<kv::prompt::Answer> answers; // per attempt: the ownership question
        int startedBy;
        int chargedBy;
        QStringList events;
    };
    const Case cases[] = {
        {"new inquiry", {{"STATE", "N"}}, {}, 1, 1, {}},
        {"re-opened inquiry", {{"STATE", "R"}}, {}, 0, 1, {"[Reopened by ADMIN]"}},
        {"department's inquiry taken over", {{"STATE", "P"}, {"NOPER", "SUPPORT"}}, {kv::prompt::Answer::Yes}, 0, 0, {"[Taken by ADMIN]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = storedInquiry(c.columns);
        auto rules = makeRules(*mainData);
        auto w = makeWindow(*mainData, *rules);
        w->LoadInquiry(load(id));
        ASSERT_NE(w->Contract(), nullptr);
        const int startedBefore = started();
        const int usedBefore = usedIncidents();
        bool fail = true;
        stepHook = [&](const QString &step) {
            if (fail && step == QLatin1String("Commit"))
                throw kv::Exception(QStringLiteral("injected failure"));
        };
        for (auto a : c.answers)
            prompter.answer(a);
        EXPECT_EQ(w->Ok(), mrKeepOpen);
        EXPECT_TRUE(w->LastSaveError().contains(QStringLiteral("injected failure")));
        EXPECT_EQ(started(), startedBefore);
        EXPECT_EQ(usedIncidents(), usedBefore);
        EXPECT_EQ(events(id), QStringList());
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), c.columns.value(QStringLiteral("STATE")).toString());

        fail = false;
        for (auto a : c.answers)
            prompter.answer(a);
        EXPECT_EQ(w->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(started(), startedBefore + c.startedBy);
        EXPECT_EQ(usedIncidents(), usedBefore + c.chargedBy);
        EXPECT_EQ(contactColumn(conId.toLongLong(), QStringLiteral("ConBalance")).toInt(), 10 - usedBefore - c.chargedBy);
        EXPECT_EQ(events(id), c.events);
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), QStringLiteral("P"));
        stepHook = nullptr;
    }
}

// Two workstations open new inquiries of one contact under an incident
// contract; each save charges one incident, and the second save does not
// take the first one's back.
TEST_P(SaveWorkstations, TwoWorkstationsChargingOneContractBothCount)
{
    incidentContract();
    const int first = storedInquiry({{"STATE", "N"}, {"INQNO", "0-0051"}});
    const int second = storedInquiry({{"STATE", "N"}, {"INQNO", "0-0052"}});
    auto other = station(QStringLiteral("ADMIN"));

    auto rules = makeRules(*mainData);
    auto here = makeWindow(*mainData, *rules);
    here->LoadInquiry(load(first));
    auto there = stationWindow(*other);
    there->LoadInquiry(load(second));
    ASSERT_NE(here->Contract(), nullptr);
    ASSERT_NE(there->Contract(), nullptr);

    EXPECT_EQ(here->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(usedIncidents(), 3);
    useDataConnection(other->connection);
    EXPECT_EQ(there->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    useDataConnection(db);
    EXPECT_EQ(usedIncidents(), 4);
    EXPECT_EQ(contactColumn(conId.toLongLong(), QStringLiteral("ConBalance")).toInt(), 6);
    EXPECT_EQ(inquiryColumn(second, QStringLiteral("STATE")).toString(), QStringLiteral("P"));

    // An administrator's value is written as it stands: the last one wins.
    auto contract = std::dynamic_pointer_cast<kv::cmlinks::ICountedContract>(
        links->GetContract(conId, QString(), false));
    ASSERT_NE(contract, nullptr);
    contract->SetUsed(1);
    contract->Update();
    EXPECT_EQ(usedIncidents(), 1);
    EXPECT_EQ(contactColumn(conId.toLongLong(), QStringLiteral("ConBalance")).toInt(), 9);
}

// Two workstations hold inquiries of one contact under a timed contract,
// both read it before either saves, and each logs billable minutes on OK:
// every save adds its own minutes to what is stored, so both count. The
// charge is written inside the save's transaction (another connection does
// not see it before the commit; a save that fails at its commit leaves the
// contract as it was), and the retry charges once.
TEST_P(SaveWorkstations, TwoWorkstationsLoggingTimeOnOneTimedContractBothCount)
{
    timedContract();
    const int first = storedInquiry({{"INQNO", "0-0061"}});
    const int second = storedInquiry({{"INQNO", "0-0062"}});
    auto other = station(QStringLiteral("ADMIN"));
    auto usedThere = [&] {
        auto v = other->connection->scalar(QStringLiteral("SELECT ConUsed FROM CONTACTS WHERE CONTACTS_ID = :id"),
                                           {{QStringLiteral(":id"), conId.toLongLong()}});
        EXPECT_TRUE(v.ok());
        return v.valueOr(QVariant()).toInt();
    };

    auto rules = makeRules(*mainData);
    int askedHere = 0, askedThere = 0;
    auto hereServices = services(*mainData, *rules);
    billMinutes(hereServices, 30, &askedHere);
    auto here = std::make_unique<TInquiryRecordModel>(hereServices);
    here->LoadInquiry(load(first));
    auto thereServices = services(*other->mainData, *other->rules);
    thereServices.links = other->links.get();
    billMinutes(thereServices, 45, &askedThere);
    auto there = std::make_unique<TInquiryRecordModel>(thereServices);
    there->LoadInquiry(load(second));
    ASSERT_TRUE(std::dynamic_pointer_cast<kv::cmlinks::ITimedContract>(here->Contract()));
    ASSERT_TRUE(std::dynamic_pointer_cast<kv::cmlinks::ITimedContract>(there->Contract()));

    int seenHere = -1, seenThere = -1;
    stepHook = [&](const QString &step) {
        if (step == QLatin1String("Commit")) {
            seenHere = usedIncidents();
            seenThere = usedThere();
        }
    };
    EXPECT_EQ(here->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(askedHere, 1);
    EXPECT_EQ(seenHere, 150) << "charged inside the save";
    EXPECT_EQ(seenThere, 120) << "not visible elsewhere before the commit";
    EXPECT_EQ(usedIncidents(), 150);
    stepHook = nullptr;

    useDataConnection(other->connection);
    EXPECT_EQ(there->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    useDataConnection(db);
    EXPECT_EQ(askedThere, 1);
    EXPECT_EQ(usedIncidents(), 195) << "the other workstation's 45 minutes on top of these 30";
    EXPECT_EQ(contactColumn(conId.toLongLong(), QStringLiteral("ConBalance")).toInt(), 405);
    EXPECT_EQ(billedLogs(first), 30);
    EXPECT_EQ(billedLogs(second), 45);

    // A later save on the first inquiry fails at its commit: nothing charged,
    // nothing logged; the retry asks again and charges its minutes once.
    auto again = std::make_unique<TInquiryRecordModel>([&] {
        auto s = services(*mainData, *rules);
        billMinutes(s, 20, &askedHere);
        return s;
    }());
    again->LoadInquiry(load(first));
    bool fail = true;
    stepHook = [&](const QString &step) {
        if (fail && step == QLatin1String("Commit"))
            throw kv::Exception(QStringLiteral("injected failure"));
    };
    EXPECT_EQ(again->Ok(), mrKeepOpen);
    EXPECT_EQ(usedIncidents(), 195);
    EXPECT_EQ(billedLogs(first), 30);
    fail = false;
    EXPECT_EQ(again->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    stepHook = nullptr;
    EXPECT_EQ(askedHere, 3);
    EXPECT_EQ(usedIncidents(), 215);
    EXPECT_EQ(contactColumn(conId.toLongLong(), QStringLiteral("ConBalance")).toInt(), 385);
    EXPECT_EQ(billedLogs(first), 50);
}

// Another workstation adds to the contact's notes while this window is open;
// saving here keeps them, since this window did not change the notes.
TEST_P(SaveWorkstations, ContactNotesWrittenElsewhereSurviveASave)
{
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE CONTACTS SET NOTES = 'Called on Monday' WHERE CONTACTS_ID = :id"),
                            {{QStringLiteral(":id"), conId.toLongLong()}})
                    .ok());
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    ASSERT_EQ(w->ContactNotes(), QStringLiteral("Called on Monday"));

    auto other = station(QStringLiteral("ADMIN"));
    ASSERT_TRUE(other->connection
                    ->execute(QStringLiteral("UPDATE CONTACTS SET NOTES = 'Called on Monday\r\nCalled again on Tuesday' WHERE CONTACTS_ID = :id"),
                              {{QStringLiteral(":id"), conId.toLongLong()}})
                    .ok());
    w->Header().description = QStringLiteral("Saved here");
    EXPECT_EQ(w->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Saved here"));
    EXPECT_EQ(contactColumn(conId.toLongLong(), QStringLiteral("NOTES")).toString(),
              QStringLiteral("Called on Monday\r\nCalled again on Tuesday"));

    // A note added here to the contact's notes is written with the save.
    setRights(QStringLiteral("ADMIN"), {"SEC_CONOTE_INQ", "SEC_NOTE_EDIT_INQ"});
    reloadUser(*mainData, QStringLiteral("ADMIN"));
    auto again = makeWindow(*mainData, *rules);
    again->LoadInquiry(load(id));
    ASSERT_TRUE(again->ContactNotesOffered());
    again->ShowContactNotes(true);
    ASSERT_TRUE(again->LowerNoteEnabled());
    dialogs.noteAnswers << [](const QString &start) { return start + QStringLiteral("Wants a call back"); };
    ASSERT_TRUE(again->AddLowerNote());
    EXPECT_EQ(dialogs.notesAsked.last().caption, QStringLiteral("Edit Contact Notes"));
    EXPECT_EQ(again->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    const QString notes = contactColumn(conId.toLongLong(), QStringLiteral("NOTES")).toString();
    EXPECT_TRUE(notes.startsWith(QStringLiteral("*** ADMIN ***"))) << notes.toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("Called again on Tuesday"))) << notes.toStdString();
    EXPECT_TRUE(notes.endsWith(QStringLiteral("Wants a call back"))) << notes.toStdString();
}

KV_DB_INSTANTIATE(SaveWorkstations);

} // namespace
} // namespace kvtest
