// The publishing run over a real database and real folders: settings, the
// removal question, attachments, tip pages, indexes and search pages, and
// the published site checked in headless Chromium.
#include "publisherfixture.h"

#include <prompter/scriptedprompter.h>
#include <tippublisher/publishrun.h>
#include <tippublisher/publishsettings.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace kv::tippublisher;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Closes a script element and opens another, so it would run if any page wrote it unescaped. It
// serves as a tip's description, which reaches tip pages, indexes and search data alike.
const QString kHostile = QStringLiteral("</script><script>alert(1)");

// A file that cannot be opened reads as empty text, so a check that a page contains something also
// fails when the page is missing.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each test starts with tagged tips, attachments on disk and settings that point into the
// temporary folder; it changes settings where needed and calls publish.
class PublishRunTest : public PublisherTest {
protected:
    void SetUp() override
    {
        PublisherTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        docs = dir.filePath("docs");
        QDir().mkpath(docs + "/a");
        QDir().mkpath(docs + "/b");
        // Two files share the name guide.pdf in different folders, and each file holds its own
        // path as content, so a published copy tells which source it came from.
        for (const QString &p : {docs + "/a/guide.pdf", docs + "/b/guide.pdf", docs + "/manual.txt"}) {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(p.toUtf8());
        }
        addTip(1, "TIP0000001", "Paper jams in the tray", "Open the tray and remove the paper.", {"PRINTER", "PAPER"},
               "Guide|" + docs + "/a/guide.pdf\r\nOther guide|" + docs + "/b/guide.pdf\r\nVendor|https://example.test/vendor");
        addTip(2, "TIP0000002", kHostile, "Toner runs low <b>quickly</b>.", {"TONER"}, "Manual|" + docs + "/manual.txt");
        addTip(3, "TIP0000003", "Network setup", "Set the gateway.", {"NETWORK", "PRINTER"});
        // TIP0000404 is tagged but has no row in HOTTIPS, like a tip deleted after it was tagged.
        // Its attachment points to a file that does exist.
        writeTags({"TIP0000001", "TIP0000002", "TIP0000003", "TIP0000404"},
                  {"TIP0000001|Guide|" + docs + "/a/guide.pdf", "TIP0000001|Other guide|" + docs + "/b/guide.pdf",
                   "TIP0000001|Vendor|https://example.test/vendor", "TIP0000002|Manual|" + docs + "/manual.txt",
                   "TIP0000404|Gone|" + docs + "/manual.txt"});
        settings = PublishSettings::read(program, server);
        // Pages and attachments go into sibling folders, which is why the links in the pages read
        // ../Attachments/.
        settings.htmlFolder = dir.filePath("site/WebPages");
        settings.attachFolder = dir.filePath("site/Attachments");
        // The setting is text, as typed by the user, and is turned into a number during the run.
        // Two a page makes three tips spill onto a second page.
        settings.tipsPerPage = "2";
    }

    // Every call builds a new PublishRun over the same settings and prompter, so a second call
    // behaves like a later run, while the prompter goes on collecting its questions.
    kv::Result<PublishSummary> publish()
    {
        PublishRun run(db, program, server, prompter);
        return run.run(settings);
    }

    QString page(const QString &name) { return readFile(QDir(settings.htmlFolder).filePath(name)); }

    QString docs;
    PublishSettings settings;
    kv::prompt::ScriptedPrompter prompter;
};

