// The message window on the offscreen platform.
#include <mailview/frmemailview.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kv::mailview;

namespace {
QString fixture(const char *name) { return QStringLiteral(KV_MAILVIEW_DATA "/") + QString::fromLatin1(name); }
// Makes the QApplication on the first call and hands back the same one later; widgets cannot be
// built without it, so the tests call this first. argc and argv are static because Qt refers to
// them for as long as the application lives, and it is not deleted here.
QApplication &app()
{
    static int argc = 1;
    static char name[] = "tst_frmemailview";
    static char *argv[] = {name, nullptr};
    static QApplication *a = qApp ? nullptr : new QApplication(argc, argv);
    return *qobject_cast<QApplication *>(QCoreApplication::instance());
}
} // namespace

TEST(FrmEmailView, ShowsTheRightPageAndAttachments)
{
    app();
    kv::launch::RecordingLauncher launcher;
    kv::prompt::ScriptedPrompter prompter;
    TfrmEmailView view(launcher, prompter);
    ASSERT_TRUE(view.loadMessageFile(fixture("alternative.kve")));
    EXPECT_EQ(view.currentPage(), QStringLiteral("Html"));
    EXPECT_TRUE(view.htmlView()->toPlainText().contains(QStringLiteral("html version")));

    // The same window takes a second message, so the page has to switch from Html to Text and the
    // attachment list has to be refilled.
    ASSERT_TRUE(view.loadMessageFile(fixture("notext.kve")));
    EXPECT_EQ(view.currentPage(), QStringLiteral("Text"));
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("(message text is empty)"));
    const QAbstractItemModel *attachments = view.attachmentList()->model();
    ASSERT_EQ(attachments->rowCount(), 1);
    EXPECT_EQ(attachments->index(0, 0).data().toString(), QStringLiteral("report.pdf"));
    // The text of the size column is compared with the raw number under the Size role of column 0,
    // so the test needs no fixed file size and still demands plain digits without separators.
    EXPECT_EQ(attachments->index(0, 1).data().toString(), QString::number(attachments->index(0, 0).data(int(kv::mailview::AttachmentRole::Size)).toLongLong()));
    EXPECT_EQ(attachments->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Type"));
}

TEST(FrmEmailView, LongToListGetsItsButton)
{
    app();
    QTemporaryDir dir;
    QStringList to;
    // Forty addresses of 24 or 25 characters with ", " between them make a list of 1068
    // characters, far too wide for one row of the window.
    for (int i = 0; i < 40; ++i)
        to << QStringLiteral("person%1@customer.example").arg(i);
    QFile f(dir.filePath(QStringLiteral("long.kve")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("From: a@x.org\r\nTo: " + to.join(QStringLiteral(", ")).toUtf8() + "\r\nSubject: many\r\n\r\nbody\r\n");
    f.close();
    kv::launch::RecordingLauncher launcher;
    kv::prompt::ScriptedPrompter prompter;
    TfrmEmailView view(launcher, prompter);
    // isVisible() is true only when the parents are shown as well. Without this call the check on
    // the To button would fail, and the one on the Bcc button would pass without proving anything.
    view.show();
    ASSERT_TRUE(view.loadMessageFile(f.fileName()));
    EXPECT_TRUE(view.toButton()->isVisible());
    EXPECT_FALSE(view.bccButton()->isVisible());
    view.toButton()->click();
    ASSERT_EQ(prompter.prompts().size(), 1);
    // The prompt shows one address per line, not the comma list of the header.
    EXPECT_EQ(prompter.prompts()[0].text, to.join(QLatin1Char('\n')));
}

TEST(FrmEmailView, RemotePicturesWaitForTheUser)
{
    app();
    kv::launch::RecordingLauncher launcher;
    kv::prompt::ScriptedPrompter prompter;
    TfrmEmailView view(launcher, prompter);
    int fetched = 0;
    // Setting the fetcher alone must not permit fetching; the count stays 0 until the button is
    // clicked.
    view.setRemoteFetcher([&](const QUrl &) { ++fetched; return QByteArray(); });
    view.show();
    ASSERT_TRUE(view.loadMessageFile(fixture("inlineimages.kve")));
    // Pending layout and paint work runs here, so a picture request put off until then would be
    // counted before the check for 0.
    QApplication::processEvents();
    EXPECT_EQ(fetched, 0);
    EXPECT_TRUE(view.remoteImagesButton()->isVisible());
    view.remoteImagesButton()->click();
    QApplication::processEvents();
    // At least one, not exactly one, because the text view may ask for the same picture again, all
    // the more as this fetcher returns no data.
    EXPECT_GE(fetched, 1);
}

TEST(FrmEmailView, SaveAllThroughTheChosenFolderAndUnreadableFileIsReported)
{
    app();
    kv::launch::RecordingLauncher launcher;
    kv::prompt::ScriptedPrompter prompter;
    TfrmEmailView view(launcher, prompter);
    QTemporaryDir dir;
    // The chooser answers in place of the user, so the save runs without waiting for a choice.
    view.setFolderChooser([&](QWidget *) { return dir.path(); });
    ASSERT_TRUE(view.loadMessageFile(fixture("hostilenames.kve")));
    view.saveAll();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    EXPECT_TRUE(prompter.prompts().isEmpty());

    EXPECT_FALSE(view.loadMessageFile(QStringLiteral("/nonexistent/gone.kve")));
    // The list was empty after the save, so this one prompt comes from the failed load.
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts()[0].kind, kv::prompt::Kind::Error);
}
