// Random damage to the fixture messages never crashes the parser or anything
// done with what it returns. The run is bounded by a number of rounds and a
// time budget; the seed is printed so a failure can be replayed (KV_FUZZ_SEED).

#include "mimetestdata.h"

#include <mime/mimemessage.h>

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <random>

using namespace kv::mime;

namespace {

// Works on its own copy, so the fixture stays whole for later rounds. It makes one to eight edits,
// and a later edit sees the result of those before it, which lets damage pile up.
QByteArray mutate(QByteArray data, std::mt19937 &rng)
{
    // Pieces of mail syntax, since random bytes alone would seldom form a boundary, an encoded
    // word or a header that leads deeper into the parser.
    static const char *tokens[] = {"\r\n", "\n--", "=?UTF-8?B?", "?=", "Content-Type: multipart/mixed; boundary=x\r\n",
                                   "--x\r\n", "Content-Transfer-Encoding: base64\r\n", "=\r\n", "begin 644 a\n",
                                   ":", ";", "\"", "<", ">", "\0", "\xff", "message/rfc822\r\n\r\n"};
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        // An earlier removal or truncation can leave nothing, and a remainder by zero is
        // undefined, so empty data uses position 0.
        const qsizetype at = data.isEmpty() ? 0 : qsizetype(rng() % quint32(data.size()));
        switch (rng() % 6) {
        case 0:
            if (!data.isEmpty())
                data[at] = char(rng());
            break;
        case 1:
            data.insert(at, tokens[rng() % std::size(tokens)]);
            break;
        case 2:
            data.remove(at, qsizetype(rng() % 64));
            break;
        case 3:
            data.truncate(at);
            break;
        case 4: {
            const QByteArray piece = data.mid(at, qsizetype(rng() % 200));
            // The added 1 makes the very end a possible place as well and keeps the divisor above
            // zero.
            data.insert(qsizetype(rng() % quint32(data.size() + 1)), piece);
            break;
        }
        default:
            data.insert(at, QByteArray(int(rng() % 300), char('A' + rng() % 26)));
            break;
        }
    }
    return data;
}

// Checks no values: it calls the readers on whatever the parser accepts and drops the results, so
// a failure here is a crash. Input that the parser refuses is a valid outcome.
void exercise(const QByteArray &input)
{
    auto parsed = MimeMessage::parse(input);
    if (!parsed)
        return;
    MimeMessage m = std::move(parsed).value();
    (void)m.from();
    (void)m.to();
    (void)m.cc();
    (void)m.subject();
    (void)m.date();
    (void)m.messageId();
    (void)m.references();
    (void)m.headerLines();
    (void)m.plainBody();
    (void)m.htmlBody();
    (void)m.hasUuencodedFile();
    // The lambda calls itself for the children, which needs a named std::function that it can
    // capture by reference.
    std::function<void(const MimePart &)> visit = [&](const MimePart &p) {
        (void)m.content(p.path);
        (void)m.text(p.path);
        for (const MimePart &c : p.children)
            visit(c);
    };
    // The tree is walked before the attachments are taken out; what remains is then written and
    // parsed once more, so damaged content also passes through the writer.
    visit(m.structure());
    (void)m.takeAttachments();
    auto again = MimeMessage::parse(m.toBytes());
    if (again)
        (void)again->structure();
}

} // namespace

TEST(MimeFuzz, DamagedMessagesNeverCrash)
{
    // entryList sorts by name unless told otherwise, so the same random index picks the same
    // message when a seed is replayed.
    const QStringList files = QDir(mimeDataPath(QString())).entryList({QStringLiteral("*.eml")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    QList<QByteArray> seeds;
    for (const QString &f : files)
        seeds.append(mimeData(f));

    // KV_FUZZ_SEED replays the run of a failure.
    const QByteArray fixed = qgetenv("KV_FUZZ_SEED");
    const unsigned seed = fixed.isEmpty() ? std::random_device{}() : fixed.toUInt();
    std::mt19937 rng(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    // Ends at 20000 rounds or 20 seconds, whichever comes first. A single generator drives both
    // the choice of message and its damage, so one seed settles the sequence.
    for (; rounds < 20000 && clock.elapsed() < 20000; ++rounds)
        exercise(mutate(seeds[rng() % seeds.size()], rng));
    // Pure noise as well.
    for (int i = 0; i < 300; ++i) {
        QByteArray noise(int(rng() % 2000), '\0');
        for (char &c : noise)
            c = char(rng());
        exercise(noise);
    }
    EXPECT_GT(rounds, 0);
}
