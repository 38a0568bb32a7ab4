// What one user's action costs the shared database, on both engines: a
// workstation wired as the client wires it (one connection for the data
// layer, the main data module, the settings and the built-in contact
// manager) opens an inquiry, edits one field and presses OK, or creates a
// new inquiry, and the statements it sends are counted - by the connection,
// and on PostgreSQL also in the server's own statement log
// (log_statement = all), which must agree. A save costs the same however
// many time logs and tasks the inquiry has. The same operator on two
// workstations: changes of different columns both stay, a change of the
// same column is refused with a message naming the other save.

#include "windowfixture.h"

#include <rules/frameworkevents.h>
#include <window/inquirywindowseam.h>

#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>

#include <framework/framework.h>
#include <ini/inifile.h>
#include <maindata/globaldata.h>
#include <picklist/picklistdata.h>

#include <db/connection.h>

#include <QFileInfo>

#include <sys/stat.h>

#include <iostream>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace kvtest {
namespace {

// The most statements each action may send (a warm workstation: its
// settings, pick lists and table columns read by an earlier action).
constexpr int kOpenEditOk = 15;
constexpr int kNewInquiry = 25;

class StatementCounts : public WindowTest {
protected:
    // One workstation over one connection, as a client process is.
    struct Station {
        std::shared_ptr<kv::db::Connection> connection;
        std::unique_ptr<kv::maindata::TMainData> mainData;
        std::unique_ptr<kv::cmlinks::TCMLinks> links;
        std::shared_ptr<kv::picklist::PickListStore> pickLists;
        std::unique_ptr<TdmFrameworkEvents> rules;
        ModelInquiryWindow::Show show; // what the user does in the inquiry window
    };

    std::unique_ptr<Station> station(const QString &operId)
    {
        auto s = std::make_unique<Station>();
        auto c = testDb->connect();
        EXPECT_TRUE(c.ok());
        s->connection = c.value();
        kv::maindata::MainDataOptions options;
        options.localDataFolder = serverFolder.filePath(QStringLiteral("station-") + operId) + QLatin1Char('/');
        options.clock = [this] { return clockNow; };
        options.lockAttempts = 50;
        options.lockPause = std::chrono::milliseconds(10);
        s->mainData = std::make_unique<kv::maindata::TMainData>(s->connection, options);
        s->mainData->Settings().ForceServerPath(serverFolder.path());
        reloadUser(*s->mainData, operId);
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

        FrameworkEventsServices fs;
        fs.mainData = s->mainData.get();
        fs.links = s->links.get();
        fs.prompter = &prompter;
        fs.clock = [this] { return clockNow; };
        fs.formatSettings = kv::FormatSettings::us();
        // As the client does: configuration look-ups and pick lists shared by
        // the workstation's windows and read again after a minute.
        fs.lookups = std::make_shared<LookupCache>(60, [this] { return clockNow; });
        s->pickLists = std::make_shared<kv::picklist::PickListStore>(s->connection);
        s->pickLists->setReadCache(60, [this] { return clockNow; });
        Station *raw = s.get();
        fs.inquiryWindow = [this, raw] {
            auto services = this->services(*raw->mainData, *raw->rules);
            services.links = raw->links.get();
            services.pickLists = raw->pickLists;
            return std::make_unique<ModelInquiryWindow>(services, [raw](TInquiryRecordModel &w) { return raw->show(w); });
        };
        s->rules = std::make_unique<TdmFrameworkEvents>(fs);
        useDataConnection(s->connection);
        if (isPg()) {
            // The server logs every statement of this session and sends the
            // log lines to it as well.
            EXPECT_TRUE(s->connection->execute(QStringLiteral("SET log_statement = 'all'")).ok());
            EXPECT_TRUE(s->connection->execute(QStringLiteral("SET client_min_messages = 'log'")).ok());
        }
        return s;
    }

    // The data layer writes through this connection from now on.
    static void useDataConnection(const std::shared_ptr<kv::db::Connection> &connection)
    {
        kv::data::ClearRegistries();
        kv::data::RegisterKelvaroTypes(connection);
    }

