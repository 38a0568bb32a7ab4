// The composer window on the offscreen platform inside the real client: the
// inquiry window's message suspended and shown again as it was left, sent
// with its link stored once; the recipient look-up; the attachment list
// hidden when its last row goes; a send without recipients keeps the window.
#include <composewidgets/clientcomposer.h>
#include <composewidgets/temailfrm.h>

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <mainform/mainform.h>
#include <testsupport.h>

#include <db/connection.h>
#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

class ComposerWindow : public ::testing::TestWithParam<Engine> {};

TEST_P(ComposerWindow, TheInquiryWindowsMessageIsSuspendedResumedAndSentWithOneLink)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto db = server->connect();
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)->execute(QStringLiteral("UPDATE GlobalSettings SET Data = Data || :line WHERE DataKey = 'POSTOFFICE'"),
                               {{QStringLiteral(":line"), QStringLiteral("\r\nManagedEmailAddress=support@helpdesk.example\r\n")}}));
    const QString out = server->serverFolder() + QStringLiteral("/PostOfficeBoxes/Out/");
    ASSERT_TRUE(QDir().mkpath(out));
    LoggedInClient client(*server, QStringLiteral("ADMIN"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    auto *composer = dynamic_cast<kv::mail::ClientMessageComposer *>(client.program->messageComposer());
    ASSERT_NE(composer, nullptr);
    auto rows = kv::data::GetObjectType(QStringLiteral("INQUIRY"))
                    ->Select(QStringLiteral("CONEMAIL LIKE '%@%'"), QStringLiteral("INQUIRY_ID"), 1, false, QStringLiteral("*"));
    ASSERT_FALSE(rows.empty());
    auto inquiry = kv::data::As<kv::data::IINQUIRY>(rows.front());
    const int inquiryId = inquiry->INQUIRY_ID().AsInteger();
    auto links = [&] {
        auto rs = (*db)->query(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}});
        return rs.ok() ? (*rs)->value(0).toInt() : -1;
    };
    const int linksBefore = links();

    kv::mail::ComposeRequest request;
    request.to = inquiry->CONEMAIL().AsString();
    request.subject = QStringLiteral("About your inquiry");
    request.inquiry = inquiry;
    request.linked = true;
    auto suspended = whenModal<kv::mail::TEmailFrm>([](kv::mail::TEmailFrm &w) {
        EXPECT_TRUE(w.btnSuspend->isVisible());
        EXPECT_TRUE(w.chkLinked->isVisible());
        EXPECT_TRUE(w.chkLinked->isChecked());
        w.Editor->setPlainText(QStringLiteral("Half written"));
        w.edtCC->setText(QStringLiteral("boss@customer.example"));
        w.btnSuspend->click();
    });
    EXPECT_EQ(composer->ComposeForInquiry(request, false), kv::mail::ComposeResult::Suspended);
    ASSERT_TRUE(*suspended);
    EXPECT_TRUE(composer->hasSuspended());

    auto resumed = whenModal<kv::mail::TEmailFrm>([](kv::mail::TEmailFrm &w) {
        EXPECT_EQ(w.Editor->toPlainText(), QStringLiteral("Half written"));
        EXPECT_EQ(w.edtCC->text(), QStringLiteral("boss@customer.example"));
        w.btnSend->click();
        if (w.isVisible())
            w.reject();
    });
    EXPECT_EQ(composer->ComposeForInquiry(request, true), kv::mail::ComposeResult::Sent) << client.prompter.texts().join(u'|').toStdString();
    ASSERT_TRUE(*resumed);
    EXPECT_FALSE(composer->hasSuspended());
    EXPECT_EQ(links(), linksBefore + 1);
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.kve")}, QDir::Files).size(), 1);
    client.program->mainForm()->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

TEST_P(ComposerWindow, LookUpAttachmentsAndTheRecipientCheck)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto db = server->connect();
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)->execute(QStringLiteral("UPDATE USERS SET OPEMAIL = 'tb@helpdesk.example' WHERE OPERID = 'TBAKER'")));
    ASSERT_TRUE((*db)->execute(QStringLiteral("UPDATE USERS SET OPEMAIL = '' WHERE OPERID = 'LCHEN'")));
    kv::prompt::ScriptedPrompter prompter;
    kv::mail::ComposerServices s;
    s.connection = *db;
    s.prompter = &prompter;
    QTemporaryDir temp;
    s.tempFolder = temp.path();
    kv::mail::EmailComposer model(s);
    kv::mail::ComposerWindowHooks hooks;
    QStringList picks{QStringLiteral("TBAKER"), QStringLiteral("LCHEN")};
    hooks.pickUser = [&picks](QWidget *) -> std::optional<QString> { return picks.takeFirst(); };
    const QString file = temp.filePath(QStringLiteral("a.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    hooks.pickFiles = [&file](QWidget *) { return QStringList{file}; };
    kv::mail::TEmailFrm w(model, hooks);
    w.prepare();
    w.edtTo->setText(QStringLiteral("ann@customer.example"));
    w.btnLookupTo->click();
    EXPECT_EQ(w.edtTo->text(), QStringLiteral("ann@customer.example;tb@helpdesk.example"));
    w.btnLookupCC->click();
    EXPECT_EQ(w.edtCC->text(), QString());
    EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("No email address defined for ")));

    EXPECT_TRUE(w.lvAttachments->isHidden());
    w.btnAttach->click();
    EXPECT_FALSE(w.lvAttachments->isHidden());
    w.lvAttachments->item(0)->setSelected(true);
    w.removeSelectedAttachments();
    EXPECT_TRUE(w.lvAttachments->isHidden());

    w.edtTo->clear();
    w.show();
    w.btnSendClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("There must be at least one name in the To, CC, or BCC box."));
}

INSTANTIATE_TEST_SUITE_P(Engines, ComposerWindow, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
