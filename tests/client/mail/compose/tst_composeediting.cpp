// The composer's pictures by web address and its printed form, over real
// databases and a web server on 127.0.0.1: the address rule, the local name
// that cannot leave the temporary folder, the picture placed with its border
// and alternative text and sent with them, failed downloads that leave the
// body as it was, and the report of the message.
#include "composefixture.h"

#include <compose/emailcomposer.h>
#include <compose/imagelink.h>

#include <mime/mimemessage.h>
#include <testsupport.h>
#include <templates/picturefetcher.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kv::mail;

namespace {

// Adds a small web site on disk to the composer fixture: one real picture, and one file that has a
// picture's name but holds text. The second can be downloaded yet not decoded, which is a
// different failure from a missing file.
class ComposeEditing : public kvtest::compose::ComposeTest {
protected:
    void SetUp() override
    {
        ComposeTest::SetUp();
        QImage logo(4, 3, QImage::Format_RGB32);
        logo.fill(Qt::red);
        ASSERT_TRUE(QDir().mkpath(site.path() + QStringLiteral("/img")));
        ASSERT_TRUE(logo.save(site.path() + QStringLiteral("/img/logo.png")));
        QFile fake(site.path() + QStringLiteral("/img/fake.png"));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("this is no picture");
    }
    // The same folder that services() hands to the composer, so the tests see the copies it makes.
    QString temp() const { return root.path() + QStringLiteral("/Temp/"); }
    QTemporaryDir site;
};

} // namespace

TEST(ImageLinkRules, TheAddressGetsItsPrefixAndItsLastPieceIsTheLocalName)
{
    // The text is trimmed first. The prefix is added only when neither http nor https is there in
    // any mix of case, and an existing scheme keeps its spelling.
    EXPECT_EQ(completeImageAddress(QStringLiteral(" www.example.test/a.png ")), QStringLiteral("HTTP://www.example.test/a.png"));
    EXPECT_EQ(completeImageAddress(QStringLiteral("http://x.test/a.png")), QStringLiteral("http://x.test/a.png"));
    EXPECT_EQ(completeImageAddress(QStringLiteral("HtTp://x.test/a.png")), QStringLiteral("HtTp://x.test/a.png"));
    EXPECT_EQ(completeImageAddress(QStringLiteral("https://x.test/a.png")), QStringLiteral("https://x.test/a.png"));
    // The query is cut off and percent codes are decoded, so "my%20logo.gif" gives "my logo.gif".
    // The decoded form is what counts for refusal too: %2F turns into a slash and the name is
    // rejected.
    EXPECT_EQ(*imageLocalName(QStringLiteral("http://x.test/pics/logo.png")), QStringLiteral("logo.png"));
    EXPECT_EQ(*imageLocalName(QStringLiteral("http://x.test/pics/logo.png?size=2")), QStringLiteral("logo.png"));
    EXPECT_EQ(*imageLocalName(QStringLiteral("HTTPS://x.test/my%20logo.gif")), QStringLiteral("my logo.gif"));
    // Nothing that could put the file elsewhere, and only web addresses.
    for (const char *bad : {"http://x.test/", "http://x.test/pics/..", "http://x.test/a%2F..%2F..%2Fetc%2Fpasswd",
                            "http://x.test/..%5C..%5Cboot.ini", "http://x.test/c:boot.png", "http://x.test/a%0Ab.png",
                            "ftp://x.test/a.png", "file:///etc/passwd", "javascript:alert(1)", "http:///a.png"})
        EXPECT_FALSE(imageLocalName(QString::fromLatin1(bad)).ok()) << bad;
}

TEST_P(ComposeEditing, APictureIsDownloadedPlacedAndSentWithItsBorderAndText)
{
    kvtest::LocalWebServer server(site.path());
    // An empty base address means the server did not start, and the downloads below would then
    // fail for the wrong reason.
    ASSERT_FALSE(server.base.isEmpty());
    kv::authoring::HttpPictureFetcher fetcher(10000);
    EmailComposer c(services());
    c.prepare();
    c.document().setHtml(QStringLiteral("<p>Before</p><p>After</p>"));
    QTextCursor cursor = c.document().find(QStringLiteral("After"));
    // find() returns the word selected. Moving to the start of the selection drops it, so the
    // picture goes in front of "After" and does not replace it.
    cursor.setPosition(cursor.selectionStart());
    // Typed without the scheme, as the dialog's rule completes it.
    const QString typed = server.base.mid(7) + QStringLiteral("img/logo.png");
    ASSERT_TRUE(c.insertImageLink(fetcher, {typed, 3, QStringLiteral("Our \"logo\"")}, cursor));
    const QString address = QStringLiteral("HTTP://") + typed;
    // The copy lies in the temporary folder under the address's last piece.
    ASSERT_TRUE(QFile::exists(temp() + QStringLiteral("logo.png")));
    // The body refers to the web address, not to the copy in the temporary folder. The quotes in
    // the alternative text must be escaped, or they would end the attribute early.
    const QString html = c.bodyHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"%1\"").arg(address))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("border=\"3\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("alt=\"Our &quot;logo&quot;\""))) << html.toStdString();
    // In plain text a picture is a single replacement character. With it removed, the two
    // paragraphs must read as before.
    EXPECT_EQ(c.document().toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("Before\nAfter"));
    // A second picture of the same name does not overwrite the first copy.
    QTextCursor end(&c.document());
    end.movePosition(QTextCursor::End);
    ASSERT_TRUE(c.insertImageLink(fetcher, {address, 0, {}}, end));
    EXPECT_TRUE(QFile::exists(temp() + QStringLiteral("logo (2).png")));

    c.subject = QStringLiteral("Our logo");
    ASSERT_TRUE(c.SendComposedMessage(QStringLiteral("carla@example.test"), {}, {}));
    // No blind copies were given, so the message stands alone in the folder and first() is sure to
    // be it.
    ASSERT_EQ(files(out()).size(), 1);
    auto message = kv::mime::MimeMessage::parseFile(out() + files(out()).first());
    ASSERT_TRUE(message);
    // The borders 3 and 0 belong to the two pictures, so finding both shows that each kept its own
    // value through sending.
    const QString sent = message->htmlBody();
    EXPECT_TRUE(sent.contains(QStringLiteral("border=\"3\""))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("border=\"0\"")));
    EXPECT_TRUE(sent.contains(address));
}

