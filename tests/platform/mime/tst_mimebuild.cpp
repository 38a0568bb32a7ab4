// Building new messages: what is written reads back the same.

#include <mime/mimebuilder.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kv::mime;

namespace {

// A draft that brings together what is hard to carry through mail: names with commas and umlauts,
// characters outside Latin-1, identifiers with and without angle brackets, and attachments of
// awkward content. The tests compare against its fields, so a change here can shift their expected
// values.
MessageDraft sampleDraft()
{
    MessageDraft d;
    d.from = {QStringLiteral("Help Desk"), QStringLiteral("desk@example.com")};
    d.to = {{QStringLiteral("Müller, Anna"), QStringLiteral("anna@example.org")}, {QString(), QStringLiteral("bob@example.org")}};
    d.cc = {{QStringLiteral("Carl"), QStringLiteral("carl@example.org")}};
    d.bcc = {{QString(), QStringLiteral("secret@example.org")}, {QStringLiteral("Boss"), QStringLiteral("boss@example.org")}};
    d.subject = QStringLiteral("Ihre Anfrage Nr. 1234 – Straße „geschlossen“");
    d.date = QDateTime::fromString(QStringLiteral("2026-12-17T14:05:06+01:00"), Qt::ISODate);
    d.messageId = QStringLiteral("<id-1@example.com>");
    d.inReplyTo = QStringLiteral("orig@example.org");
    d.references = {QStringLiteral("a@x"), QStringLiteral("<orig@example.org>")};
    d.extraHeaders = {{QStringLiteral("X-Mailer"), QStringLiteral("Test Mailer")}};
    // The lone dot would end a message in SMTP, and the euro sign is not ASCII; both have to come
    // back as written, with the line ends as plain \n.
    d.plainText = QStringLiteral("Guten Tag,\nder Fehler ist behoben. 100 €\n.\nEnde");
    d.htmlText = QStringLiteral("<html><body><p>Guten Tag, <img src=\"cid:logo@desk\"> 100 €</p></body></html>");
    // Since 7 is odd, i * 7 cut to one byte runs through all 256 values before it repeats, so the
    // data holds zero bytes and bare CR and LF, which any line end conversion would spoil.
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char(i * 7));
    // The logo's content ID is the one the HTML refers to, which makes it an inline picture and
    // not a file. The last entry has no type, to show the default, and a single zero byte as data,
    // which must not be taken for the end of a string.
    d.attachments = {
        {QStringLiteral("Bericht März.pdf"), QStringLiteral("application/pdf"), binary, QString()},
        {QStringLiteral("logo.png"), QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8), QStringLiteral("logo@desk")},
        {QStringLiteral("data.bin"), QString(), QByteArray(1, '\0'), QString()},
    };
    return d;
}

// Appends the type of a part before those of its children, so the flat list reflects the nesting
// from the outside in. It adds to out without clearing it.
void collectTypes(const MimePart &p, QStringList &out)
{
    out.append(p.contentType);
    for (const MimePart &c : p.children)
        collectTypes(c, out);
}

} // namespace

