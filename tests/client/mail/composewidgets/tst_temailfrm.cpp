// The composer window on the offscreen platform inside the real client: the
// inquiry window's message suspended and shown again as it was left, sent
// with its link stored once; the recipient look-up; the attachment list
// hidden when its last row goes; a send without recipients keeps the window.
#include <composewidgets/clientcomposer.h>
#include <composewidgets/emailviewproxy.h>
#include <windowwidgets/inquiryrecordform.h>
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
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <maindata/globaldata.h>
#include <QTextCursor>
#include <QTextDocument>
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

TEST_P(ComposerWindow, SendMailOpensANewMessageWithTheGeneralTemplate)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto db = server->connect();
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)->execute(QStringLiteral("INSERT INTO EmailTemplates (id, TemplateName, TemplateGroup, TemplateData) VALUES "
                                              "(901, 'General', 'G', '<p>Dear customer, [NOTAKEYWORD]</p>')")));
    ASSERT_TRUE((*db)->execute(QStringLiteral("DELETE FROM GlobalSettings WHERE DataKey = 'GenTDefault'")));
    ASSERT_TRUE((*db)->execute(QStringLiteral("INSERT INTO GlobalSettings (DataKey, Data) VALUES ('GenTDefault', '901')")));
    ASSERT_TRUE((*db)->execute(QStringLiteral("UPDATE USERS SET Default_Template = NULL WHERE OPERID = 'MGRACE'")));
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    QAction *mail = client.program->mainForm()->actions().action(QStringLiteral("act_Mail"));
    ASSERT_TRUE(mail && mail->isEnabled());
    auto shown = whenModal<kv::mail::TEmailFrm>([](kv::mail::TEmailFrm &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Quenlix Kelvaro Email"));
        EXPECT_EQ(w.edtTemplate->text(), QStringLiteral("General"));
        EXPECT_EQ(w.Editor->toPlainText().trimmed(), QStringLiteral("Dear customer,"));
        EXPECT_FALSE(w.chkLinked->isVisible());
        EXPECT_FALSE(w.btnAppendInquiry->isVisible());
        w.reject();
    });
    mail->trigger();
    EXPECT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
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
    w.lvAttachments->selectionModel()->select(w.lvAttachments->model()->index(0, 0), QItemSelectionModel::Select);
    w.removeSelectedAttachments();
    EXPECT_TRUE(w.lvAttachments->isHidden());

    // A link over the selected word, and finding text.
    model.document().setHtml(QStringLiteral("<p>See the manual here</p>"));
    QTextCursor c(&model.document());
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    w.Editor->setTextCursor(c);
    prompter.answerText(QStringLiteral("https://example.test/manual"));
    w.insertHyperlink();
    EXPECT_TRUE(model.bodyHtml().contains(QStringLiteral("<a href=\"https://example.test/manual\"")));
    EXPECT_EQ(model.bodyText(), QStringLiteral("See the manual here"));
    prompter.answerText(QStringLiteral("manual"));
    w.find();
    EXPECT_EQ(w.Editor->textCursor().selectedText(), QStringLiteral("manual"));
    prompter.answerText(QStringLiteral("absent"));
    w.find();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("\"absent\" was not found."));

    // Printing puts the header lines above the body.
    {
        model.document().setHtml(QStringLiteral("<p>Body text to print</p>"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temp.filePath(QStringLiteral("printed.pdf")));
        w.printBody(printer);
        QFile pdf(temp.filePath(QStringLiteral("printed.pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    }
    w.edtTo->clear();
    w.show();
    w.btnSendClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("There must be at least one name in the To, CC, or BCC box."));
}

INSTANTIATE_TEST_SUITE_P(Engines, ComposerWindow, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

class ViewProxy : public ::testing::TestWithParam<Engine> {};

TEST_P(ViewProxy, SeveralMessagesFromTwoDomainsAreLinkedOnlyWhenTheUserAgrees)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto db = server->connect();
    ASSERT_TRUE(db.ok());
    const QString in = server->serverFolder() + QStringLiteral("/PostOfficeBoxes/In/");
    ASSERT_TRUE(QDir().mkpath(in));
    const char *senders[] = {"ann@one.example", "bob@one.example", "cy@two.example"};
    for (int i = 0; i < 3; ++i) {
        QFile f(in + QStringLiteral("link-%1.kve").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("From: " + QByteArray(senders[i]) + "\r\nSubject: x\r\n\r\nbody\r\n");
        ASSERT_TRUE((*db)->execute(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG, USERLOCKED, SUBJECT, EMAILFROM, ATTACHMENTS) "
                                                  "VALUES (:id, :f, 1, 0, :s, :from, :a)"),
                                   {{QStringLiteral(":id"), 7001 + i},
                                    {QStringLiteral(":f"), QStringLiteral("link-%1.kve").arg(i)},
                                    {QStringLiteral(":s"), QStringLiteral("Printer %1").arg(i)},
                                    {QStringLiteral(":from"), QLatin1String(senders[i])},
                                    {QStringLiteral(":a"), i == 2}}));
    }
    LoggedInClient client(*server, QStringLiteral("ADMIN"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    auto *composer = dynamic_cast<kv::mail::ClientMessageComposer *>(client.program->messageComposer());
    ASSERT_NE(composer, nullptr);
    auto number = (*db)->query(QStringLiteral("SELECT INQNO, INQUIRY_ID FROM INQUIRY WHERE FINISHED = :f ORDER BY INQUIRY_ID"),
                               {{QStringLiteral(":f"), false}});
    ASSERT_TRUE(number.ok() && !(*number)->isEmpty());
    const QString inqNo = (*number)->value(0).toString();
    const int inquiryId = (*number)->value(1).toInt();
    kv::mail::ViewProxyServices services = kv::mail::viewProxyServices(composer->clientServices(), composer);
    services.askInquiryNumber = [&inqNo](const QString &caption, const QString &, const QString &) -> std::optional<QString> {
        EXPECT_EQ(caption, QStringLiteral("Link To Inquiry"));
        return inqNo;
    };
    auto count = [&](const QString &sql) {
        auto rs = (*db)->query(sql, {{QStringLiteral(":id"), inquiryId}});
        return rs.ok() ? (*rs)->value(0).toInt() : -1;
    };
    const int linksBefore = count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"));
    {
        kv::mail::TEmailViewProxy proxy(services, nullptr);
        client.prompter.answer(kv::prompt::Answer::No);
        proxy.LinkMessagesToInquiry(QStringLiteral("7001,7002,7003"));
    }
    EXPECT_TRUE(client.prompter.texts().last().startsWith(QStringLiteral("At least one email message originates from a diffent email domain")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID >= 7001")), 3);
    EXPECT_EQ(QDir(in).entryList(QDir::Files).size(), 3);

    auto opened = whenModal<kv::inquiry::TfrmInqRec>([](kv::inquiry::TfrmInqRec &w) {
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    {
        kv::mail::TEmailViewProxy proxy(services, nullptr);
        client.prompter.answer(kv::prompt::Answer::Yes);
        proxy.LinkMessagesToInquiry(QStringLiteral("7001,7002,7003"));
    }
    ASSERT_TRUE(*opened) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID >= 7001")), 0);
    EXPECT_TRUE(QDir(in).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(server->serverFolder() + QStringLiteral("/Links")).entryList({QStringLiteral("link-*")}, QDir::Files).size(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id")), linksBefore + 3);

    // An inquiry form sent by e-mail hands its values to the new-inquiry window while it is shown.
    const QString form = in + QStringLiteral("iform.kve");
    {
        QFile f(form);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("From: web@one.example\r\nSubject: IFORM support request\r\n\r\nCONNAME = Ann Baker\r\nCONPHONE = 555-0101\r\n");
    }
    kv::maindata::TMainData *md = client.program->mainData();
    QString nameWhileShown;
    services.shown = [&](kv::mail::TEmailViewProxy &p) {
        nameWhileShown = md->GetIFormValue(QStringLiteral("CONNAME"));
        QTimer::singleShot(0, &p.viewer(), [&p] { p.viewer().reject(); });
    };
    {
        kv::mail::TEmailViewProxy proxy(services, nullptr);
        EXPECT_FALSE(proxy.ViewMessage(form));
    }
    EXPECT_EQ(nameWhileShown.trimmed(), QStringLiteral("Ann Baker"));
    EXPECT_FALSE(md->HasIFormData());
    client.program->mainForm()->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Engines, ViewProxy, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
