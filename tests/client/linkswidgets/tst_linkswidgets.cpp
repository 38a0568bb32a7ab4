// The links windows offscreen: files and a message dropped onto the inquiry's
// Links tab as a file manager and a mail program hand them over (real drag
// data delivered as drag-enter, drag-move and drop events), each stored in
// the Links folder and linked after Link Properties; and Link Properties
// drawing a missing file in red and keeping the dialog open for an empty
// file name; and a stored e-mail link launched from the tab opening the
// client's message window.

#include <rmafixture.h>

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <linkswidgets/linkpropform.h>
#include <linkswidgets/linksclient.h>
#include <linkswidgets/linksforms.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <launcher/recordinglauncher.h>
#include <mailview/frmemailview.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kv::links;

namespace kvtest {
namespace {

// Runs a nested event loop for the given time, so queued calls and timers are delivered while the
// test waits. A plain sleep would block the thread and work that the tab puts off would not start.
void idle(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Each test runs on the engine given as parameter. The services hold raw pointers into demo and to
// launcher, so those two are declared first: members are destroyed in reverse order and the
// services go before what they point to.
class LinksWidgets : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is built, so this precedes
        // everything else.
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        ASSERT_TRUE(demo->ready());
        // The three link rights are written to the table before the user row is read below, so the
        // object that becomes the current user already carries them. One bound value serves all
        // three columns.
        ASSERT_TRUE(demo->db->execute(QStringLiteral("UPDATE USERS SET SEC_ADD_LINK = :t, SEC_EDIT_LINK = :t, SEC_DEL_LINK = :t "
                                                     "WHERE OPERID = 'ADMIN'"),
                                      {{QStringLiteral(":t"), true}})
                        .ok());
        auto users = kv::data::SelectObjects(QStringLiteral("Users"), QStringLiteral("OPERID = 'ADMIN'"), QString(), 0);
        // front() needs at least one row, so the demo data must hold an ADMIN user.
        demo->mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
        services.mainData = demo->mainData.get();
        services.prompter = &demo->prompter;
        services.rules = demo->rules.get();
        services.launcher = &launcher;
        services.formatSettings = kv::FormatSettings::us();
        // The real modal dialog is shown here, so a test that adds links has to have an answer
        // waiting or the call does not return.
        services.propDialog = [](LinkPropModel &model) { return TLinkPropFrm::Show(model, QApplication::activeWindow()); };
        // The folders are worked out from the services, so this comes after the fields above are
        // filled. The Links folder is then created because a test below writes a file straight
        // into it.
        folders = linkFolders(services);
        QDir().mkpath(folders.links);
    }
    std::unique_ptr<RmaDemo> demo;
    kv::launch::RecordingLauncher launcher;
    LinkServices services;
    LinkFolders folders;
};

TEST_P(LinksWidgets, FilesAndAMessageDroppedOnTheTabBecomeLinksAfterTheirProperties)
{
    QTemporaryDir source;
    QList<QUrl> urls;
    // Each file closes when f leaves scope at the end of the turn, so both are complete on disk
    // before their addresses are dropped.
    for (const char *name : {"invoice.pdf", "screenshot.png"}) {
        QFile f(source.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
        urls << QUrl::fromLocalFile(f.fileName());
    }
    // The tab works on this same shared list, which is how the test can count the new links
    // through its own pointer afterwards.
    auto list = std::make_shared<kv::data::IInterfaceList>();
    TInqTab_Links tab(services);
    tab.SetInquiry(demo->inquiry);
    tab.SetDeletedLinks(std::make_shared<kv::data::IInterfaceList>());
    tab.SetLinks(list);
    tab.resize(600, 300);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));

    // One drag carries both formats, two file addresses and a message, so a single drop has to
    // yield three items. The events only borrow the data, which is why the test deletes it itself
    // at the end, once the postponed work is done.
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    mime->setData(QStringLiteral("message/rfc822"), "From: a@b.example\r\nSubject: Printer\r\n\r\nIt jams.\r\n");
    // In a Qt item view the drag events arrive at the viewport, not at the view itself, so they
    // are sent there.
    QWidget *target = tab.list()->viewport();
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    EXPECT_TRUE(move.isAccepted());

    // One dialog per item, in order, the file fixed; the second is cancelled.
    QStringList files;
    std::function<void()> answerNext;
    // Handles one dialog and arms itself for the next. File 1 (the message) is accepted, file 2 is
    // cancelled, file 3 is accepted and arms nothing more.
    answerNext = [&] {
        whenModal<TLinkPropFrm>([&](TLinkPropFrm &dialog) {
            files << QFileInfo(dialog.fileEdit()->text()).fileName();
            EXPECT_FALSE(dialog.fileEdit()->isEnabled());
            EXPECT_FALSE(dialog.browseButton()->isEnabled());
            // Arming has to come before the click: the click closes this dialog, and the next one
            // may open before control returns here.
            if (files.size() < 3)
                answerNext();
            if (files.size() == 2)
                QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            else
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        });
    };
    answerNext();
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(files.isEmpty()); // stored after the drop has returned
    // Waits at most 40 times 50 ms, two seconds in all, and stops as soon as the third dialog has
    // been seen.
    for (int i = 0; i < 40 && files.size() < 3; ++i)
        idle(50);
    // The third name is recorded before its dialog is accepted, so anything queued after that gets
    // one more turn.
    idle();
    // The message comes first although the file addresses were put into the drag before it; the
    // files keep their own order.
    EXPECT_EQ(files, QStringList({QStringLiteral("Message.eml"), QStringLiteral("invoice.pdf"), QStringLiteral("screenshot.png")}));
    // Three items but two links: cancelling the properties of invoice.pdf drops its link, while
    // the copy already stored in the Links folder stays, as the loop below shows.
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(tab.list()->model()->rowCount(), 2);
    for (const char *name : {"Message.eml", "invoice.pdf", "screenshot.png"})
        EXPECT_TRUE(QFile::exists(folders.links + QLatin1String(name))) << name;
    delete mime;
}