    // Runs `action` on the station and returns the statements it sent; on
    // PostgreSQL the server's log must tell the same number.
    int measure(Station &s, const std::function<void()> &action, QStringList *texts = nullptr)
    {
        s.connection->setStatementLog(true);
        const quint64 before = s.connection->statementsSent();
        const qsizetype logBefore = s.connection->serverMessages().size();
        action();
        const int sent = int(s.connection->statementsSent() - before);
        if (texts)
            *texts = s.connection->statementLog();
        if (isPg()) {
            const QStringList logged = s.connection->serverMessages().mid(logBefore);
            int statements = 0;
            for (const QString &line : logged)
                if (line.contains(QLatin1String("statement: ")) || line.contains(QLatin1String("execute ")))
                    ++statements;
            EXPECT_EQ(statements, sent) << logged.join(QLatin1Char('\n')).toStdString();
        }
        s.connection->setStatementLog(false);
        return sent;
    }

    // The main window's open: the row by its key, then the rule book.
    int openFromQueue(Station &s, int id)
    {
        auto inquiry = std::dynamic_pointer_cast<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
        EXPECT_TRUE(inquiry);
        if (!inquiry)
            return -1;
        return s.rules->OpenInquiry(inquiry, {}, false);
    }

    int newInquiry(Station &s)
    {
        auto inquiry = s.rules->NewInquiry(conId, QString());
        EXPECT_TRUE(inquiry);
        if (!inquiry)
            return -1;
        return s.rules->OpenInquiry(inquiry, {}, true);
    }

    static QString joined(const QStringList &texts) { return texts.join(QStringLiteral("\n")); }

    void addTimeLogsAndTasks(int id, int logs, int tasks)
    {
        for (int i = 0; i < logs; ++i)
            ASSERT_TRUE(db->insert(QStringLiteral("TIMELOG"), QStringLiteral("TIMELOG_ID"),
                                   {{QStringLiteral("INQUIRY_ID"), id},
                                    {QStringLiteral("ConID"), conId},
                                    {QStringLiteral("SDATE"), clockNow.addDays(-2).addSecs(i * 60)},
                                    {QStringLiteral("EDATE"), clockNow.addDays(-2).addSecs(i * 60 + 30)},
                                    {QStringLiteral("LOGMINS"), 1}})
                            .ok());
        for (int i = 0; i < tasks; ++i)
            ASSERT_TRUE(db->insert(QStringLiteral("TASKS"), QStringLiteral("TASKS_ID"),
                                   {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("DESCRIPT"), QStringLiteral("Call back %1").arg(i)}})
                            .ok());
    }

    void TearDown() override
    {
        kv::data::ClearRegistries();
        WindowTest::TearDown();
    }
};

