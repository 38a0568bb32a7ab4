// The viewer on stored messages: which body shows, merged bodies, inline
// pictures, attachments from the parts and from the splitter's store, and
// saving that never leaves the chosen folder.
#include <mailview/emailviewer.h>

#include <launcher/recordinglauncher.h>
#include <mailsplit/attachmentarchive.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::mailview;

namespace {
// KV_MAILVIEW_DATA has to be a string literal, since it is joined to "/" at compile time.
QString fixture(const char *name) { return QStringLiteral(KV_MAILVIEW_DATA "/") + QString::fromLatin1(name); }

// Lists files with paths relative to root, such as "chosen/x". Hidden files are included so that a
// name with a leading dot is counted too, and the list is sorted because the iterator promises no
// order.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}
} // namespace

TEST(EmailViewer, BodyChoiceOnFixtureMessages)
{
    // An empty lacks means there is no text to rule out for that row.
    struct Row { const char *file; EmailViewer::BodyKind kind; QString contains; QString lacks; };
    const Row rows[] = {
        {"htmlonly.kve", EmailViewer::BodyKind::Html, QStringLiteral("Hello <b>there</b>"), {}},
        {"alternative.kve", EmailViewer::BodyKind::Html, QStringLiteral("html version"), QStringLiteral("plain version")},
        {"notext.kve", EmailViewer::BodyKind::Text, QStringLiteral("(message text is empty)"), {}},
        {"hostilenames.kve", EmailViewer::BodyKind::Text, QStringLiteral("see attached"), {}},
        {"twobodies.kve", EmailViewer::BodyKind::Html, QStringLiteral("first bodysecond body"), {}},
    };
    for (const Row &r : rows) {
        // A fresh viewer for each row keeps the state of one message out of the next.
        EmailViewer v;
        auto loaded = v.load(fixture(r.file));
        ASSERT_TRUE(loaded) << r.file << loaded.error().toStdString();
        EXPECT_EQ(v.bodyKind(), r.kind) << r.file;
        const QString body = r.kind == EmailViewer::BodyKind::Html ? v.bodyHtml() : v.bodyText();
        EXPECT_TRUE(body.contains(r.contains)) << r.file << ": " << body.toStdString();
        // The guard is needed because contains() is true for an empty string, which would make the
        // check below fail.
        if (!r.lacks.isEmpty())
            EXPECT_FALSE(body.contains(r.lacks)) << r.file;
    }
}

TEST(EmailViewer, MergeBodiesTable)
{
    struct Row { QString in, out; };
    // The merged text keeps one opening and one closing tag, both written in upper case, whatever
    // the case on input. In the third row x and z, outside the bodies, stay, while y, between the
    // two, is dropped: a and b become "ab". Text without a body tag comes back unchanged.
    const Row rows[] = {
        {QStringLiteral("<html><body>one</body></html>"), QStringLiteral("<html><BODY>one</BODY></html>")},
        {QStringLiteral("<body>a</body><body>b</body>"), QStringLiteral("<BODY>ab</BODY>")},
        {QStringLiteral("x<BODY>a</BODY>y<Body>b</body>z"), QStringLiteral("x<BODY>ab</BODY>z")},
        {QStringLiteral("no body at all"), QStringLiteral("no body at all")},
    };
    for (const Row &r : rows)
        EXPECT_EQ(mergeBodies(r.in), r.out) << r.in.toStdString();
}

TEST(EmailViewer, HeaderTexts)
{
    EmailViewer v;
    ASSERT_TRUE(v.load(fixture("htmlonly.kve")));
    // The display name holds a comma, so it stays quoted.
    EXPECT_EQ(v.fromText(), QStringLiteral("\"Smith, John\" <john@customer.example>"));
    EXPECT_EQ(v.toText(), QStringLiteral("a@x.org,\"B Person <b@y.org>\",c@z.org"));
    EXPECT_EQ(v.subject(), QStringLiteral("HTML only"));
    EXPECT_TRUE(v.sent().isValid());
    EXPECT_TRUE(v.bccText().isEmpty());
}

TEST(EmailViewer, CommaTextQuotesEntriesThatNeedIt)
{
    // An entry with a blank or a quote is wrapped in quotes and its inner quotes are doubled: say
    // "hi" becomes "say ""hi""". The plain a@x stays bare, and an empty list gives an empty
    // string.
    EXPECT_EQ(commaText({QStringLiteral("a@x"), QStringLiteral("B P <b@y>"), QStringLiteral("say \"hi\"")}),
              QStringLiteral("a@x,\"B P <b@y>\",\"say \"\"hi\"\"\""));
    EXPECT_EQ(commaText({}), QString());
}