TEST_P(PublishRunTest, WritesPagesIndexesSearchPagesAndAttachments)
{
    auto summary = publish();
    ASSERT_TRUE(summary.ok()) << summary.error().toStdString();
    // Tips and attachments are counted from the tag files, so the missing TIP0000404 and its
    // attachment are included: 4 and 5. Pages are counted as written, which leaves 3.
    EXPECT_EQ(summary->tipCount, 4);
    EXPECT_EQ(summary->attachmentCount, 5);
    EXPECT_EQ(summary->pagesWritten, 3);
    EXPECT_TRUE(summary->text().startsWith(
        QStringLiteral("There were 4 Hot Tips converted into web pages and saved to  %1.\r\n\r\nThere were 5 attachments")
            .arg(settings.htmlFolder)));

    // Settings written back; no removal question on an empty folder.
    EXPECT_TRUE(prompter.prompts().isEmpty());
    // Reading the settings afresh shows that the run saved them to disk and did not merely use the
    // object passed in.
    const PublishSettings reread = PublishSettings::read(program, server);
    EXPECT_EQ(reread.tipsPerPage, "2");
    EXPECT_EQ(reread.formatString, PublishSettings::defaultFormatString());

    const QString tip1 = page("TIP0000001.htm");
    EXPECT_TRUE(tip1.contains("<span class=\"RVTS1\">TIP0000001</span><br><span class=\"RVTS1\">Paper jams in the tray</span><br><br>"));
    EXPECT_TRUE(tip1.contains("Open the tray and remove the paper."));
    // Both guides have the same file name, so the two links lead to the one copy; the web address
    // is linked as it is and not copied.
    EXPECT_TRUE(tip1.contains("<p><a href=\"../Attachments/guide.pdf\">Guide</a></p>"));
    EXPECT_TRUE(tip1.contains("<p><a href=\"../Attachments/guide.pdf\">Other guide</a></p>"));
    EXPECT_TRUE(tip1.contains("<p><a href=\"https://example.test/vendor\">Vendor</a></p>"));
    // Two attachments of one name: the first copy stays.
    EXPECT_EQ(readFile(dir.filePath("site/Attachments/guide.pdf")), docs + "/a/guide.pdf");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("site/Attachments/manual.txt")));
    // The tip no longer in HOTTIPS has no page.
    EXPECT_FALSE(QFileInfo::exists(QDir(settings.htmlFolder).filePath("TIP0000404.htm")));
    // The fixed files were copied.
    EXPECT_TRUE(QFileInfo::exists(QDir(settings.htmlFolder).filePath("kbstyle.css")));
    EXPECT_TRUE(QFileInfo::exists(server + "Publish/UserData"));

    // The hostile description is text everywhere.
    for (const QString &name : {"TIP0000002.htm", "0indexA1.htm", "0indexB1.htm", "0indexC.htm", "0indexD.htm"})
        EXPECT_FALSE(page(name).contains("<script>alert", Qt::CaseInsensitive)) << name.toStdString();

    // Indexes of two tips a page: three listed tips give two pages each.
    EXPECT_TRUE(page("0indexA1.htm").contains("<a href=\"0indexA2.htm\">[&gt;&gt; Next]</a>"));
    // Three tips at two a page fill pages 1 and 2; a third would mean that the missing tip was
    // listed as well.
    EXPECT_FALSE(QFileInfo::exists(QDir(settings.htmlFolder).filePath("0indexA3.htm")));
    EXPECT_TRUE(page("0indexB1.htm").contains("NETWORK SETUP"));
    const QString keywordPage = page("0indexC.htm");
    EXPECT_TRUE(keywordPage.contains("onload=\"initsearch();\" language=\"jscript\""));
    // The id array holds the tagged tips in order, the missing one included, because the word
    // entries refer to tips by their place in it.
    EXPECT_TRUE(keywordPage.contains("var a0=[\"TIP0000001\",\"TIP0000002\",\"TIP0000003\",\"TIP0000404\"];"));
    // Places 0 and 2 are TIP0000001 and TIP0000003, the two tips with the keyword PRINTER.
    EXPECT_TRUE(keywordPage.contains("[\"PRINTER\",[0,2]]"));
    EXPECT_TRUE(keywordPage.contains("Search KEYWORDS:"));
    // GATEWAY stands in the text of TIP0000003 and in no keyword, so it shows that this page
    // indexes texts while 0indexC indexes keywords.
    EXPECT_TRUE(page("0indexD.htm").contains("[\"GATEWAY\",[2]]"));
    EXPECT_TRUE(page("0indexD.htm").contains("Search TEXT:"));
}

