// Many workstations as separate processes on one database: the inquiry lock
// has exactly one winner, and new inquiries get every number once, no gaps.

#include "rulesfixture.h"

#include <schema/builtins.h>

#include <QDir>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

class Workstations : public RulesTest {
protected:
    std::unique_ptr<QProcess> start(const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(KVTEST_RULESWORKER), args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
};

// Workstations released at the same moment race for one inquiry, several
// rounds; each round exactly one wins and the others hear who holds it.
TEST_P(Workstations, LockRaceHasOneWinner)
{
    const QString udl = testDb->writeUdl();
    const QStringList operators{QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3"), QStringLiteral("W4")};
    QMap<QString, int> ids;
    for (const QString &op : operators)
        ids.insert(op, addUser(op, 0));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int inquiry = addInquiry({{"STATE", "P"}, {"FINISHED", 0}});
        const QString go = serverFolder.filePath(QStringLiteral("go-%1").arg(round));
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QString &op : operators)
            running.push_back(start({QStringLiteral("lock"), udl, serverFolder.path(), op, QString::number(inquiry), go}));
        QThread::msleep(300); // every worker connected and waiting
        QFile(go).open(QIODevice::WriteOnly);
        int winners = 0;
        QString winner;
        for (int i = 0; i < int(running.size()); ++i) {
            QProcess &p = *running[i];
            ASSERT_TRUE(p.waitForFinished(120000));
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            if (out == QLatin1String("won")) {
                ++winners;
                winner = operators.at(i);
            } else {
                EXPECT_TRUE(out.startsWith(QLatin1String("lost: User "))) << out.toStdString();
                EXPECT_TRUE(out.endsWith(QLatin1String(" has this inquiry locked."))) << out.toStdString();
            }
        }
        EXPECT_EQ(winners, 1);
        EXPECT_EQ(inquiryColumn(inquiry, QStringLiteral("USERLOCKED")).toInt(), ids.value(winner));
        EXPECT_EQ(inquiryColumn(inquiry, QStringLiteral("OPENID")).toString(), winner);
    }
}

// Sixteen workstations create and save inquiries at once: each display
// number is used once and the numbers run without a gap.
TEST_P(Workstations, SixteenProcessesNumberWithoutDuplicateOrGap)
{
    const QString udl = testDb->writeUdl();
    addContact({{QStringLiteral("CONTACTS_ID"), 1}, {QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")}});
    const int processes = 16;
    const int each = 8;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < processes; ++i)
        running.push_back(start({QStringLiteral("new"), udl, serverFolder.path(), QStringLiteral("ADMIN"), QString::number(each)}));
    QStringList printed;
    for (auto &p : running) {
        ASSERT_TRUE(p->waitForFinished(300000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray &line : p->readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                printed << QString::fromUtf8(line.trimmed());
    }
    ASSERT_EQ(printed.size(), processes * each);
    auto rs = db->query(QStringLiteral("SELECT INQNO FROM INQUIRY"));
    ASSERT_TRUE(rs.ok());
    QSet<QString> stored;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
        stored.insert((*rs)->value(0).toString());
    EXPECT_EQ(stored.size(), processes * each) << "a number was used twice";
    EXPECT_EQ(QSet<QString>(printed.begin(), printed.end()), stored);
    const int first = kv::schema::kInquiryNumber.startsAfter + 1;
    for (int n = first; n < first + processes * each; ++n)
        EXPECT_TRUE(stored.contains(kv::inquiry::FormatInquiryNumber(n))) << "gap at " << n;
}

KV_DB_INSTANTIATE(Workstations);

} // namespace
} // namespace kvtest