TEST(EmailViewer, BlindCopyCompanionIsListed)
{
    QTemporaryDir dir;
    // The message is copied so that a companion file can be put beside it; the two are matched by
    // base name, 40E6761000000000, with the extension .BCC.
    ASSERT_TRUE(QFile::copy(fixture("alternative.kve"), dir.filePath(QStringLiteral("40E6761000000000.kve"))));
    QFile bcc(dir.filePath(QStringLiteral("40E6761000000000.BCC")));
    ASSERT_TRUE(bcc.open(QIODevice::WriteOnly));
    bcc.write("boss@example.org\r\naudit@example.org\r\n");
    // Closing flushes the buffered bytes to disk before the viewer reads the file. The line end
    // after the last address must not add an empty entry, so two addresses are expected.
    bcc.close();
    EmailViewer v;
    ASSERT_TRUE(v.load(dir.filePath(QStringLiteral("40E6761000000000.kve"))));
    EXPECT_EQ(v.bccList(), (QStringList{QStringLiteral("boss@example.org"), QStringLiteral("audit@example.org")}));
}

TEST(EmailViewer, InlinePicturesAndRemoteImagesOnlyWhenAsked)
{
    EmailViewer v;
    ASSERT_TRUE(v.load(fixture("inlineimages.kve")));
    ASSERT_EQ(v.bodyKind(), EmailViewer::BodyKind::Html);
    // A cid: address is looked up among the message's own parts by content ID, and the answer is
    // the picture's bytes, here recognised by the GIF signature.
    auto logo = v.resource(QUrl(QStringLiteral("cid:logo@x")));
    ASSERT_TRUE(logo.has_value());
    EXPECT_TRUE(logo->startsWith("GIF89a"));
    EXPECT_FALSE(v.resource(QUrl(QStringLiteral("cid:missing@x"))).has_value());
    // A local file address gives no data, so the HTML of a message cannot pull files of this
    // machine into view.
    EXPECT_FALSE(v.resource(QUrl(QStringLiteral("file:///etc/passwd"))).has_value());

    EXPECT_TRUE(v.hasRemoteImages());
    int fetched = 0;
    EXPECT_FALSE(v.resource(QUrl(QStringLiteral("http://tracker.example/pixel.gif"))).has_value());
    // This call both gives the permission and supplies the function that fetches. The lambda
    // counts through a reference, so fetched has to outlive the calls made to it.
    v.allowRemoteImages([&](const QUrl &) { ++fetched; return QByteArray("img"); });
    // value_or turns a missing result into an empty array, so a refusal shows as a failed
    // comparison instead of an exception.
    EXPECT_EQ(v.resource(QUrl(QStringLiteral("http://tracker.example/pixel.gif"))).value_or(QByteArray()), QByteArray("img"));
    // The count is exactly one: the request refused before the permission was given is not kept
    // and fetched later.
    EXPECT_EQ(fetched, 1);
    // A new message starts without the permission again.
    ASSERT_TRUE(v.load(fixture("inlineimages.kve")));
    EXPECT_FALSE(v.remoteImagesAllowed());

    // Both pictures are listed; the one without a name is named from its type.
    ASSERT_EQ(v.attachments().size(), 2);
    // The numbers in these names start at 1 while the rows start at 0, and the spelling is part of
    // the expected text.
    EXPECT_EQ(v.attachments()[0].name, QStringLiteral("Embeded_1.gif"));
    EXPECT_EQ(v.attachments()[1].name, QStringLiteral("Embeded_2.gif"));
    EXPECT_EQ(v.attachments()[0].type, QStringLiteral("image/gif"));
}

TEST(EmailViewer, HostileNamesAreCleanedAndSaveAllStaysInTheFolder)
{
    EmailViewer v;
    ASSERT_TRUE(v.load(fixture("hostilenames.kve")));
    ASSERT_EQ(v.attachments().size(), 4);
    QTemporaryDir root;
    // The chosen folder sits one level below the temporary root, so a name that climbed out with
    // ".." would land inside root, where the listing further down finds it.
    const QString folder = root.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto saved = v.saveAll(folder);
    ASSERT_TRUE(saved) << saved.error().toStdString();
    ASSERT_EQ(saved->size(), 4);
    for (const QString &path : *saved)
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath()) << path.toStdString();
    // Nothing was written beside the chosen folder.
    for (const QString &f : filesBelow(root.path()))
        EXPECT_TRUE(f.startsWith(QStringLiteral("chosen/"))) << f.toStdString();
    // Counting the files on disk, and not just the returned paths, shows that no attachment
    // overwrote another under the same cleaned name.
    EXPECT_EQ(filesBelow(folder).size(), 4);
    QFile first(folder + QStringLiteral("/x"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll().trimmed(), QByteArray("first"));
}