TEST_P(ComposeEditing, AFailedDownloadIsReportedAndTheBodyStays)
{
    kvtest::LocalWebServer server(site.path());
    ASSERT_FALSE(server.base.isEmpty());
    kv::authoring::HttpPictureFetcher fetcher(10000);
    EmailComposer c(services());
    c.prepare();
    c.document().setHtml(QStringLiteral("<p>Body text</p>"));
    // Taken before the first attempt and compared once after all five failures, so a change made
    // by any of them would show.
    const QString before = c.bodyHtml();
    QTextCursor cursor(&c.document());
    auto missing = c.insertImageLink(fetcher, {server.base + QStringLiteral("img/none.png"), 0, {}}, cursor);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().startsWith(QStringLiteral("Unable to load image ") + server.base + QStringLiteral("img/none.png")));
    // This download succeeds and decoding fails, hence the different wording from the missing file
    // above.
    auto notAPicture = c.insertImageLink(fetcher, {server.base + QStringLiteral("img/fake.png"), 0, {}}, cursor);
    ASSERT_FALSE(notAPicture.ok());
    EXPECT_EQ(notAPicture.error(), QStringLiteral("Unable to load from stream image ") + server.base + QStringLiteral("img/fake.png"));
    // This fetcher accepts at most 16 bytes. Even a PNG of 4 by 3 points is larger, because its
    // signature and header chunk alone take 33.
    kv::authoring::HttpPictureFetcher small(10000, 16);
    auto tooLarge = c.insertImageLink(small, {server.base + QStringLiteral("img/logo.png"), 0, {}}, cursor);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_TRUE(tooLarge.error().contains(QStringLiteral("larger than")));
    auto otherScheme = c.insertImageLink(fetcher, {QStringLiteral("ftp://127.0.0.1/logo.png"), 0, {}}, cursor);
    EXPECT_FALSE(otherScheme.ok());
    // The address is a web address, but its last piece ".." cannot serve as a file name, so it is
    // refused like the foreign scheme before it.
    auto noName = c.insertImageLink(fetcher, {server.base + QStringLiteral("img/.."), 0, {}}, cursor);
    EXPECT_FALSE(noName.ok());
    EXPECT_EQ(c.bodyHtml(), before);
    // Nothing is left in the temporary folder.
    EXPECT_TRUE(QDir(temp()).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty());
}

TEST_P(ComposeEditing, ThePrintedFormHoldsTheHeaderLinesAndTheBody)
{
    EmailComposer c(services());
    c.prepare();
    c.to = QStringLiteral("carla@example.test");
    c.cc = QStringLiteral("boss@example.test");
    c.bcc = QStringLiteral("files@example.test");
    c.subject = QStringLiteral("Your printer");
    c.document().setHtml(QStringLiteral("<p>The driver is <b>fixed</b>.</p><table border=\"1\"><tr><td>cell text</td></tr></table>"));
    auto pages = c.printReport();
    ASSERT_TRUE(pages) << pages.error().toStdString();
    // The texts below are read from the first page only, so the report has to fit on one.
    ASSERT_EQ(pages->pageCount(), 1);
    const QStringList texts = pages->pages.first().texts();
    for (const char *expected : {"Quenlix Kelvaro Outbound E-Mail Message", "From:", "To:", "cc:", "bcc:", "Subject:", "Ada Admin",
                                 "carla@example.test", "boss@example.test", "files@example.test", "Your printer"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected << " in " << texts.join(u'|').toStdString();
    // The print date and time from the composer's clock.
    EXPECT_FALSE(pages->pages.first().find(QStringLiteral("2026")).isEmpty()) << texts.join(u'|').toStdString();
    // The body is found as the one kind of item that carries rich text; the header lines are
    // plain. The check against the end must come before the iterator is used.
    const auto body = std::find_if(pages->pages.first().items.cbegin(), pages->pages.first().items.cend(),
                                   [](const kv::report::PageItem &item) { return item.rich != nullptr; });
    ASSERT_NE(body, pages->pages.first().items.cend());
    // The text is compared without markup: the bold word runs on in its sentence, and the table's
    // cell is included.
    EXPECT_TRUE(body->text.contains(QStringLiteral("The driver is fixed.")));
    EXPECT_TRUE(body->text.contains(QStringLiteral("cell text")));
}

// The parameterised tests run only through this line. The address rules above are a plain test and
// need no database.
KV_DB_INSTANTIATE(ComposeEditing);
