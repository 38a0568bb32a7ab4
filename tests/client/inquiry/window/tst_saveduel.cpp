// The same operator on two workstations, as two processes saving one
// inquiry's description at the same moment, round after round (both hold the
// lock: a lock of one's own is taken again). No save may silently overwrite
// the other's: every save either writes over exactly the value its window
// showed, or is refused with a message naming the other save. So the saves
// that went through form one chain from the first value to the last.

#include "windowfixture.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace kvtest {
namespace {

class SaveDuel : public WindowTest {};

TEST_P(SaveDuel, NoSaveOverwritesAnotherSilently)
{
    const QString udl = testDb->writeUdl();
    const int id = storedInquiry({{"INQNO", "0-0090"}, {"DESCR", "start"}});
    const QString go = serverFolder.filePath(QStringLiteral("go"));
    constexpr int rounds = 15;
    std::vector<std::unique_ptr<QProcess>> running;
    for (const char *name : {"A", "B"}) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(KVTEST_SAVEWORKER), {QStringLiteral("duel"), udl, serverFolder.path(), QStringLiteral("ADMIN"),
                                                     QString::number(id), QLatin1String(name), QString::number(rounds), go});
        ASSERT_TRUE(p->waitForStarted());
        running.push_back(std::move(p));
    }
    QThread::msleep(300); // both connected and waiting
    QFile(go).open(QIODevice::WriteOnly);
    QMap<QString, QString> savedOver; // the value each save wrote over -> the value it wrote
    int saved = 0, refused = 0;
    for (auto &p : running) {
        ASSERT_TRUE(p->waitForFinished(300000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QString &line : QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            ASSERT_EQ(parts.size(), 3) << line.toStdString();
            if (parts.at(0) == QLatin1String("saved")) {
                ++saved;
                EXPECT_FALSE(savedOver.contains(parts.at(1)))
                    << "two saves both wrote over \"" << parts.at(1).toStdString() << "\": one was lost";
                savedOver.insert(parts.at(1), parts.at(2));
            } else {
                EXPECT_EQ(parts.at(0), QStringLiteral("refused")) << line.toStdString();
                ++refused;
            }
        }
    }
    EXPECT_EQ(saved + refused, 2 * rounds);
    std::cout << saved << " saves went through, " << refused << " were refused\n";
    // Follow the chain from the first value: it passes every save and ends
    // at what the row holds.
    QString value = QStringLiteral("start");
    int steps = 0;
    while (savedOver.contains(value) && steps <= saved) {
        value = savedOver.value(value);
        ++steps;
    }
    EXPECT_EQ(steps, saved);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), value);
}

KV_DB_INSTANTIATE(SaveDuel);

} // namespace
} // namespace kvtest
