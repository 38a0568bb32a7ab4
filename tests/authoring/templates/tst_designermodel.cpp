// The designer's rules offscreen over a real database: which text a save
// stores after which pages, the body attributes, the merge preview and the
// pictures fetched only when asked.
#include "templatesfixture.h"

#include <templates/designermodel.h>
#include <templates/picturefetcher.h>
#include <templates/styletext.h>
#include <testsupport.h>

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>

using namespace kv::authoring;

namespace kvtest {
namespace {

// These tests use documents and images but no widgets, so a QGuiApplication is enough. Its
// arguments are static because it refers to them for as long as it lives.
void application()
{
    static int argc = 1;
    static char name[] = "tst_authoring_templates";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

// Records every address asked for and answers with a small PNG.
struct RecordingFetcher : PictureFetcher {
    QStringList asked;
    // Does no network access and never fails: it notes the address exactly as given and returns a
    // 4 by 4 red PNG encoded in memory, so callers receive bytes that really decode.
    kv::Result<QByteArray> fetch(const QString &address) override
    {
        asked << address;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

class DesignerTest : public TemplatesTest {
protected:
    // The application comes first because the designers built in the tests hold text documents,
    // which need it for fonts.
    void SetUp() override
    {
        application();
        TemplatesTest::SetUp();
    }
    // Stores the document under user 901, Alice, while designer() works as 902, Bob, so a save is
    // visible as a change of user. A failed insert marks the test failed and returns 0.
    qint64 addDocument(DocumentKind kind, const QString &html)
    {
        auto id = store->insertDocument(kind, "G", "Doc", html, 901, {}, 901, {});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    // Reads the text back through the store and not the designer, so a test sees what really
    // reached the database. A missing text reads as empty.
    QString stored(DocumentKind kind, qint64 id) { return store->documentData(kind, id)->value_or(QString()); }
    // The clock is fixed at 8 July 2026, 15:04, which makes both the modification time and the
    // merged dates predictable. The designer works on the fixture's store and must be gone before
    // TearDown resets it; the tests keep it in a local variable.
    std::unique_ptr<DesignerModel> designer(DocumentKind kind)
    {
        auto d = std::make_unique<DesignerModel>(*store, kind, [] { return QDateTime(QDate(2026, 7, 8), QTime(15, 4)); });
        d->setOperatorId(902);
        return d;
    }
};

TEST_P(DesignerTest, SourceTextIsSavedExactlyAsTyped)
{
    const qint64 id = addDocument(DocumentKind::Template, newTemplateDocument({}));
    auto d = designer(DocumentKind::Template);
    ASSERT_TRUE(d->load(id).ok());
    EXPECT_EQ(d->caption(), "Email Template Designer - Doc");
    d->setPage(DesignerPage::Source);
    // The double spaces and the CRLF would not survive a trip through the rich text editor, so an
    // exact match shows that the typed source itself was stored.
    const QString typed = "<html><body>  typed <b>by hand</b>\r\n</body></html>";
    d->setSourceText(typed);
    ASSERT_TRUE(d->modified());
    auto saved = d->save();
    // Save gives two answers: whether it worked, and whether a row was written. Both must hold
    // here.
    ASSERT_TRUE(saved.ok() && *saved);
    EXPECT_EQ(stored(DocumentKind::Template, id), typed);
    EXPECT_FALSE(d->modified());
    auto props = store->documentProperties(DocumentKind::Template, id);
    EXPECT_EQ((*props)->row.modifiedByUser, "BOB");
    EXPECT_EQ((*props)->row.modifiedOn, QDateTime(QDate(2026, 7, 8), QTime(15, 4)));
}

TEST_P(DesignerTest, PageChangesDecideWhichTextIsSaved)
{
    const qint64 id = addDocument(DocumentKind::Template, "<html><body><p>start</p></body></html>");
    auto d = designer(DocumentKind::Template);
    ASSERT_TRUE(d->load(id).ok());
    // Source -> Preview -> Edit shows the Source text in the editor.
    d->setPage(DesignerPage::Source);
    d->setSourceText("<html><body><p>from source</p></body></html>");
    // The preview remembers the page it was entered from, and that page decides which text a save
    // takes.
    d->setPage(DesignerPage::Preview);
    EXPECT_EQ(d->previewOrigin(), DesignerPage::Source);
    // Saving on a preview entered from Source stores the Source text.
    EXPECT_EQ(d->textToSave(), "<html><body><p>from source</p></body></html>");
    d->setPage(DesignerPage::Edit);
    EXPECT_TRUE(d->document().toPlainText().contains("from source"));

    // Edit -> Preview -> Edit keeps the editor's content.
    QTextCursor cursor(&d->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(" plus typed");
    d->setPage(DesignerPage::Preview);
    EXPECT_EQ(d->previewOrigin(), DesignerPage::Edit);
    d->setPage(DesignerPage::Edit);
    // The typed words survive the preview, so returning to Edit from a preview entered there does
    // not load the older source text again.
    EXPECT_TRUE(d->document().toPlainText().contains("from source plus typed"));
    ASSERT_TRUE(d->save().ok());
    const QString text = stored(DocumentKind::Template, id);
    EXPECT_TRUE(text.contains("from source plus typed"));
    // A template saved without a colour change carries a white page.
    EXPECT_TRUE(text.contains("<body bgcolor=#FFFFFF")) << text.toStdString();
}

TEST_P(DesignerTest, BodyAttributesAreReadAndWritten)
{
    // Upper-case names and both kinds of quotes on purpose. The saved tag is rewritten in one
    // form: lower-case names, the background in double quotes and the colour as upper-case digits
    // without quotes.
    const qint64 id = addDocument(
        DocumentKind::Template, "<html><BODY background='images/paper.png' BGCOLOR=\"#00ff80\"><p>x</p></body></html>");
    auto d = designer(DocumentKind::Template);
    RecordingFetcher fetcher;
    ASSERT_TRUE(d->load(id).ok());
    EXPECT_EQ(d->backgroundAddress(), "images/paper.png");
    ColorValue expected = 0;
    // The helper takes the six digits without the hash, though the stored attribute has one.
    ASSERT_TRUE(colorFromWeb("00FF80", &expected));
    EXPECT_EQ(d->pageColor().value(), expected);
    ASSERT_TRUE(d->save().ok());
    EXPECT_TRUE(stored(DocumentKind::Template, id).contains("<body background=\"images/paper.png\" bgcolor=#00FF80"));
    // Nothing was fetched: a stored document never makes the editor go online.
    EXPECT_TRUE(fetcher.asked.isEmpty());

    // A colour name is no RRGGBB value: the page takes the window colour and
    // the saved tag has no bgcolor.
    const qint64 named = addDocument(DocumentKind::Template, "<html><body bgcolor=red><p>y</p></body></html>");
    auto e = designer(DocumentKind::Template);
    ASSERT_TRUE(e->load(named).ok());
    EXPECT_FALSE(e->pageColor().has_value());
    ASSERT_TRUE(e->save().ok());
    EXPECT_FALSE(stored(DocumentKind::Template, named).contains("bgcolor"));
}

TEST_P(DesignerTest, SignatureIsSavedAsItsBodyOnlyAndItsPreviewMergesNothing)
{
    const qint64 id = addDocument(DocumentKind::Signature, newSignatureDocument());
    auto d = designer(DocumentKind::Signature);
    ASSERT_TRUE(d->load(id).ok());
    EXPECT_EQ(d->caption(), "Signature Designer - Doc");
    QTextCursor cursor(&d->document());
    cursor.insertText("Regards [InqNo]");
    d->setPage(DesignerPage::Source);
    ASSERT_TRUE(d->save().ok());
    // Source was asked for, yet the designer is on Edit after the save, and the text stored is the
    // one from the editor.
    EXPECT_EQ(d->page(), DesignerPage::Edit);
    const QString text = stored(DocumentKind::Signature, id);
    EXPECT_TRUE(text.contains("Regards [InqNo]"));
    EXPECT_FALSE(text.contains("<body", Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains("<html", Qt::CaseInsensitive));
    // Q100 exists and InqNo is in the catalogue, so the keyword stays only because signatures are
    // not merged.
    auto preview = d->buildPreview("Q100");
    ASSERT_TRUE(preview.ok());
    EXPECT_TRUE(preview->contains("[InqNo]"));
}

TEST_P(DesignerTest, PreviewReplacesKeywordsInAnyCaseAndEscapesValues)
{
    const qint64 id = addDocument(DocumentKind::Template,
                                  "<html><body><p>[inqno] for [ConName] on [Date] at [DateTime] about [PRODDESC]</p></body></html>");
    auto d = designer(DocumentKind::Template);
    ASSERT_TRUE(d->load(id).ok());
    auto tree = d->loadMergeTree();
    ASSERT_TRUE(tree.ok());
    // The five keywords fall into three groups, which come in alphabetical order: General,
    // Inquiry, Product.
    ASSERT_EQ(tree->size(), 3);
    EXPECT_EQ(tree->at(0).group, "General");
    EXPECT_EQ(tree->at(2).group, "Product");
    // The spaces around the number are dropped before the inquiry is looked up.
    auto preview = d->buildPreview(" Q100 ");
    ASSERT_TRUE(preview.ok()) << preview.error().toStdString();
    // Dates are written month first, and DateTime puts three spaces before a 12-hour time, so
    // 15:04 becomes 03:04 PM. The brackets in the contact name are escaped, so they show as text
    // and not as a tag. LaserJet is found through the inquiry's product 91.
    EXPECT_TRUE(preview->contains("Q100 for Ann &lt;Smith&gt; on 07/08/2026 at 07/08/2026   03:04 PM about LaserJet"))
        << preview->toStdString();
    // No inquiry number: nothing is replaced.
    EXPECT_TRUE(d->buildPreview("  ")->contains("[inqno]"));

    // A keyword naming a column the merge row lacks stops the preview.
    exec("INSERT INTO EmailTemplateKeywords (Keyword_ID, Keyword, Keyword_Table, Keyword_Field, Keyword_Group) "
         "VALUES (99, 'Bogus', 'Inquiry', 'NOSUCHFIELD', 'Inquiry')");
    // Loaded again after the insert so that the designer knows the new keyword. The document does
    // not contain [Bogus], so one bad catalogue row stops every preview with an inquiry, not only
    // those of documents that use it.
    ASSERT_TRUE(d->loadMergeTree().ok());
    auto failed = d->buildPreview("Q100");
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().startsWith("Error obtaining field values for merge fields!\r\n"));
}

TEST_P(DesignerTest, PicturesAreFetchedOnlyOnRequest)
{
    const qint64 id = addDocument(DocumentKind::Template,
                                  "<html><body><p>a<img src=\"http://127.0.0.1:1/logo.png\"></p></body></html>");
    auto d = designer(DocumentKind::Template);
    RecordingFetcher fetcher;
    ASSERT_TRUE(d->load(id).ok());
    // Loading the document asks for nothing, even though it holds a picture with a full web
    // address.
    EXPECT_TRUE(fetcher.asked.isEmpty());
    EXPECT_TRUE(d->fetchDocumentPictures(fetcher).isEmpty());
    EXPECT_EQ(fetcher.asked, QStringList({"http://127.0.0.1:1/logo.png"}));

    QTextCursor cursor(&d->document());
    cursor.movePosition(QTextCursor::End);
    ASSERT_TRUE(d->insertPicture(fetcher, "  example.test/pic.png ", cursor).ok());
    EXPECT_EQ(fetcher.asked.last(), "http://example.test/pic.png");
    ASSERT_TRUE(d->save().ok());
    EXPECT_TRUE(stored(DocumentKind::Template, id).contains("src=\"http://example.test/pic.png\""));

    // A background is fetched when chosen; one without http stays only in the body tag.
    d->setBackgroundAddress("paper.png");
    // An address without http is not an error: the call succeeds, and the picture simply stays
    // null.
    ASSERT_TRUE(d->loadBackgroundPicture(fetcher).ok());
    EXPECT_TRUE(d->backgroundPicture().isNull());
    d->setBackgroundAddress("http://example.test/paper.png");
    ASSERT_TRUE(d->loadBackgroundPicture(fetcher).ok());
    EXPECT_FALSE(d->backgroundPicture().isNull());
    EXPECT_EQ(fetcher.asked.last(), "http://example.test/paper.png");
}

TEST_P(DesignerTest, NoSelectedRowSavesNothing)
{
    auto d = designer(DocumentKind::Template);
    ASSERT_TRUE(d->load(std::nullopt).ok());
    EXPECT_EQ(d->caption(), "Email Template Designer - Untitled");
    auto saved = d->save();
    // Having no row to write is a success with the answer false, which keeps it apart from a
    // failed save.
    ASSERT_TRUE(saved.ok());
    EXPECT_FALSE(*saved);
}

// The TEST_P bodies above run only through this instantiation, which supplies their database
// parameter.
KV_DB_INSTANTIATE(DesignerTest);

// Plain functions on text, so these checks need neither a database nor an application.
TEST(DesignerBody, ReadsAttributesAsStored)
{
    const auto a = readBodyAttributes("<html><body class=x background=\"http://h/p.gif\" bgcolor='#ABCDEF'>");
    // The value comes back without its quotes but with its hash and letter case untouched. An
    // unquoted attribute earlier in the tag does not disturb the search.
    EXPECT_EQ(a.background.value(), "http://h/p.gif");
    EXPECT_EQ(a.bgcolor.value(), "#ABCDEF");
    // No body tag gives no value at all, which differs from an empty attribute.
    EXPECT_FALSE(readBodyAttributes("<html>no body</html>").background.has_value());
    // An existing scheme is recognised in any letter case and kept as typed; only the outer spaces
    // go.
    EXPECT_EQ(completeHttpAddress(" HTTP://x/y "), "HTTP://x/y");
    EXPECT_EQ(completeHttpAddress("x/y"), "http://x/y");
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// The real fetcher against a web server on 127.0.0.1.
TEST(HttpPictureFetcherTest, FetchesFromALocalServerAndReportsMissingPictures)
{
    application();
    QTemporaryDir dir;
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.filePath("logo.png")));
    kvtest::LocalWebServer server(dir.path());
    // An empty base means that the server did not start, and the fetches below would then fail for
    // that reason.
    ASSERT_FALSE(server.base.isEmpty());
    const QString base = server.base;

    HttpPictureFetcher fetcher(10000);
    auto bytes = fetcher.fetch(base + "logo.png");
    ASSERT_TRUE(bytes.ok()) << bytes.error().toStdString();
    QImage read;
    EXPECT_TRUE(read.loadFromData(*bytes));
    // The size matches the picture written above, so the bytes arrived whole and decode.
    EXPECT_EQ(read.size(), QSize(3, 3));
    auto missing = fetcher.fetch(base + "nothing.png");
    ASSERT_FALSE(missing.ok());
    // The message carries the full address, so a user can tell which picture is missing.
    EXPECT_TRUE(missing.error().startsWith("Unable to load image " + base + "nothing.png"));
    // Only web addresses are fetched.
    EXPECT_FALSE(fetcher.fetch("file:///etc/passwd").ok());
    // A picture over the bound is refused, not read whole.
    HttpPictureFetcher small(10000, 16);
    // The second argument is the bound in bytes, and the message quotes it. A PNG has an 8-byte
    // signature and a 25-byte header chunk, 33 bytes before any pixel data, so even this tiny
    // picture is over 16.
    auto tooLarge = small.fetch(base + "logo.png");
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_TRUE(tooLarge.error().contains("larger than 16 bytes")) << tooLarge.error().toStdString();
}

} // namespace
} // namespace kvtest