// The drag offers neither file addresses nor a message, so the tab must refuse it at the enter
// event, before any drop could follow.
TEST_P(LinksWidgets, APlainTextDragIsRefused)
{
    TInqTab_Links tab(services);
    tab.SetInquiry(demo->inquiry);
    tab.SetLinks(std::make_shared<kv::data::IInterfaceList>());
    tab.show();
    QMimeData mime;
    mime.setText(QStringLiteral("just words"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab.list()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_P(LinksWidgets, PropertiesDrawAMissingFileInRedAndRefuseAnEmptyName)
{
    // Only this name exists in the Links folder. Typing it without a path later must find it
    // there.
    QFile present(folders.links + QStringLiteral("here.txt"));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.close();
    auto link = demo->rules->NewLink(demo->inquiry->INQUIRY_ID().AsInteger(), QString());
    LinkPropModel model(services);
    model.SetInquiryLink(link);
    TLinkPropFrm dialog(model);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Link Properties"));
    QTest::keyClicks(dialog.fileEdit(), QStringLiteral("nothere.txt"));
    EXPECT_TRUE(dialog.fileShownMissing());
    // keyClicks types at the cursor and replaces nothing, so without clearing, the field would
    // read "nothere.txthere.txt".
    dialog.fileEdit()->clear();
    QTest::keyClicks(dialog.fileEdit(), QStringLiteral("here.txt"));
    EXPECT_FALSE(dialog.fileShownMissing());
    dialog.fileEdit()->clear();
    // An empty name is refused with a message and the dialog stays open, so the same dialog can be
    // corrected and accepted below.
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(demo->prompter.texts().contains(QStringLiteral("A link requires a filename")));
    QTest::keyClicks(dialog.fileEdit(), QStringLiteral("here.txt"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The link keeps the name as typed, without the Links folder in front.
    EXPECT_EQ(link->LINKFILENAME().AsString(), QStringLiteral("here.txt"));
}

TEST_P(LinksWidgets, AStoredEMailLinkOpensInTheClientsMessageWindow)
{
    const QString inbox = linkFolders(services).inbox;
    QDir().mkpath(inbox);
    QFile message(inbox + QStringLiteral("20261214-0931.KVE"));
    ASSERT_TRUE(message.open(QIODevice::WriteOnly));
    message.write("From: ann@contoso.example\r\nTo: help@desk.example\r\nSubject: Paper feed jams\r\n\r\nAfter 20 sheets.\r\n");
    message.close();
    // The insert hands back the new key, which the link below needs to point at this type; hence
    // the check before it is dereferenced.
    auto type = demo->db->insert(QStringLiteral("LINKLAUNCH"), QStringLiteral("LINKLAUNCH_ID"),
                                 {{QStringLiteral("DESCRIPTION"), QStringLiteral("Received e-mail")}, {QStringLiteral("LINKTYPE"), 2}});
    ASSERT_TRUE(type.ok());
    auto link = demo->rules->NewLink(demo->inquiry->INQUIRY_ID().AsInteger(), QString());
    link->LINKLAUNCH_ID().SetAsInteger(*type);
    // The link holds a full Windows path while the file was written to the inbox folder found
    // above. Only the last part is the same, and the launch has to lead from one to the other.
    link->LINKFILENAME().SetAsString(QStringLiteral("C:\\Kelvaro\\PostOfficeBoxes\\In\\20261214-0931.KVE"));
    auto list = std::make_shared<kv::data::IInterfaceList>(kv::data::IInterfaceList{link});

    QWidget owner;
    // Uses the client's own services instead of the fixture's, since the viewer opened for a mail
    // link comes with them. The owner widget is declared earlier and so outlives the tab.
    LinkServices client = clientServices(*demo->mainData, demo->prompter, *demo->rules, launcher, kv::fs::StoredPathMapper(), &owner);
    TInqTab_Links tab(client);
    tab.SetInquiry(demo->inquiry);
    tab.SetLinks(list);
    tab.show();
    ASSERT_EQ(tab.list()->model()->rowCount(), 1);
    QString subject;
    // Armed before the click because the viewer is modal: the click returns only after reject()
    // has closed it. The subject is copied out while the viewer still exists.
    auto shown = whenModal<kv::mailview::TfrmEmailView>([&](kv::mailview::TfrmEmailView &viewer) {
        subject = viewer.viewer().subject();
        viewer.reject();
    });
    // No row is selected by the test, so the button has to act on the only link in the list.
    QTest::mouseClick(tab.launchButton(), Qt::LeftButton);
    EXPECT_TRUE(*shown) << demo->prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(subject, QStringLiteral("Paper feed jams"));
}

// Runs the four tests above once per engine, eight runs in all.
INSTANTIATE_TEST_SUITE_P(Engines, LinksWidgets, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