TEST(EmailViewer, AttachmentStoreWrittenByTheSplitterIsListed)
{
    QTemporaryDir dir;
    // The store is found by the message's base name, so the copy here and the .ATT file written
    // below must share it.
    const QString message = dir.filePath(QStringLiteral("20260304100000000001.kve"));
    ASSERT_TRUE(QFile::copy(fixture("alternative.kve"), message));
    QList<kv::mime::DetachedPart> parts;
    const QStringList names{QStringLiteral("one.txt"), QStringLiteral("two.pdf"), QStringLiteral("three.bin")};
    for (int i = 0; i < names.size(); ++i) {
        kv::mime::DetachedPart p;
        p.part.fileName = names[i];
        p.part.contentType = i == 1 ? QStringLiteral("application/pdf") : QStringLiteral("text/plain");
        // The content carries the index, so a row that reads another row's data is noticed.
        p.content = QByteArray("content ") + QByteArray::number(i);
        parts << p;
    }
    ASSERT_TRUE(kv::services::writeAttachmentArchive(dir.filePath(QStringLiteral("20260304100000000001.ATT")), parts));

    {
        // The inner block ends this viewer's life, and with it its hold on the store, before the
        // last viewer tries to open the same store.
        EmailViewer v;
        ASSERT_TRUE(v.load(message));
        EXPECT_TRUE(v.storeOpen()) << v.storeError().toStdString();
        ASSERT_EQ(v.attachments().size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(v.attachments()[i].name, names[i]);
            // The rows keep the order in which the parts were written, and storeIndex leads back
            // to the entry in the store that attachmentData reads.
            EXPECT_EQ(v.attachments()[i].storeIndex, i);
            EXPECT_EQ(v.attachmentData(i).value(), QByteArray("content ") + QByteArray::number(i));
        }
        // A type read from the store comes back in upper case although it was written in lower
        // case, so comparisons on it must not depend on case.
        EXPECT_EQ(v.attachments()[1].type, QStringLiteral("APPLICATION/PDF"));
        // While the store is shown, no second viewer can open it; its message still shows.
        EmailViewer other;
        ASSERT_TRUE(other.load(message));
        EXPECT_FALSE(other.storeOpen());
        EXPECT_TRUE(other.attachments().isEmpty());
    }
    // Opening succeeds again once the first two viewers are gone, which shows that the store is
    // released on destruction.
    EmailViewer again;
    ASSERT_TRUE(again.load(message));
    EXPECT_TRUE(again.storeOpen());
}

TEST(EmailViewer, DamagedStoreGivesNoRowsButTheMessageShows)
{
    QTemporaryDir dir;
    const QString message = dir.filePath(QStringLiteral("m.kve"));
    ASSERT_TRUE(QFile::copy(fixture("htmlonly.kve"), message));
    QFile store(dir.filePath(QStringLiteral("m.ATT")));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // These bytes are no valid store, so opening it fails. That failure is kept apart from the
    // result of load, which still succeeds with the HTML body and an empty attachment list.
    store.write("not a compound file");
    store.close();
    EmailViewer v;
    ASSERT_TRUE(v.load(message));
    EXPECT_FALSE(v.storeOpen());
    EXPECT_TRUE(v.attachments().isEmpty());
    EXPECT_EQ(v.bodyKind(), EmailViewer::BodyKind::Html);
}

TEST(EmailViewer, MissingFileIsAnError)
{
    EmailViewer v;
    EXPECT_FALSE(v.load(QStringLiteral("/nonexistent/none.kve")));
    // After a failed load the path stays empty, so a caller cannot take the viewer for one that
    // holds a message.
    EXPECT_TRUE(v.path().isEmpty());
}

TEST(EmailViewer, OpeningAnAttachmentWritesACleanNameInATemporaryFolder)
{
    EmailViewer v;
    ASSERT_TRUE(v.load(fixture("hostilenames.kve")));
    kv::launch::RecordingLauncher launcher;
    // Index 1 is the second attachment. The path returned must equal the target handed to the
    // launcher, and its file name is the cleaned one, not the name the mail gave.
    auto opened = v.openAttachment(1, launcher);
    ASSERT_TRUE(opened) << opened.error().toStdString();
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records()[0].target, *opened);
    EXPECT_TRUE(QFileInfo(*opened).absolutePath().startsWith(QDir::tempPath()));
    EXPECT_EQ(QFileInfo(*opened).fileName(), QStringLiteral("evil.bat"));
    QDir(QFileInfo(*opened).absolutePath()).removeRecursively();
}

TEST(EmailViewer, PrintHeaderRows)
{
    const QString html = printHeaderHtml({{QStringLiteral("Sent:"), QStringLiteral("1/2/26")},
                                          {QStringLiteral("Subject:"), QStringLiteral("<b>x</b>")}});
    // The row is compared as exact markup, with its three leading blanks. Values are escaped, so
    // <b>x</b> from a subject prints as text and adds no markup to the page.
    EXPECT_TRUE(html.contains(QStringLiteral("   <tr><td><strong>Sent:</strong></td><td>1/2/26</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    EXPECT_TRUE(printFooterHtml(3).contains(QStringLiteral("<hr><div align=right>Page 3</div></body>")));
}