// A full draft (alternative bodies, an inline picture, attachments, Unicode
// everywhere) is written 7-bit clean with CRLF and reads back field by field.
TEST(MimeBuild, RoundTripsEveryField)
{
    const MessageDraft d = sampleDraft();
    auto built = buildMessage(d);
    ASSERT_TRUE(built.ok()) << built.error().toStdString();
    const QByteArray bytes = built->toBytes();
    // Encoded words and transfer encodings have to carry all the non-ASCII text; the first byte of
    // 0x80 or above ends the test.
    for (const char c : bytes)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "the written message is 7-bit";
    EXPECT_FALSE(bytes.contains("\r\r"));
    // Equal counts mean that no LF stands without its CR, and the check before rules out a CR
    // doubled by converting line ends twice.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));

    auto m = MimeMessage::parse(bytes);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->from().first(), d.from);
    EXPECT_EQ(m->to(), d.to);
    EXPECT_EQ(m->cc(), d.cc);
    // The draft has two blind recipients, but the default of buildMessage leaves them out.
    EXPECT_TRUE(m->bcc().isEmpty());
    EXPECT_EQ(m->subject(), d.subject);
    EXPECT_EQ(m->date(), d.date);
    EXPECT_EQ(m->messageId(), QStringLiteral("id-1@example.com"));
    EXPECT_EQ(m->inReplyTo(), QStringLiteral("orig@example.org"));
    // The identifiers were given with and without angle brackets; both read back without them.
    EXPECT_EQ(m->references(), (QStringList{QStringLiteral("a@x"), QStringLiteral("orig@example.org")}));
    EXPECT_EQ(m->header(QStringLiteral("X-Mailer")), QStringLiteral("Test Mailer"));
    EXPECT_EQ(m->plainBody(), d.plainText);
    EXPECT_EQ(m->htmlBody(), d.htmlText);

    QStringList types;
    collectTypes(m->structure(), types);
    // The order stands for this tree: mixed holds alternative, the PDF and the binary file;
    // alternative holds the plain text and related; related holds the HTML and its picture. The
    // plain text comes before the HTML because mail programs prefer the last alternative they can
    // show.
    EXPECT_EQ(types, (QStringList{QStringLiteral("multipart/mixed"), QStringLiteral("multipart/alternative"),
                                  QStringLiteral("text/plain"), QStringLiteral("multipart/related"),
                                  QStringLiteral("text/html"), QStringLiteral("image/png"),
                                  QStringLiteral("application/pdf"), QStringLiteral("application/octet-stream")}));
    const MimePart top = m->structure();
    EXPECT_EQ(top.children[1].fileName, QStringLiteral("Bericht März.pdf"));
    EXPECT_EQ(top.children[1].disposition, QStringLiteral("attachment"));
    // A path lists child indexes from 0, so {1} is top.children[1]. The logo moved in beside the
    // HTML, and so the draft's third attachment is found at {2}.
    EXPECT_EQ(*m->content({1}), d.attachments[0].data);
    EXPECT_EQ(*m->content({2}), d.attachments[2].data);
    auto logo = m->findByContentId(QStringLiteral("logo@desk"));
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(*m->content(*logo), d.attachments[1].data);

    // The splitter takes both files and leaves the picture shown by the HTML.
    MimeMessage copy = m->copy();
    const auto taken = copy.takeAttachments();
    ASSERT_EQ(taken.size(), 2);
    // The parts come back last first: data.bin stands after the PDF in the message but before it
    // here. Callers that need the order of the message have to reverse the list.
    EXPECT_EQ(taken[0].part.fileName, QStringLiteral("data.bin"));
    EXPECT_EQ(taken[1].part.fileName, QStringLiteral("Bericht März.pdf"));
    EXPECT_TRUE(copy.findByContentId(QStringLiteral("logo@desk")).has_value());
}

// Blind copies stay out of the message unless asked for.
TEST(MimeBuild, BlindCopiesStayOutOfTheHeader)
{
    const MessageDraft d = sampleDraft();
    const QByteArray omitted = buildMessage(d)->toBytes();
    EXPECT_FALSE(omitted.contains("secret@example.org"));
    EXPECT_FALSE(omitted.contains("boss@example.org"));
    // The multiline option lets ^ match at the start of each line, not just at the start of the
    // message. As the bytes are 7-bit, reading them as Latin-1 loses nothing.
    EXPECT_FALSE(QString::fromLatin1(omitted).contains(QRegularExpression(QStringLiteral("^Bcc:"), QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption)));

    auto kept = MimeMessage::parse(buildMessage(d, BccHeader::Keep)->toBytes());
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->bcc(), d.bcc);
}

// The smallest drafts give the simplest structures.
TEST(MimeBuild, ShapesFollowTheDraft)
{
    // Containers appear only where there is something to hold together: one body stands alone, two
    // bodies need alternative, and a file needs mixed. A draft with no text at all still gets an
    // empty text/plain part.
    const struct {
        const char *name;
        QString plain;
        QString html;
        bool attachment;
        QStringList types;
    } cases[] = {
        {"plain only", QStringLiteral("hi"), QString(), false, {QStringLiteral("text/plain")}},
        {"nothing", QString(), QString(), false, {QStringLiteral("text/plain")}},
        {"html only", QString(), QStringLiteral("<b>hi</b>"), false, {QStringLiteral("text/html")}},
        {"both", QStringLiteral("hi"), QStringLiteral("<b>hi</b>"), false,
         {QStringLiteral("multipart/alternative"), QStringLiteral("text/plain"), QStringLiteral("text/html")}},
        {"plain and file", QStringLiteral("hi"), QString(), true,
         {QStringLiteral("multipart/mixed"), QStringLiteral("text/plain"), QStringLiteral("text/csv")}},
    };
    for (const auto &c : cases) {
        MessageDraft d;
        d.from.address = QStringLiteral("a@b.c");
        d.to = {{QString(), QStringLiteral("x@y.z")}};
        d.plainText = c.plain;
        d.htmlText = c.html;
        if (c.attachment)
            d.attachments = {{QStringLiteral("t.csv"), QStringLiteral("text/csv"), QByteArray("a;b\r\n"), QString()}};
        auto built = buildMessage(d);
        ASSERT_TRUE(built.ok()) << c.name;
        auto m = MimeMessage::parse(built->toBytes());
        ASSERT_TRUE(m.ok()) << c.name;
        QStringList types;
        collectTypes(m->structure(), types);
        EXPECT_EQ(types, c.types) << c.name;
        // The draft sets neither an identifier nor a date, so both must have been filled in by
        // buildMessage.
        EXPECT_FALSE(m->messageId().isEmpty()) << c.name;
        EXPECT_TRUE(m->date().isValid()) << c.name;
    }
}

