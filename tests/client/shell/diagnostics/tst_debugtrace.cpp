/*
 * Checks the debug trace's indentation, its marker file and its masking of secrets, and then the
 * command switch and window caption of the heap monitor. The trace is shared by the whole program:
 * a test sets a sink to catch the lines, switches tracing on, sends messages, then switches it off
 * and removes the sink, so that nothing carries over to the next test.
 */
#include <diagnostics/debug.h>
#include <diagnostics/heapmonitor.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::diagnostics;

namespace {

QStringList traced(const QStringList &messages)
{
    QStringList lines;
    Trace::setSink([&lines](const QString &line) { lines.append(line); });
    Trace::setEnabled(true);
    for (const QString &m : messages)
        DebugTrace(m);
    Trace::setEnabled(false);
    // The sink refers to the local list, so it must be gone before the function returns.
    Trace::setSink({});
    return lines;
}

} // namespace

TEST(DebugTrace, IndentationRules)
{
    // A plus indents by two blanks before its own line is written; a minus steps back only after
    // its line. A bar adds one blank to its line alone, so two open levels give 4 + 1 = 5. The
    // third case leaves two levels open, yet the fourth starts at the margin, so traced() must
    // begin afresh each time.
    const struct {
        const char *name;
        QStringList messages;
        QStringList lines;
    } cases[] = {
        {"frame", {"+A", "B", "-C", "D"}, {"  +A\r\n", "  B\r\n", "  -C\r\n", "D\r\n"}},
        {"minus at margin stays at margin", {"-X", "Y"}, {"-X\r\n", "Y\r\n"}},
        {"bar adds one blank", {"+a", "+b", "|Y"}, {"  +a\r\n", "    +b\r\n", "     |Y\r\n"}},
        {"equals resets", {"+a", "+b", "=c", "d"}, {"  +a\r\n", "    +b\r\n", "=c\r\n", "d\r\n"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(traced(c.messages), c.lines) << c.name;
}

TEST(DebugTrace, OffUnlessMarkerFileExists)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("KvClient"));
    EXPECT_EQ(debugMarkerFile(program), dir.filePath(QStringLiteral("KvClient.debug")));
    QStringList lines;
    // The sink is set before initialise(), which writes a line of its own when it switches tracing
    // on.
    Trace::setSink([&lines](const QString &line) { lines.append(line); });
    Trace::initialise(debugMarkerFile(program));
    DebugTrace(QStringLiteral("hidden"));
    EXPECT_TRUE(lines.isEmpty());

    QFile marker(debugMarkerFile(program));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    // An empty file is enough, as only its existence counts.
    marker.close();
    Trace::initialise(debugMarkerFile(program));
    DebugTrace(QStringLiteral("shown"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("=Debug Initialized ")));
    EXPECT_EQ(lines[1], QStringLiteral("shown\r\n"));
    Trace::setEnabled(false);
    Trace::setSink({});
}

// No trace line ever carries a secret.
TEST(DebugTrace, SecretsAreMasked)
{
    const QStringList lines = traced({QStringLiteral("login user=ADMIN;Password=hunter2;db=x"),
                                      QStringLiteral("pop3 pass: s3cret host=mail")});
    // A secret ends at the semicolon here and at the blank in the next line. Both become five
    // asterisks whatever their length, so the length is not given away either.
    EXPECT_EQ(lines[0], QStringLiteral("login user=ADMIN;Password=*****;db=x\r\n"));
    EXPECT_EQ(lines[1], QStringLiteral("pop3 pass: ***** host=mail\r\n"));
}

TEST(HeapMonitor, SwitchAndCaption)
{
    // A switch needs a leading minus or slash and is matched without regard to case; the bare word
    // is an ordinary argument.
    EXPECT_TRUE(hasSwitch({QStringLiteral("ADMIN"), QStringLiteral("-hm")}, QStringLiteral("HM")));
    EXPECT_TRUE(hasSwitch({QStringLiteral("/HM")}, QStringLiteral("HM")));
    EXPECT_FALSE(hasSwitch({QStringLiteral("HM")}, QStringLiteral("HM")));
    HeapFigures f{1, 2, 3, 4};
    EXPECT_EQ(heapCaption(QStringLiteral("Kelvaro"), f), QStringLiteral("Kelvaro [Blocks Med/Lrg=1 / 2 Bytes Med/Lrg=3 / 4]"));
    // A title holding "%2" keeps it as it stands.
    EXPECT_EQ(heapCaption(QStringLiteral("Queue 100%2"), f),
              QStringLiteral("Queue 100%2 [Blocks Med/Lrg=1 / 2 Bytes Med/Lrg=3 / 4]"));
}
