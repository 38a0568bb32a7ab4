// Parsing the fixture messages: decoded headers, bodies, the part tree, taking
// attachments out and writing the rest back.

#include "mimetestdata.h"

#include <mime/mimemessage.h>

#include <gtest/gtest.h>

using namespace kv::mime;

namespace {

// One row holds a fixture and everything the parser must report for it. The char pointers are
// UTF-8 and go through QString::fromUtf8 in the test. An empty plain or HTML text is itself an
// expectation, not a skipped check: that body must then be empty.
struct ParseCase {
    const char *file;
    const char *from;            // toString() of the first From address
    QStringList to;              // toString() of each To address
    QStringList cc;
    const char *subject;
    const char *date;            // ISO with offset, "" when invalid
    const char *plainContains;   // "" when the plain body must be empty
    const char *htmlContains;
    QStringList attachments;     // fileName of every part with a file name, depth-first
    QStringList types;           // content types, depth-first
};

// Walks the tree in pre-order, a part before its children, so types[0] is the message's own type.
// The two lists do not line up by index: a part without a file name adds a type but no name. For
// alternative-attachments.eml this gives seven types and three names.
void collect(const MimePart &part, QStringList &types, QStringList &names)
{
    types.append(part.contentType);
    if (!part.fileName.isEmpty())
        names.append(part.fileName);
    for (const MimePart &child : part.children)
        collect(child, types, names);
}

// Some rows fix behaviour that is easy to break. The HTML-only message has an empty plain body, so
// no text is derived from the HTML. The uuencoded file stays in the plain text and adds neither a
// part nor a name. The forwarded message in nested-forward.eml is opened up, with its own
// multipart/mixed listed as a child of message/rfc822.
const ParseCase parseCases[] = {
    {"plain-latin1.eml", "Anna Müller <anna@example.org>",
     {QStringLiteral("\"Support, First Line\" <support@example.com>"), QStringLiteral("bob@example.com")},
     {QStringLiteral("José García <jose@example.net>")},
     "Problème avec l'imprimante #42", "2026-12-15T10:30:00+01:00", "Grüße aus München,\nder Drucker streikt.", "",
     {}, {QStringLiteral("text/plain")}},
    {"html-only.eml", "carl@example.org", {QStringLiteral("support@example.com")}, {}, "HTML only",
     "2026-12-16T08:00:00Z", "", "<p>Café € 5</p>", {}, {QStringLiteral("text/html")}},
    {"alternative-attachments.eml", "Dora <dora@example.org>", {QStringLiteral("support@example.com")}, {},
     "Invoice and screenshot", "2026-12-17T12:00:00Z", "Please see the invoice.", "<b>Please</b>",
     {QStringLiteral("Rechnung März.pdf"), QStringLiteral("Bild ü.png"), QStringLiteral("notes.txt")},
     {QStringLiteral("multipart/mixed"), QStringLiteral("multipart/alternative"), QStringLiteral("text/plain"),
      QStringLiteral("text/html"), QStringLiteral("application/pdf"), QStringLiteral("image/png"),
      QStringLiteral("text/plain")}},
    {"nested-forward.eml", "eve@example.org", {QStringLiteral("support@example.com")}, {}, "Fwd: nested",
     "2026-12-18T09:15:00-05:00", "See below.", "", {QStringLiteral("logs.zip"), QStringLiteral("inner.dat")},
     {QStringLiteral("multipart/mixed"), QStringLiteral("text/plain"), QStringLiteral("multipart/mixed"),
      QStringLiteral("text/plain"), QStringLiteral("application/zip"), QStringLiteral("message/rfc822"),
      QStringLiteral("multipart/mixed"), QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")}},
    {"related-inline-image.eml", "gina@example.org", {QStringLiteral("support@example.com")}, {}, "Picture inside",
     "", "", "cid:logo@x", {QStringLiteral("logo.gif")},
     {QStringLiteral("multipart/related"), QStringLiteral("text/html"), QStringLiteral("image/gif")}},
    {"uuencoded.eml", "hal@example.org", {QStringLiteral("support@example.com")}, {}, "old style attachment", "",
     "begin 644 hello.txt", "", {}, {QStringLiteral("text/plain")}},
    // A message file of the old system: 8-bit Windows-1252 text with no MIME
    // header at all.
    {"ansi-undeclared.eml", "Kundendienst <kd@example.de>", {QStringLiteral("desk@example.com")}, {},
     "Rückfrage zu Größe", "2026-12-14T16:45:00+01:00", "die Lieferung für Straße 5 kostet 20 €.", "", {},
     {QStringLiteral("text/plain")}},
    // What is left of the damaged To list is read as a local address.
    {"broken-truncated.eml", "René € <rene@example.org>",
     {QStringLiteral("support@example.com"), QStringLiteral("broken")}, {},
     "Café “quoted”", "", "Hello", "", {QStringLiteral("cut.bin")},
     {QStringLiteral("multipart/mixed"), QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.file; }

// Holds no state. A class of its own ties TEST_P to the ParseCase rows, since the parameter type
// belongs to the class.
class MimeParse : public ::testing::TestWithParam<ParseCase> {};

} // namespace

// Every fixture gives its decoded header fields, bodies and part tree.
TEST_P(MimeParse, ReadsHeadersBodiesAndParts)
{
    const ParseCase &c = GetParam();
    auto parsed = MimeMessage::parseFile(mimeDataPath(QString::fromUtf8(c.file)));
    // Ends the test on a failed parse, because the dereference that follows needs a value.
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    const MimeMessage &m = *parsed;

    // Fatal as well, since first() on an empty list is not allowed.
    ASSERT_FALSE(m.from().isEmpty());
    EXPECT_EQ(m.from().first().toString(), QString::fromUtf8(c.from));
    QStringList to, cc;
    for (const MailAddress &a : m.to())
        to.append(a.toString());
    for (const MailAddress &a : m.cc())
        cc.append(a.toString());
    // Whole lists are compared, so order and count matter too. In plain-latin1.eml the comma
    // inside the quoted name "Support, First Line" must not split that address in two: To has two
    // entries, not three.
    EXPECT_EQ(to, c.to);
    EXPECT_EQ(cc, c.cc);
    EXPECT_EQ(m.subject(), QString::fromUtf8(c.subject));
    const QString date = QString::fromUtf8(c.date);
    // The date is compared as text, so its original offset must survive. 2026-12-15T10:30:00+01:00
    // read as 09:30 UTC would be the same instant and still fail.
    if (date.isEmpty())
        EXPECT_FALSE(m.date().isValid()) << m.date().toString(Qt::ISODate).toStdString();
    else
        EXPECT_EQ(m.date().toString(Qt::ISODate), date);

    const QString plain = QString::fromUtf8(c.plainContains);
    // The empty case needs its own check because contains() with an empty string is true for every
    // body, and the row would then prove nothing.
    if (plain.isEmpty())
        EXPECT_TRUE(m.plainBody().isEmpty()) << m.plainBody().toStdString();
    else
        EXPECT_TRUE(m.plainBody().contains(plain)) << m.plainBody().toStdString();
    const QString html = QString::fromUtf8(c.htmlContains);
    // Same split as for the plain body. Here it also shows that a plain message gets no generated
    // HTML.
    if (html.isEmpty())
        EXPECT_TRUE(m.htmlBody().isEmpty());
    else
        EXPECT_TRUE(m.htmlBody().contains(html)) << m.htmlBody().toStdString();

    QStringList types, names;
    collect(m.structure(), types, names);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(names, c.attachments);

    // The media types of the direct sub-parts, read without the whole tree,
    // are those of the described tree.
    QStringList childTypes;
    // For a message that is a single part both lists are empty. For nested-forward.eml only the
    // three direct children count, not the parts below them.
    for (const MimePart &child : m.structure().children)
        childTypes.append(child.mediaType);
    EXPECT_EQ(m.childMediaTypes(), childTypes);
}

// The lambda turns a file name into the last part of the test name. GoogleTest accepts only
// letters, digits and underscores there and needs the names to be unique, so two fixtures must not
// differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Fixtures, MimeParse, ::testing::ValuesIn(parseCases),
                         [](const auto &info) {
                             std::string name = info.param.file;
                             // For example, plain-latin1.eml becomes plain_latin1_eml. The cast
                             // matters because isalnum is undefined for a negative char, which a
                             // non-ASCII byte can be.
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Message-ID, In-Reply-To and References come without angle brackets.
TEST(MimeParseHeaders, ThreadingHeaders)
{
    auto m = MimeMessage::parseFile(mimeDataPath(QStringLiteral("plain-latin1.eml")));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->messageId(), QStringLiteral("abc.123@example.org"));
    EXPECT_EQ(m->inReplyTo(), QStringLiteral("prev.1@example.com"));
    // The ids keep the order of the header, with the start of the thread first and the direct
    // parent last.
    EXPECT_EQ(m->references(), (QStringList{QStringLiteral("first.0@example.com"), QStringLiteral("prev.1@example.com")}));
    // The lookup ignores case, and header() gives the value with its angle brackets, unlike the id
    // accessors.
    EXPECT_EQ(m->header(QStringLiteral("return-path")), QStringLiteral("<anna@example.org>"));
    EXPECT_TRUE(m->hasHeader(QStringLiteral("MIME-Version")));
    // A missing header reads as an empty string rather than an error, so hasHeader() is the way to
    // tell it from one that is present but empty.
    EXPECT_TRUE(m->header(QStringLiteral("X-Missing")).isEmpty());
    // The lines keep the order and spelling of the message, name included.
    EXPECT_EQ(m->headerLines().first(), QStringLiteral("Return-Path: <anna@example.org>"));
}

// Raw 8-bit header text reads as UTF-8 when it is valid UTF-8 and as
// Windows-1252 otherwise, through header() as well as the named accessors.
TEST(MimeParseHeaders, UndeclaredEightBitHeaders)
{
    auto ansi = MimeMessage::parseFile(mimeDataPath(QStringLiteral("ansi-undeclared.eml")));
    ASSERT_TRUE(ansi.ok());
    EXPECT_EQ(ansi->header(QStringLiteral("Subject")), QStringLiteral("Rückfrage zu Größe"));
    // The check mark does not exist in Windows-1252, so only a reading as UTF-8 can return it. In
    // the ANSI fixture it is the other way round: a Windows-1252 ü is the single byte FC, which is
    // never valid UTF-8.
    auto utf8 = MimeMessage::parse(QStringLiteral("From: a@b\r\nSubject: Grüße ✓\r\n\r\nx\r\n").toUtf8());
    ASSERT_TRUE(utf8.ok());
    EXPECT_EQ(utf8->header(QStringLiteral("subject")), QStringLiteral("Grüße ✓"));
    EXPECT_EQ(utf8->subject(), QStringLiteral("Grüße ✓"));
}

// Attachment contents come back decoded, byte for byte.
TEST(MimeParseContent, DecodesAttachmentBytes)
{
    auto m = MimeMessage::parseFile(mimeDataPath(QStringLiteral("alternative-attachments.eml")));
    ASSERT_TRUE(m.ok());
    // A path lists child indexes counted from 0, starting below the top part. {1} is therefore the
    // second child, the PDF, after the multipart/alternative at {0}.
    auto pdf = m->content({1});
    ASSERT_TRUE(pdf.ok()) << pdf.error().toStdString();
    EXPECT_EQ(*pdf, mimeData(QStringLiteral("attachment-pdf.bin")));
    auto png = m->content({2});
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(*png, mimeData(QStringLiteral("attachment-png.bin")));
    EXPECT_FALSE(m->content({0}).ok()) << "a multipart has no content of its own";
    // The message has four children, so index 7 leads nowhere and must come back as an error.
    EXPECT_FALSE(m->content({7}).ok());
    // This path starts at the PDF, which has no children to descend into. text() has to fail on it
    // just as content() fails on an unknown index.
    EXPECT_FALSE(m->text({1, 2, 3}).ok());
    const auto structure = m->structure();
    EXPECT_EQ(structure.children[1].disposition, QStringLiteral("attachment"));
    EXPECT_EQ(structure.children[3].fileName, QStringLiteral("notes.txt"));
    // The umlaut and the space stay in the safe name. A part without a file name gets an empty
    // one, not an invented one.
    EXPECT_EQ(structure.children[1].safeFileName, QStringLiteral("Rechnung März.pdf"));
    EXPECT_TRUE(structure.children[0].safeFileName.isEmpty());
    // encodedSize counts the bytes as they stand in the message. Base64 writes 4 characters for
    // every 3 bytes, so 300 bytes take 400 characters plus line breaks.
    EXPECT_GT(structure.children[1].encodedSize, pdf->size());
    EXPECT_TRUE(structure.children[1].headerLines.contains(QStringLiteral("Content-Transfer-Encoding: base64")));
}

// A picture referred to from the HTML is found by its Content-ID.
TEST(MimeParseContent, FindsInlinePictureByContentId)
{
    auto m = MimeMessage::parseFile(mimeDataPath(QStringLiteral("related-inline-image.eml")));
    ASSERT_TRUE(m.ok());
    // The HTML refers to this picture as cid:logo@x. The query adds angle brackets and capitals,
    // and neither may prevent the match.
    auto path = m->findByContentId(QStringLiteral("<LOGO@x>"));
    ASSERT_TRUE(path.has_value());
    // The result is a path that content() accepts directly. The HTML is child 0 and the picture
    // child 1.
    EXPECT_EQ(*path, (PartPath{1}));
    EXPECT_TRUE(m->content(*path)->startsWith("GIF89a"));
    EXPECT_FALSE(m->findByContentId(QStringLiteral("other@x")).has_value());
}

// A uuencoded file sits inside the body text and has no part of its own, so the part tree cannot
// show it and a separate flag reports it. Ordinary attachments, even a truncated one, must not set
// the flag.
TEST(MimeParseContent, UuencodedFileIsNoticed)
{
    const char *withFile[] = {"uuencoded.eml"};
    const char *without[] = {"plain-latin1.eml", "alternative-attachments.eml", "broken-truncated.eml"};
    for (const char *f : withFile)
        EXPECT_TRUE(MimeMessage::parseFile(mimeDataPath(QString::fromUtf8(f)))->hasUuencodedFile()) << f;
    for (const char *f : without)
        EXPECT_FALSE(MimeMessage::parseFile(mimeDataPath(QString::fromUtf8(f)))->hasUuencodedFile()) << f;
}

// Input that is not a message is refused with a message instead of crashing.
TEST(MimeParseErrors, RefusesWhatIsNoMessage)
{
    EXPECT_FALSE(MimeMessage::parse(QByteArray()).ok());
    // Blank lines and spaces alone hold no header field.
    EXPECT_FALSE(MimeMessage::parse(QByteArray("\r\n\r\n  \n")).ok());
    // The first line has no colon and so is no header field, although a blank line and a body
    // follow as in a real message.
    EXPECT_FALSE(MimeMessage::parse(QByteArray("hello world\r\n\r\nbody")).ok());
    EXPECT_FALSE(MimeMessage::parse(QByteArray("\x01\x02\x03")).ok());
    // One header line is enough to be a message.
    auto minimal = MimeMessage::parse(QByteArray("Subject: x\r\n"));
    // No blank line follows the header here. The end of the input ends the header too, and the
    // body is empty.
    ASSERT_TRUE(minimal.ok());
    EXPECT_EQ(minimal->subject(), QStringLiteral("x"));
    EXPECT_TRUE(minimal->plainBody().isEmpty());
    auto missing = MimeMessage::parseFile(QStringLiteral("/nonexistent/folder/x.eml"));
    ASSERT_FALSE(missing.ok());
    // The error has to name the path, so that a user can see which file was meant.
    EXPECT_TRUE(missing.error().contains(QStringLiteral("/nonexistent/folder/x.eml")));
}

namespace {
// taken, levels and positions run in parallel: index i of each describes the same detached part.
// Level 1 is a direct child of the message, and positions count from 1 among siblings, whereas a
// PartPath counts from 0. notes.txt at path {3} is thus level 1, position 4.
struct SplitCase {
    const char *file;
    QStringList taken;       // file names in the order they are taken
    QList<int> levels;
    QList<int> positions;
    QStringList typesAfter;  // content types of the rewritten message, depth-first
};

// Parts come out from the last to the first, so taking one never shifts the position of those
// still to come: 4, 3, 2. In nested-forward.eml inner.dat is taken from inside the message/rfc822
// part, at level 3, position 2. The logo of the multipart/related message stays although it has a
// file name. A multipart left with a single child is not collapsed.
const SplitCase splitCases[] = {
    {"plain-latin1.eml", {}, {}, {}, {QStringLiteral("text/plain")}},
    {"alternative-attachments.eml",
     {QStringLiteral("notes.txt"), QStringLiteral("Bild ü.png"), QStringLiteral("Rechnung März.pdf")},
     {1, 1, 1},
     {4, 3, 2},
     {QStringLiteral("multipart/mixed"), QStringLiteral("multipart/alternative"), QStringLiteral("text/plain"),
      QStringLiteral("text/html")}},
    // The attachment inside the forwarded message stays: it belongs to that message's body.
    {"nested-forward.eml", {QStringLiteral("inner.dat"), QStringLiteral("logs.zip")}, {3, 2}, {2, 2},
     {QStringLiteral("multipart/mixed"), QStringLiteral("text/plain"), QStringLiteral("multipart/mixed"),
      QStringLiteral("text/plain"), QStringLiteral("message/rfc822"), QStringLiteral("multipart/mixed"),
      QStringLiteral("text/plain")}},
    {"related-inline-image.eml", {}, {}, {},
     {QStringLiteral("multipart/related"), QStringLiteral("text/html"), QStringLiteral("image/gif")}},
    {"broken-truncated.eml", {QStringLiteral("cut.bin")}, {1}, {2},
     {QStringLiteral("multipart/mixed"), QStringLiteral("text/plain")}},
};

// Prints the fixture name for a failing row, as for ParseCase.
void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.file; }

class MimeSplit : public ::testing::TestWithParam<SplitCase> {};
} // namespace

// Taking the attachments out and writing the message back: the parts come out
// in walk order with their content, and the rewritten message parses to the
// remaining tree with the same header and bodies.
TEST_P(MimeSplit, TakesAttachmentsAndWritesTheRestBack)
{
    const SplitCase &c = GetParam();
    auto parsed = MimeMessage::parseFile(mimeDataPath(QString::fromUtf8(c.file)));
    ASSERT_TRUE(parsed.ok());
    // Taking parts changes the message, so it is moved out of the result into a variable of its
    // own.
    MimeMessage m = std::move(parsed).value();
    // Subject and bodies are read before anything is taken, as the reference for the message that
    // is parsed again below.
    const QString subject = m.subject();
    const QString plain = m.plainBody();
    const QString html = m.htmlBody();

    const QList<DetachedPart> taken = m.takeAttachments();
    QStringList names;
    QList<int> levels, positions;
    for (const DetachedPart &p : taken) {
        names.append(p.part.fileName);
        levels.append(p.level);
        positions.append(p.position);
    }
    EXPECT_EQ(names, c.taken);
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(positions, c.positions);

    // Everything after this looks at the reparsed bytes, not at the object in memory, so a tree
    // that is right but written wrongly fails too.
    const QByteArray bytes = m.toBytes();
    auto again = MimeMessage::parse(bytes);
    ASSERT_TRUE(again.ok());
    QStringList types, ignored;
    // The names are ignored because parts that stay may still have one, such as the inline
    // logo.gif.
    collect(again->structure(), types, ignored);
    EXPECT_EQ(types, c.typesAfter);
    EXPECT_EQ(again->subject(), subject);
    EXPECT_EQ(again->plainBody(), plain);
    EXPECT_EQ(again->htmlBody(), html);
    EXPECT_TRUE(again->takeAttachments().isEmpty()) << "a second split finds nothing";
}

// Test names follow the same rule as for MimeParse. A full name reads
// Fixtures/MimeSplit.TakesAttachmentsAndWritesTheRestBack/plain_latin1_eml.
INSTANTIATE_TEST_SUITE_P(Fixtures, MimeSplit, ::testing::ValuesIn(splitCases),
                         [](const auto &info) {
                             std::string name = info.param.file;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Also follows the walk itself through the callback, which is told about the parts that stay as
// well as those that are taken.
TEST(MimeSplitContent, DetachedPartsCarryDecodedBytesAndHeaders)
{
    auto m = MimeMessage::parseFile(mimeDataPath(QStringLiteral("alternative-attachments.eml")));
    ASSERT_TRUE(m.ok());
    QStringList seen;
    const auto taken = m->takeAttachments([&](const MimePart &p, int level, int position, bool isTaken) {
        // The bool is written as 1 or 0, so "1.4 text/plain 1" means level 1, position 4, taken.
        seen.append(QStringLiteral("%1.%2 %3 %4").arg(level).arg(position).arg(p.contentType).arg(isTaken));
    });
    // Fatal, because the checks below index the list up to 2.
    ASSERT_EQ(taken.size(), 3);
    EXPECT_EQ(taken[2].content, mimeData(QStringLiteral("attachment-pdf.bin")));
    EXPECT_EQ(taken[1].content, mimeData(QStringLiteral("attachment-png.bin")));
    // There is no line end after "two": in MIME the CRLF in front of a boundary line belongs to
    // the boundary, not to the content.
    EXPECT_EQ(taken[0].content, QByteArray("line one\r\nline two"));
    EXPECT_EQ(taken[2].part.contentType, QStringLiteral("application/pdf"));
    // headerLines keep the encoded form, while fileName is decoded: %C3%A4 is the UTF-8 for ä.
    EXPECT_TRUE(taken[2].part.headerLines.contains(
        QStringLiteral("Content-Disposition: attachment; filename*=UTF-8''Rechnung%20M%C3%A4rz.pdf")));
    // Siblings go from last to first, and children come before their parent. The alternative's two
    // texts, 2.2 and 2.1, therefore precede 1.1. The top part is not reported.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1.4 text/plain 1"), QStringLiteral("1.3 image/png 1"),
                                 QStringLiteral("1.2 application/pdf 1"), QStringLiteral("2.2 text/html 0"),
                                 QStringLiteral("2.1 text/plain 0"), QStringLiteral("1.1 multipart/alternative 0")}));
}

// Written messages use CRLF throughout, also when the input had bare LFs, and
// never double a CR.
TEST(MimeWrite, LineEndsAreCrLf)
{
    for (const char *f : {"html-only.eml", "uuencoded.eml", "plain-latin1.eml", "nested-forward.eml"}) {
        auto m = MimeMessage::parseFile(mimeDataPath(QString::fromUtf8(f)));
        ASSERT_TRUE(m.ok());
        const QByteArray bytes = m->toBytes();
        // A plain replacement of LF by CRLF would turn an existing CRLF into CR CR LF, which this
        // catches.
        EXPECT_FALSE(bytes.contains("\r\r")) << f;
        // Checks every LF for a CR in front of it. The test for i > 0 comes first so that an LF at
        // the very start fails instead of reading before the buffer.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n')
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << f << " at " << i;
        EXPECT_FALSE(m->toBytes(LineEnding::Lf).contains('\r')) << f;
    }
}

// Header edits as the sender makes them before sending.
TEST(MimeWrite, HeaderEdits)
{
    auto parsed = MimeMessage::parseFile(mimeDataPath(QStringLiteral("plain-latin1.eml")));
    ASSERT_TRUE(parsed.ok());
    MimeMessage m = std::move(parsed).value();
    m.appendHeader(QStringLiteral("X-KVMSGID"), QStringLiteral("OLD"));
    m.appendHeader(QStringLiteral("X-Library"), QStringLiteral("Indy 9"));
    // The ü has to survive writing and parsing again, which is checked on the reparsed message
    // below.
    m.setHeader(QStringLiteral("X-Mailer"), QStringLiteral("Mailer ü"));
    // The predicate sees the whole line, name and value. It matches one line for each of its two
    // patterns, hence the count of 2.
    EXPECT_EQ(m.removeHeaderLinesIf([](const QString &line) {
        return line.contains(QLatin1String("X-KVMSGID: ")) || line.contains(QLatin1String("X-Library: Indy"));
    }), 2);
    m.appendHeader(QStringLiteral("X-KVMSGID"), QStringLiteral("NEW"));
    auto again = MimeMessage::parse(m.toBytes());
    ASSERT_TRUE(again.ok());
    // headerValues() returns every field of that name, so a leftover OLD would show up here next
    // to NEW.
    EXPECT_EQ(again->headerValues(QStringLiteral("X-KVMSGID")), QStringList{QStringLiteral("NEW")});
    EXPECT_EQ(again->header(QStringLiteral("x-mailer")), QStringLiteral("Mailer ü"));
    EXPECT_FALSE(again->hasHeader(QStringLiteral("X-Library")));
    EXPECT_EQ(again->subject(), QStringLiteral("Problème avec l'imprimante #42"));
    // Works on m, which still holds the one NEW field. The second call finds nothing and returns
    // 0, which is not an error.
    EXPECT_EQ(m.removeHeader(QStringLiteral("X-KVMSGID")), 1);
    EXPECT_EQ(m.removeHeader(QStringLiteral("X-KVMSGID")), 0);
}

TEST(MimeWrite, RemovePartRefusesTopAndUnknownPaths)
{
    auto parsed = MimeMessage::parseFile(mimeDataPath(QStringLiteral("alternative-attachments.eml")));
    ASSERT_TRUE(parsed.ok());
    MimeMessage m = std::move(parsed).value();
    // The empty path names the message itself, which cannot be removed from itself. {9} is past
    // the last child, and {1, 0} would be a child of the PDF, which has none.
    EXPECT_FALSE(m.removePart({}).ok());
    EXPECT_FALSE(m.removePart({9}).ok());
    EXPECT_FALSE(m.removePart({1, 0}).ok());
    // Removes the HTML text, the second child of the alternative. It still resolves, so the
    // refused calls before it left the tree alone. The alternative stays with its one remaining
    // child.
    EXPECT_TRUE(m.removePart({0, 1}).ok());
    EXPECT_TRUE(m.htmlBody().isEmpty());
    EXPECT_EQ(m.structure().children[0].children.size(), 1);
}