TEST_P(PublishRunTest, TheRemovalQuestionDecidesWhetherOldFilesStay)
{
    // The first run fills the folder without a question; the runs after it find files there and
    // have to ask.
    ASSERT_TRUE(publish().ok());
    QFile stale(QDir(settings.htmlFolder).filePath("old.htm"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Answers are handed to the prompter before the run, because the question comes up inside
    // publish and is answered from there.
    prompter.answer(Answer::No);
    ASSERT_TRUE(publish().ok());
    // The prompter has seen both runs, so a single prompt means that the first run asked nothing.
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_TRUE(prompter.prompts()[0].text.startsWith("Remove all files and sub-directories from the "));
    EXPECT_TRUE(stale.exists());
    prompter.answer(Answer::Yes);
    ASSERT_TRUE(publish().ok());
    EXPECT_FALSE(stale.exists());
    // After the old files are removed the pages must be written again, so the removal has to come
    // before the writing.
    EXPECT_TRUE(QFileInfo::exists(QDir(settings.htmlFolder).filePath("TIP0000001.htm")));

    // The server folder itself is never emptied, whatever the answer.
    settings.htmlFolder = server;
    // Yes is given here too, so the refusal cannot come from the answer.
    prompter.answer(Answer::Yes);
    auto refused = publish();
    ASSERT_FALSE(refused.ok());
    // USERS was made by the base fixture, so finding it still there shows that the refused run
    // removed nothing from the server folder.
    EXPECT_TRUE(QFileInfo::exists(server + "USERS"));
}

TEST_P(PublishRunTest, BadTipsPerPageAndMissingTagFilesStopTheRun)
{
    settings.tipsPerPage = "ten";
    auto bad = publish();
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "'ten' is not a valid integer value");
    // Zero is a valid integer, unlike "ten", but pages of no tips cannot be made, so it is refused
    // as well.
    settings.tipsPerPage = "0";
    EXPECT_FALSE(publish().ok());
    // A valid number is put back first, so that the missing tag file is the one thing left to stop
    // the run.
    settings.tipsPerPage = "15";
    QFile::remove(QDir(program).filePath("HTAttach.txt"));
    auto missing = publish();
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains("HTAttach.txt"));
}

TEST_P(PublishRunTest, ThePublishedSiteWorksInABrowser)
{
    if (!QFileInfo::exists("/usr/bin/chromedriver") || !QFileInfo::exists("/usr/bin/chromium"))
        GTEST_SKIP() << "chromium and chromium-driver are not installed";
    if (isPg())
        GTEST_SKIP() << "the site does not depend on the engine; checked once on SQLite";
    ASSERT_TRUE(publish().ok());
    // Each search entry names a page, the words to type and the tips expected; each text entry
    // names a page and a text that must be visible on it.
    QJsonObject checks;
    // The searches are in lower case while the index is in upper case. "printer paper" finds one
    // tip although two have PRINTER, because a tip must match both words.
    checks["search"] = QJsonArray{QJsonArray{"WebPages/0indexC.htm", "printer", QJsonArray{"TIP0000001", "TIP0000003"}},
                                  QJsonArray{"WebPages/0indexC.htm", "printer paper", QJsonArray{"TIP0000001"}},
                                  QJsonArray{"WebPages/0indexC.htm", "nothing", QJsonArray{}},
                                  QJsonArray{"WebPages/0indexD.htm", "gateway", QJsonArray{"TIP0000003"}},
                                  QJsonArray{"WebPages/0indexD.htm", "quickly", QJsonArray{"TIP0000002"}}};
    // The index pages show descriptions in upper case, so the hostile text is looked for in that
    // form there and as written on the tip page.
    checks["text"] = QJsonArray{QJsonArray{"WebPages/TIP0000002.htm", kHostile},
                                QJsonArray{"WebPages/0indexA1.htm", kHostile.toUpper()},
                                QJsonArray{"WebPages/0indexC.htm", "Search KEYWORDS:"}};
    const QString checksFile = dir.filePath("checks.json");
    QFile f(checksFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(checks).toJson());
    // Closing writes out the buffered data before the Python process opens the file.
    f.close();
    QProcess check;
    // Error output is merged in, so a failure message below shows the script's errors together
    // with its report.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start("/usr/bin/python3", {QStringLiteral(KV_KBSITE_CHECK), dir.filePath("site"), "WebPages/0indexA1.htm", checksFile});
    // Starting a browser and visiting the pages takes time, so the limit is four minutes; a script
    // that hangs fails the test instead of blocking it.
    ASSERT_TRUE(check.waitForFinished(240000));
    const QString output = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
    // Three tip pages, two pages of each index and the two search pages.
    const qsizetype at = output.indexOf("pages visited: ");
    ASSERT_GE(at, 0) << output.toStdString();
    // 15 is the length of "pages visited: ", so the number is read from just behind it up to the
    // end of that line.
    EXPECT_EQ(output.mid(at + 15).section('\n', 0, 0).trimmed().toInt(), 9) << output.toStdString();
}

// Runs the tests above once for each engine; the browser test then skips itself on PostgreSQL.
KV_DB_INSTANTIATE(PublishRunTest);

} // namespace
} // namespace kvtest
