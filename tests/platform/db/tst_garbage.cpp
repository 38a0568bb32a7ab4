// Random input never crashes the data-link reader or the statement scanner.
#include <db/datalink.h>
#include <db/sqlscan_p.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Feeds pseudo-random bytes to the data-link reader and the statement scanner. randomBytes draws 0
// to 199 bytes, from all 256 values when the alphabet is empty and otherwise from the characters
// given. The fixed seeds make a failing round come back on the next run.
QByteArray randomBytes(QRandomGenerator &rng, const QByteArray &alphabet)
{
    QByteArray out;
    const int n = int(rng.bounded(200));
    for (int i = 0; i < n; ++i)
        out.append(alphabet.isEmpty() ? char(rng.bounded(256)) : alphabet.at(int(rng.bounded(int(alphabet.size())))));
    return out;
}

TEST(Garbage, DataLinkReader)
{
    QRandomGenerator rng(20261217);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.udl"));
    const QByteArray syntax("Provider=SQLite;PostgreSQL;Data Source=\"';[]:\r\n\xFF\xFE\x00 ", 45);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes = randomBytes(rng, i % 2 ? syntax : QByteArray());
        // Three and two share no factor, so both the syntax bytes and the arbitrary bytes occur
        // with and without this UTF-16 byte order mark.
        if (i % 3 == 0)
            bytes.prepend("\xFF\xFE");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closing flushes the buffered bytes before the reader opens the same path.
        f.close();
        auto link = kv::db::readDataLink(path);
        if (!link)
            EXPECT_TRUE(link.error().contains(path));
    }
}

TEST(Garbage, StatementScanner)
{
    QRandomGenerator rng(4242);
    const QByteArray syntax("select :a'\"[]$-/*\n:: ?x_1");
    for (int i = 0; i < 5000; ++i) {
        const QString sql = QString::fromLatin1(randomBytes(rng, syntax));
        const auto positional = kv::db::detail::toPositional(sql);
        // Every parameter became exactly one marker; nothing else changed length.
        qsizetype removed = 0;
        // The marker takes the colon's place and only the name disappears: ":a" shrinks from 2
        // characters to 1 while names gains "a".
        for (const QString &name : positional.names)
            removed += name.size();
        EXPECT_EQ(positional.text.size(), sql.size() - removed) << sql.toStdString();
        (void)kv::db::detail::unbracketNames(sql);
    }
}

} // namespace
