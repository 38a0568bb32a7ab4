// Random RTF (mutated fixtures and token soup) never crashes or hangs the
// reader, the extraction or the writer. Bounded so it runs as an ordinary
// test; KV_RTF_FUZZ_ITERATIONS and KV_RTF_FUZZ_SEED run it longer or
// elsewhere. Each input is written to a file before it is tried, so after a
// crash the file named in the log is the crasher: copy it into
// data/crashers/, where the replay test below keeps it tried forever.

#include "fixtures.h"
#include "guiapp.h"

#include <richtext/rtfplaintext.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <random>

using namespace kv::richtext;

namespace {

// Pieces that reach the reader's less travelled paths.
const char *const dictionary[] = {
    "{", "}", "\\", "{\\*", "\\par ", "\\pard", "\\plain", "\\u-4064?", "\\u65535 ", "\\u", "\\uc0 ", "\\uc5 ",
    "\\'", "\\'e9", "\\'8", "\\bin5 ", "\\bin99999 ", "\\bin-1 ", "{\\pict\\pngblip ", "{\\pict\\jpegblip ",
    "89504e470d0a1a0a", "\\trowd", "\\cellx1000", "\\cell ", "\\row ", "\\intbl ", "\\nestcell ",
    "\\ls1", "\\ilvl9", "\\ilvl-1", "{\\*\\pn\\pnlvlblt}", "{\\pntext x}", "{\\field{\\*\\fldinst HYPERLINK \"",
    "{\\fldrslt ", "\\s1", "\\cs2", "{\\stylesheet{\\s1 a;}", "{\\fonttbl{\\f0\\fcharset128 x;}",
    "{\\colortbl;\\red255;", "\\f0", "\\f-5", "\\fs0", "\\fs99999999999", "\\cf1", "\\highlight9",
    "\\ansicpg932", "\\ansicpg65001", "\\ansicpg1", "\\tx-5", "\\tqr", "\\li-999999", "\\line", "\\tab",
    "\\~", "\\-", "\\_", "\\*", "\\listtext", "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext",
    "{\\*\\listoverridetable{\\listoverride\\listid0\\ls1}}", "\r\n", "\0", "\xff\xfe", "99999999999999999999",
    "{\\upr{", "{\\*\\ud{", "\\clcbpat1", "\\caps", "\\scaps", "\\v", "\\v0", "\\sl-240", "\\sl360\\slmult1",
    "\\u-4 ", "\\u-560 ", "\\u8233 ",
};

QByteArray mutate(QByteArray input, std::mt19937 &rng)
{
    auto pick = [&](int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const int edits = 1 + pick(8);
    for (int e = 0; e < edits; ++e) {
        const int at = pick(int(input.size()) + 1);
        switch (pick(7)) {
        case 0: // flip a byte
            if (!input.isEmpty())
                input[std::min<qsizetype>(at, input.size() - 1)] = char(pick(256));
            break;
        case 1: // insert a dictionary piece
        case 2: {
            const char *piece = dictionary[pick(int(std::size(dictionary)))];
            input.insert(at, QByteArray(piece, piece[0] ? qsizetype(strlen(piece)) : 1));
            break;
        }
        case 3: // delete a range
            input.remove(at, pick(64));
            break;
        case 4: { // repeat a range
            const QByteArray part = input.mid(at, pick(32));
            input.insert(at, part.repeated(1 + pick(50)));
            break;
        }
        case 5: // truncate
            input.truncate(at);
            break;
        case 6: // nest
            input.insert(at, QByteArray(pick(300), '{'));
            break;
        }
    }
    if (!input.startsWith("{\\rtf") && pick(4) != 0)
        input.prepend("{\\rtf1 ");
    return input;
}

void exercise(const QByteArray &input)
{
    QTextDocument doc;
    const auto read = readRtf(input, doc);
    const QString text = rtfToPlainText(input);
    const QString preview = rtfToPlainText(input, 40);
    EXPECT_LE(preview.size(), 40);
    if (!read.ok())
        return;
    const QByteArray written = writeRtf(doc);
    QTextDocument again;
    const auto reread = readRtf(written, again);
    ASSERT_TRUE(reread.ok());
    // What the writer wrote is RTF the reader takes back without losing text.
    EXPECT_EQ(again.toPlainText().toStdString(), doc.toPlainText().toStdString()) << written.toStdString();
    Q_UNUSED(text);
}

QList<QByteArray> seeds()
{
    QList<QByteArray> out;
    for (const QString &name : kvtest::dataFiles(QString(), "*.rtf"))
        out << kvtest::readDataFile(name);
    out << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                      "\\pard\\qc\\b\\cf1 Title\\par\\pard\\b0 x\\tab y\\line z\\par}");
    return out;
}

TEST(RtfFuzz, randomInputNeverCrashes)
{
    kvtest::ensureGuiApplication();
    const int iterations = qEnvironmentVariableIsSet("KV_RTF_FUZZ_ITERATIONS")
                               ? qEnvironmentVariableIntValue("KV_RTF_FUZZ_ITERATIONS")
                               : 1500;
    const unsigned seed = qEnvironmentVariableIsSet("KV_RTF_FUZZ_SEED")
                              ? unsigned(qEnvironmentVariableIntValue("KV_RTF_FUZZ_SEED"))
                              : 20261217u;
    const QList<QByteArray> corpus = seeds();
    ASSERT_GE(corpus.size(), 5);
    QTemporaryDir dir(QDir::tempPath() + "/kv-rtf-fuzz-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString current = dir.filePath("current-input.rtf");
    std::cerr << "fuzz seed " << seed << ", " << iterations << " inputs; after a crash the crasher is "
              << current.toStdString() << "\n";
    std::mt19937 rng(seed);
    for (int i = 0; i < iterations; ++i) {
        QByteArray input;
        if (i % 10 == 9) {
            // token soup
            for (int n = int(rng() % 200); n > 0; --n) {
                const char *piece = dictionary[rng() % std::size(dictionary)];
                input += QByteArray(piece, piece[0] ? qsizetype(strlen(piece)) : 1);
            }
            input.prepend("{\\rtf1 ");
        } else {
            input = mutate(corpus[int(rng() % corpus.size())], rng);
        }
        QFile file(current);
        if (file.open(QIODevice::WriteOnly))
            file.write(input);
        file.close();
        exercise(input);
        if (HasFatalFailure() || HasNonfatalFailure()) {
            const QString kept = dir.filePath(QStringLiteral("failing-%1.rtf").arg(i));
            QFile::copy(current, kept);
            dir.setAutoRemove(false);
            FAIL() << "input " << i << " failed; kept as " << kept.toStdString();
        }
    }
}

// Every input that once broke the reader stays here and is tried again.
TEST(RtfFuzz, savedCrashersStayFixed)
{
    kvtest::ensureGuiApplication();
    const QStringList files = kvtest::dataFiles("crashers", "*.rtf");
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        exercise(kvtest::readDataFile("crashers/" + name));
    }
}

} // namespace