// Open from the queue, change the description, OK: a warm workstation sends
// at most kOpenEditOk statements, and the same again on the next inquiry.
TEST_P(StatementCounts, OpenEditOk)
{
    auto s = station(QStringLiteral("ADMIN"));
    const int warm = storedInquiry({{"INQNO", "0-0040"}});
    const int first = storedInquiry({{"INQNO", "0-0041"}});
    const int second = storedInquiry({{"INQNO", "0-0042"}});
    s->show = [](TInquiryRecordModel &w) {
        // The window shows its time fields as often as it refreshes: from
        // what it read, not from a statement each time.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.TimeWorkedText(), QStringLiteral("00:00:00"));
        w.Header().description = QStringLiteral("Toner smeared");
        return w.Ok();
    };
    EXPECT_EQ(openFromQueue(*s, warm), 1) << prompter.texts().join(QLatin1Char('|')).toStdString();

    QStringList texts;
    const int cost = measure(*s, [&] { EXPECT_EQ(openFromQueue(*s, first), 1); }, &texts);
    EXPECT_LE(cost, kOpenEditOk) << joined(texts).toStdString();
    std::cout << "open + edit + OK: " << cost << " statements\n";
    EXPECT_EQ(measure(*s, [&] { EXPECT_EQ(openFromQueue(*s, second), 1); }), cost);
    for (int id : {first, second}) {
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Toner smeared"));
        EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
        EXPECT_TRUE(inquiryColumn(id, QStringLiteral("OPENID")).isNull());
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("LOPER")).toString(), QStringLiteral("ADMIN"));
    }
    // A warm workstation asks nothing about its configuration again: no
    // settings group (present or absent), pick list, field map, category,
    // product, priority or department.
    for (const QString &t : std::as_const(texts))
        for (const char *table : {"GLOBALSETTINGS", "LISTS", "LISTITEM", "FIELDMAP", "CATEGORY", "PROD ", "PRIORITY", "DEPTS"})
            EXPECT_FALSE(t.contains(QLatin1String(" FROM ") + QLatin1String(table), Qt::CaseInsensitive)) << t.toStdString();
    // The open wrote the lock once: one UPDATE of INQUIRY before the save's.
    int inquiryUpdates = 0;
    for (const QString &t : std::as_const(texts))
        if (t.startsWith(QLatin1String("UPDATE INQUIRY"), Qt::CaseInsensitive))
            ++inquiryUpdates;
    EXPECT_EQ(inquiryUpdates, 2) << joined(texts).toStdString();
}