TEST(MimeBuild, RefusesABadContentType)
{
    MessageDraft d = sampleDraft();
    // The type has no slash and so no subtype. The build fails instead of writing such a header,
    // and the error names the value so that the user can find it.
    d.attachments = {{QStringLiteral("x"), QStringLiteral("nonsense"), QByteArray("x"), QString()}};
    auto built = buildMessage(d);
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().contains(QStringLiteral("nonsense")));
}

// Lines longer than 998 octets are refused by mail servers ("500 Line too
// long"): a body with such lines is written quoted-printable or base64, and
// every line of the message stays within the limit, plain and HTML, ASCII
// and not, and reads back unchanged.
TEST(MimeBuild, LongLinesAreEncoded)
{
    // Without a blank there is no word boundary to break at, so the line can be kept short only by
    // an encoding with breaks that vanish on reading.
    const QString asciiLine = QString(5000, QLatin1Char('a'));
    QString wordsLine;
    // Five characters are added at a time, which gives 1200 words and exactly 6000 characters.
    while (wordsLine.size() < 6000)
        wordsLine += QStringLiteral("word ");
    // This letter takes two octets in UTF-8, so 3000 characters make 6000 octets; the limit counts
    // octets, not characters.
    const QString cyrillicLine = QString(3000, QChar(0x0416));
    struct Case {
        const char *name;
        QString plain;
        QString html;
    };
    // The last row sits right on the limit, which is still allowed, and must read back like the
    // others.
    const Case cases[] = {
        {"ascii, no blanks", asciiLine, QString()},
        {"ascii words", wordsLine + QStringLiteral("\nshort line\n") + asciiLine, QString()},
        {"non-latin", cyrillicLine, QString()},
        {"html", QStringLiteral("short"), QStringLiteral("<p>") + asciiLine + QStringLiteral("</p>")},
        {"exactly 998", QString(998, QLatin1Char('b')), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageDraft d;
        d.from = {QString(), QStringLiteral("desk@example.com")};
        d.to = {{QString(), QStringLiteral("anna@example.org")}};
        d.subject = QStringLiteral("Long lines");
        d.plainText = c.plain;
        d.htmlText = c.html;
        auto built = buildMessage(d);
        ASSERT_TRUE(built.ok()) << built.error().toStdString();
        const QByteArray bytes = built->toBytes();
        // Splitting at LF leaves the CR at the end of the piece, so 998 octets of text count as
        // 999 here.
        for (const QByteArray &line : bytes.split('\n'))
            ASSERT_LE(line.size(), 999) << "a line of " << line.size() << " octets";
        auto m = MimeMessage::parse(bytes);
        ASSERT_TRUE(m.ok());
        // A body that is the whole message ends with a line end, as mail does.
        QString plain = m->plainBody();
        // At most one line end is taken off, and only if the draft had none, so one that the draft
        // did hold would still be compared. The HTML needs no such step: inside a multipart the
        // line end before the boundary belongs to the boundary.
        if (plain.endsWith(QLatin1Char('\n')) && !c.plain.endsWith(QLatin1Char('\n')))
            plain.chop(1);
        // Comparing inside EXPECT_TRUE keeps thousands of characters out of the failure text; the
        // two lengths tell enough.
        EXPECT_TRUE(plain == c.plain) << plain.size() << " characters read back of " << c.plain.size();
        if (!c.html.isEmpty())
            EXPECT_TRUE(m->htmlBody() == c.html) << m->htmlBody().size() << " characters read back of " << c.html.size();
    }
}
