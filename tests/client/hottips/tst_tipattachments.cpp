// Attachments with hostile names: titles and locations that would start
// another attachment line or move the location, file names with "..",
// separators, control characters and device names, links leading out of the
// tips' folder, and programs. A local file is copied into the tip's folder of
// the server folder; nothing outside the tips' attachment folder is opened.
#include <client/hottips/hottipeditor.h>
#include <client/hottips/taggedmail.h>
#include <client/hottips/tipattachments.h>

#include <launcher/recordinglauncher.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::hottips;

namespace kvtest {
namespace {

// Returns true only when the file opens and takes every byte, so a short write fails the calling
// assertion. An existing file is emptied first, but a missing parent folder is not created. The
// QFile closes as the function returns, so the content is on disk before the next step looks at
// it.
bool writeFile(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

TEST(HotTipAttachmentNames, TitlesAndLocationsCannotBreakTheList)
{
    // The bar separates title and location in a stored line, and CR LF ends the line, so neither
    // may survive cleaning. In a title the bar becomes a slash: "Two\r\nEvil|/etc/passwd" loses
    // its line break and turns into "TwoEvil//etc/passwd". In a location it becomes %7C, which a
    // URL can carry without changing its meaning.
    const struct {
        const char *title, *location;
        const char *cleanTitle, *cleanLocation;
    } cases[] = {
        {"Guide", "https://example.test/a", "Guide", "https://example.test/a"},
        {"Two\r\nEvil|/etc/passwd", "https://x.test/", "TwoEvil//etc/passwd", "https://x.test/"},
        {"Bar | in title", "https://x.test/?a=1|b", "Bar / in title", "https://x.test/?a=1%7Cb"},
        {"\x1b[31mred", "mailto:help@x.test\n", "[31mred", "mailto:help@x.test"},
        {"  spaced  ", "  https://x.test/  ", "spaced", "https://x.test/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(cleanAttachmentTitle(QString::fromUtf8(c.title)), QString::fromUtf8(c.cleanTitle));
        EXPECT_EQ(cleanAttachmentLocation(QString::fromUtf8(c.location)), QString::fromUtf8(c.cleanLocation));
    }
    // A list written from hostile values reads back as the same attachments.
    HotTipContext context;
    HotTipEditorModel model(context);
    model.attachments << HotTipEditorModel::Attachment{"A\r\nB|C", "https://x.test/|y"};
    model.attachments << HotTipEditorModel::Attachment{"Second", "https://y.test/"};
    // Two lines must come back for two attachments: the line break inside "A\r\nB|C" would
    // otherwise make a third, and its bar would cut the title short.
    const QStringList lines = attachmentLines(model.attachmentText());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(splitAttachmentLine(lines.at(0)).title, "AB/C");
    EXPECT_EQ(splitAttachmentLine(lines.at(0)).location, "https://x.test/%7Cy");
}

TEST(HotTipAttachmentNames, TheDialogsCheck)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("exists.txt");
    ASSERT_TRUE(writeFile(file));
    EXPECT_TRUE(isValidAttachmentLocation(file));
    EXPECT_TRUE(isValidAttachmentLocation("MailTo:someone@x.test"));
    EXPECT_TRUE(isValidAttachmentLocation("see HTTPS://x.test"));
    EXPECT_FALSE(isValidAttachmentLocation("www.example.test"));
    EXPECT_FALSE(isValidAttachmentLocation(dir.path())); // a folder
    EXPECT_FALSE(isValidAttachmentLocation(QString()));
}

TEST(HotTipAttachmentStore, LocalFilesAreCopiedUnderCleanNames)
{
    QTemporaryDir server, outside;
    // The rows share one server folder and run in order: the second finds the first row's
    // report.pdf already there and so gets "report (2).pdf". Leading dots go, a tab is dropped,
    // and the device name CON gets an underscore in front. The last row tests the tip number
    // instead, since it becomes part of the folder path.
    const struct {
        const char *sourceName;
        const char *tipId;
        const char *storedName;
    } cases[] = {
        {"report.pdf", "TIP0000001", "report.pdf"},
        {"report.pdf", "TIP0000001", "report (2).pdf"}, // unique in the folder
        {"..hidden", "TIP0000001", "hidden"},
        {"CON.txt", "TIP0000001", "_CON.txt"},
        {"tab\there.txt", "TIP0000001", "tabhere.txt"},
        {"name.txt", "../../etc", "name.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sourceName);
        const QString source = outside.filePath(QString::fromUtf8(c.sourceName));
        ASSERT_TRUE(writeFile(source, "content"));
        auto stored = storeAttachment(server.path(), QString::fromUtf8(c.tipId), source);
        ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
        EXPECT_EQ(QFileInfo(*stored).fileName(), QString::fromUtf8(c.storedName));
        // Always inside the tips' attachment folder, whatever the tip number.
        EXPECT_TRUE(liesInAttachmentRoot(server.path(), *stored)) << stored->toStdString();
        EXPECT_TRUE(QFile::exists(source)); // the original stays
    }
    // A web address stays an address; a missing file is an error; a file
    // already in the folder is kept where it is.
    EXPECT_EQ(*storeAttachment(server.path(), "TIP1", "https://x.test/"), "https://x.test/");
    EXPECT_FALSE(storeAttachment(server.path(), "TIP1", outside.filePath("missing.txt")).ok());
    // This is the copy stored by the first row of the loop, so the check depends on that row. It
    // is offered for another tip, yet the result still points into TIP0000001 and no second copy
    // is named.
    const QString inside = QDir(attachmentRoot(server.path())).filePath("TIP0000001/report.pdf");
    EXPECT_EQ(*storeAttachment(server.path(), "TIP0000002", inside), QFileInfo(inside).canonicalFilePath());
}

TEST(HotTipAttachmentOpen, OnlyFilesOfTheTipsFolderAndSafeAddressesOpen)
{
    QTemporaryDir server, outside;
    const QString root = attachmentRoot(server.path());
    ASSERT_TRUE(QDir().mkpath(root + "/TIP1"));
    const QString good = root + "/TIP1/guide.txt";
    ASSERT_TRUE(writeFile(good));
    const QString secret = outside.filePath("secret.txt");
    ASSERT_TRUE(writeFile(secret));
    // The link itself lies in the tip's folder while its target does not, so a comparison of the
    // written path alone would accept it.
    ASSERT_TRUE(QFile::link(secret, root + "/TIP1/link.txt"));
    const QString program = root + "/TIP1/run.sh";
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\n"));
    // The execute bit is set explicitly because a newly written file normally lacks it. The
    // .desktop file below gets no such bit and must be refused all the same.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(writeFile(root + "/TIP1/evil.desktop"));

    kv::launch::RecordingLauncher launcher;
    const struct {
        QString location;
        bool opens;
    } cases[] = {
        {good, true},
        {root + "/TIP1/../TIP1/guide.txt", true},
        {secret, false},                        // outside the folder
        {root + "/TIP1/../../../" + QFileInfo(secret).fileName(), false},
        {root + "/TIP1/link.txt", false},       // a link leading out
        {program, false},                       // a program is never started
        {root + "/TIP1/evil.desktop", false},
        {root + "/TIP1/missing.txt", false},
        {"https://example.test/guide", true},
        {"mailto:help@example.test", true},
        {"javascript:alert(1)//http://x", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        auto opened = openAttachment(launcher, server.path(), c.location);
        EXPECT_EQ(opened.ok(), c.opens) << (opened.ok() ? std::string() : opened.error().toStdString());
        if (!opened.ok())
            EXPECT_TRUE(opened.error().startsWith("Unable to open the \""));
    }
    // Four rows open: the guide by two paths, the web address and the mail address. A refused row
    // that still reached the launcher would raise this count.
    EXPECT_EQ(launcher.records().size(), 4);
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

TEST(HotTipTaggedMail, BodiesFilesAndLinksButNoFileFromElsewhere)
{
    QTemporaryDir server, outside;
    const QString root = attachmentRoot(server.path());
    ASSERT_TRUE(QDir().mkpath(root + "/TIP1"));
    ASSERT_TRUE(writeFile(root + "/TIP1/guide.txt"));
    ASSERT_TRUE(writeFile(outside.filePath("id_rsa")));
    auto tip = std::make_shared<THotTip>();
    tip->TipId = "TIP1";
    tip->AllowEmail = true;
    tip->SetMemo("{\\rtf1 Body\\par}");
    // Both paths are filled in by one arg() call, which replaces in a single pass, so a percent
    // sign in the first path cannot be taken for a place marker.
    tip->SetAttachments(QStringLiteral("Guide|%1\r\nSite|https://x.test/\r\nKey|%2\r\nSkipped|%1\r\n")
                            .arg(root + "/TIP1/guide.txt", outside.filePath("id_rsa")));
    ASSERT_TRUE(tip->SetTagged(true));
    // Cleared after SetTagged, so that tagging the tip cannot set it again. The fourth line names
    // the same guide.txt as the first and must add nothing to the mail.
    tip->Attachments[3]->Tagged = false;
    TaggedHotTips list;
    ASSERT_TRUE(list.put(tip));
    const TaggedMail mail = collectTaggedMail(list, server.path());
    // The body comes first, named after the tip, then the one file from the tip's folder. The web
    // address goes to the links, and the file from elsewhere is reported as refused instead of
    // being dropped silently.
    ASSERT_EQ(mail.parts.size(), 2);
    EXPECT_EQ(mail.parts.at(0).fileName, "TIP1.rtf");
    EXPECT_EQ(mail.parts.at(0).body, "{\\rtf1 Body\\par}");
    EXPECT_EQ(mail.parts.at(1).fileName, "guide.txt");
    EXPECT_EQ(mail.links, QStringList({"Site: https://x.test/"}));
    ASSERT_EQ(mail.refused.size(), 1);
    EXPECT_TRUE(mail.refused.at(0).contains("id_rsa"));
}

} // namespace
} // namespace kvtest