// The workstation's look-ups are read again after their refresh age: a
// category an administrator adds shows in the windows opened after it.
TEST_P(StatementCounts, LookupsAreReadAgainAfterTheirAge)
{
    auto s = station(QStringLiteral("ADMIN"));
    const int id = storedInquiry({{"INQNO", "0-0080"}});
    QStringList seen;
    s->show = [&seen](TInquiryRecordModel &w) {
        seen.clear();
        for (const ComboItem &c : w.Categories())
            seen << c.text;
        return int(mrCancel);
    };
    EXPECT_EQ(openFromQueue(*s, id), 0);
    EXPECT_EQ(seen, QStringList({QStringLiteral("Hardware")}));
    ASSERT_TRUE(db->insert(QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY_ID"), {{QStringLiteral("CATNAME"), QStringLiteral("Billing")}}).ok());
    EXPECT_EQ(openFromQueue(*s, id), 0);
    EXPECT_EQ(seen, QStringList({QStringLiteral("Hardware")})); // kept
    clockNow = clockNow.addSecs(61);
    EXPECT_EQ(openFromQueue(*s, id), 0);
    EXPECT_EQ(seen, QStringList({QStringLiteral("Billing"), QStringLiteral("Hardware")}));
}

// New inquiry: the number, the defaults, the contact's thirteen fields, the
// insert (already locked), the window and its OK.
TEST_P(StatementCounts, NewInquiry)
{
    auto s = station(QStringLiteral("ADMIN"));
    s->show = [this](TInquiryRecordModel &w) {
        w.SelectCategory(categoryId);
        w.Header().productId = productId;
        w.SelectPriority(lowPriority);
        w.Header().description = QStringLiteral("Will not print");
        return w.Ok();
    };
    EXPECT_EQ(newInquiry(*s), 1) << prompter.texts().join(QLatin1Char('|')).toStdString();
    QStringList texts;
    const int cost = measure(*s, [&] { EXPECT_EQ(newInquiry(*s), 1) << prompter.texts().join(QLatin1Char('|')).toStdString(); }, &texts);
    EXPECT_LE(cost, kNewInquiry) << joined(texts).toStdString();
    std::cout << "new inquiry: " << cost << " statements\n";
    int contactReads = 0;
    for (const QString &t : std::as_const(texts))
        if (t.contains(QLatin1String("FROM CONTACTS"), Qt::CaseInsensitive))
            ++contactReads;
    // One for the new inquiry's fields, one for the open's check that the contact exists.
    EXPECT_LE(contactReads, 2) << joined(texts).toStdString();

    auto rows = db->query(QStringLiteral("SELECT STATE, CONNAME, CONCOM, USERLOCKED, DESCR FROM INQUIRY ORDER BY INQUIRY_ID"));
    ASSERT_TRUE(rows.ok());
    int n = 0;
    for (auto &r = *rows.value(); !r.eof(); r.next(), ++n) {
        EXPECT_EQ(r.value(0).toString(), QStringLiteral("P"));
        EXPECT_EQ(r.value(1).toString(), QStringLiteral("Dee Doe"));
        EXPECT_EQ(r.value(2).toString(), QStringLiteral("Acme Ltd"));
        EXPECT_TRUE(r.value(3).isNull());
        EXPECT_EQ(r.value(4).toString(), QStringLiteral("Will not print"));
    }
    EXPECT_EQ(n, 2);
}

// A save writes the rows it adds or changes: an inquiry with a long history
// costs what one without any costs.
TEST_P(StatementCounts, SaveCostDoesNotGrowWithHistory)
{
    setGroup(QStringLiteral("TASKS"), QStringLiteral("USETASKS=1"));
    auto s = station(QStringLiteral("ADMIN"));
    const int warm = storedInquiry({{"INQNO", "0-0050"}});
    const int bare = storedInquiry({{"INQNO", "0-0051"}});
    const int busy = storedInquiry({{"INQNO", "0-0052"}});
    addTimeLogsAndTasks(busy, 30, 8);
    s->show = [](TInquiryRecordModel &w) {
        w.Header().status = QStringLiteral("Waiting for parts");
        return w.Ok();
    };
    EXPECT_EQ(openFromQueue(*s, warm), 1);
    QStringList bareTexts, busyTexts;
    const int bareCost = measure(*s, [&] { EXPECT_EQ(openFromQueue(*s, bare), 1); }, &bareTexts);
    const int busyCost = measure(*s, [&] { EXPECT_EQ(openFromQueue(*s, busy), 1); }, &busyTexts);
    EXPECT_EQ(busyCost, bareCost) << joined(bareTexts).toStdString() << "\n----\n" << joined(busyTexts).toStdString();
    // The new time log of this call was added; the 30 stored ones were left alone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), busy}}), 31);
    for (const QString &t : std::as_const(busyTexts)) {
        EXPECT_FALSE(t.startsWith(QLatin1String("UPDATE TIMELOG"), Qt::CaseInsensitive)) << t.toStdString();
        EXPECT_FALSE(t.startsWith(QLatin1String("UPDATE TASKS"), Qt::CaseInsensitive)) << t.toStdString();
        EXPECT_FALSE(t.startsWith(QLatin1String("UPDATE INQDATA"), Qt::CaseInsensitive)) << t.toStdString();
    }
}

// The workstation's status file changes once when the window opens and once
// when it closes, all four keys in the same write.
TEST_P(StatementCounts, StatusFileWrittenOncePerChangeOfState)
{
    auto s = station(QStringLiteral("ADMIN"));
    const int id = storedInquiry({{"INQNO", "0-0060"}});
    const QString file = s->mainData->LocalDataFolder() + QStringLiteral("QNKV4.INI");
    auto inode = [&file] {
        struct stat st{};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
    };
    qint64 before = -1, during = -1;
    QMap<QString, QString> shown;
    s->show = [&](TInquiryRecordModel &) {
        during = inode();
        kv::ini::IniFile state(file);
        for (const char *key : {"INQUIRY", "INQREADONLY", "INQUIRY_ID", "CONTACT_ID"})
            shown.insert(QLatin1String(key), state.readString(QStringLiteral("SYSTEM"), QLatin1String(key), QStringLiteral("<none>")));
        return int(mrCancel);
    };
    EXPECT_EQ(openFromQueue(*s, id), 0);
    before = inode();
    ASSERT_NE(before, -1);
    EXPECT_EQ(openFromQueue(*s, id), 0);
    EXPECT_EQ(shown.value(QStringLiteral("INQUIRY")), QStringLiteral("0-0060"));
    EXPECT_EQ(shown.value(QStringLiteral("INQREADONLY")), QStringLiteral("0"));
    EXPECT_EQ(shown.value(QStringLiteral("INQUIRY_ID")), QString::number(id));
    EXPECT_EQ(shown.value(QStringLiteral("CONTACT_ID")), conId);
    EXPECT_NE(during, before);  // written when the window opened ...
    EXPECT_NE(inode(), during); // ... and when it closed
    kv::ini::IniFile state(file);
    EXPECT_EQ(state.readString(QStringLiteral("SYSTEM"), QStringLiteral("INQUIRY"), QStringLiteral("<none>")), QString());
    EXPECT_EQ(state.readString(QStringLiteral("SYSTEM"), QStringLiteral("INQREADONLY"), QStringLiteral("<none>")), QStringLiteral("0"));
}

// The same operator on two workstations holds the lock on both. Each save
// writes only the columns its window changed: different columns merge; the
// same column changed to different values is refused on the second save,
// naming the first, and nothing of that save is written; a second OK then
// writes it on purpose.
TEST_P(StatementCounts, SameOperatorOnTwoWorkstations)
{
    const int id = storedInquiry({{"INQNO", "0-0070"}, {"STATUS", "New"}});
    auto here = station(QStringLiteral("ADMIN"));
    auto there = station(QStringLiteral("ADMIN"));
    auto open = [&](Station &s) {
        useDataConnection(s.connection);
        auto w = std::make_unique<TInquiryRecordModel>([&] {
            auto services = this->services(*s.mainData, *s.rules);
            services.links = s.links.get();
            services.pickLists = s.pickLists;
            return services;
        }());
        auto locked = s.rules->LockInquiry(id);
        w->LoadInquiry(locked);
        return w;
    };
    auto ok = [&](Station &s, TInquiryRecordModel &w) {
        useDataConnection(s.connection);
        return w.Ok();
    };

    // Different columns: both stay.
    {
        auto a = open(*here);
        auto b = open(*there);
        a->Header().description = QStringLiteral("Toner smeared");
        b->Header().status = QStringLiteral("Ordered toner");
        EXPECT_EQ(ok(*here, *a), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ok(*there, *b), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Toner smeared"));
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATUS")).toString(), QStringLiteral("Ordered toner"));
    }
    // The same column to the same value: no conflict.
    {
        auto a = open(*here);
        auto b = open(*there);
        a->Header().line = QStringLiteral("Line 2");
        b->Header().line = QStringLiteral("Line 2");
        EXPECT_EQ(ok(*here, *a), mrOk);
        EXPECT_EQ(ok(*there, *b), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("LINE")).toString(), QStringLiteral("Line 2"));
    }
    // The same column to different values: the second save is refused.
    {
        auto a = open(*here);
        auto b = open(*there);
        a->Header().description = QStringLiteral("Drum worn");
        b->Header().description = QStringLiteral("Fuser broken");
        b->Header().status = QStringLiteral("Engineer booked");
        const int logsBefore = count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
        EXPECT_EQ(ok(*here, *a), mrOk);
        prompter.clear();
        EXPECT_EQ(ok(*there, *b), mrKeepOpen);
        const QString message = b->LastSaveError();
        EXPECT_TRUE(message.contains(QStringLiteral("saved by ADMIN at 12/17/2026"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("with a different description than yours"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("status"))) << message.toStdString();
        EXPECT_TRUE(prompter.texts().join(QLatin1Char('|')).contains(QStringLiteral("saved by ADMIN"))) << prompter.texts().join(QLatin1Char('|')).toStdString();
        // Nothing of the refused save: not its status, not its time log.
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Drum worn"));
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATUS")).toString(), QStringLiteral("Ordered toner"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}),
                  logsBefore + 1);
        // OK again: the user has seen the other save and overwrites it.
        EXPECT_EQ(ok(*there, *b), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Fuser broken"));
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATUS")).toString(), QStringLiteral("Engineer booked"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}),
                  logsBefore + 2);
    }
    useDataConnection(db);
}

KV_DB_INSTANTIATE(StatementCounts);

} // namespace
} // namespace kvtest
