// Gallery pictures of the e-mail composer (a reply about an inquiry with its
// signature and an attachment, and the notification form), the template
// picker, the header editor of a failed message and the message viewer with
// the proxy's buttons.

#include "gallery.h"

#include <clientprogramfixture.h>

#include <composewidgets/emailviewproxy.h>
#include <composewidgets/temailfrm.h>
#include <queuewidgets/emailheadereditor.h>
#include <templateswidgets/editordialogs.h>

#include <db/connection.h>
#include <framework/framework.h>
#include <launcher/recordinglauncher.h>
#include <mailview/frmemailview.h>
#include <prompter/scriptedprompter.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Each test gets its own demo server with a connection and the record types registered over it,
// then builds its mail windows directly and saves them. SetUp also stores the templates and the
// signature, and services() bundles what a composer needs from the fixture: connection, prompter,
// user and temporary folder. The type registry is reached through free functions and so outlives a
// single test, which is why it is cleared before registration and again at the end. Models are
// filled before their windows are built or prepared.
class ComposerGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        server = DemoServer::create(Engine::SQLite);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use db without checking it again.
        ASSERT_NE(server, nullptr);
        auto c = server->connect();
        ASSERT_TRUE(c.ok());
        db = *c;
        // Clearing first keeps types registered by an earlier test from staying bound to that
        // test's connection.
        kv::data::ClearRegistries();
        kv::data::RegisterKelvaroTypes(db);
        // The ids are written out because the composer test names template 801 itself. Two
        // templates in Replies and one in General give the picker more than one group to show.
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO EmailTemplates (id, TemplateName, TemplateGroup, TemplateData) VALUES "
                                               "(801, 'Acknowledge', 'Replies', '<p>Thank you, we are on inquiry [INQUIRYNUMBER].</p>'), "
                                               "(802, 'Solved', 'Replies', '<p>Solved.</p>'), "
                                               "(803, 'Newsletter', 'General', '<p>News</p>')")));
        // Signature 801 does not clash with template 801, since the two are in different tables.
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO EmailSignatures (id, TemplateName, TemplateGroup, TemplateData) VALUES "
                                               "(801, 'Support team', 'Team', '<p>-- <br>The support team</p>')")));
    }
    // Runs before the fixture's members are destroyed, so the registry is emptied while the
    // connection still exists.
    void TearDown() override { kv::data::ClearRegistries(); }

    // Builds a fresh value on each call, so two composers in one test share the connection and the
    // prompter but not the structure itself. The prompter is passed as a pointer into the fixture,
    // which outlives the composers local to a test.
    kv::mail::ComposerServices services()
    {
        kv::mail::ComposerServices s;
        s.connection = db;
        s.prompter = &prompter;
        s.user.usersId = 1;
        s.user.operId = QStringLiteral("MGRACE");
        s.user.mayAddLink = true;
        s.tempFolder = dir.path();
        return s;
    }

    // Members are destroyed in reverse order, so the fixture gives up its hold on the connection
    // before the server goes.
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> db;
    kv::prompt::ScriptedPrompter prompter;
    // The folder is removed with its contents when the fixture ends, so paths taken from it are
    // good only during the test.
    QTemporaryDir dir;
};

TEST_F(ComposerGallery, TEmailFrm)
{
    // Asks for one row in INQUIRY_ID order, so that repeated runs picture the same inquiry. The
    // filter on @ makes sure that the To field gets something like an address.
    auto rows = kv::data::GetObjectType(QStringLiteral("INQUIRY"))->Select(QStringLiteral("CONEMAIL LIKE '%@%'"), QStringLiteral("INQUIRY_ID"), 1, false, QStringLiteral("*"));
    ASSERT_FALSE(rows.empty());
    auto inquiry = kv::data::As<kv::data::IINQUIRY>(rows.front());
    kv::mail::EmailComposer model(services());
    model.SetInquiry(inquiry);
    model.to = inquiry->CONEMAIL().AsString();
    model.subject = QStringLiteral("Kelvaro Inquiry Ticket # ") + inquiry->INQNO().AsString();
    // The same text as the stored template 801, with its bracketed field still in place when it is
    // handed to the model.
    model.setStartTemplate({801, QStringLiteral("Acknowledge"), QStringLiteral("<p>Thank you, we are on inquiry [INQUIRYNUMBER].</p>")});
    QFile file(dir.filePath(QStringLiteral("error-log.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("log");
    // Closing writes the buffered bytes to disk before the composer is given the file name.
    file.close();
    model.AddAttachmentItem({}, file.fileName());
    model.linkedChecked = true;
    kv::mail::TEmailFrm window(model, {});
    window.btnSuspend->show();
    window.prepare();
    // The signature is picked on the model and not through the window, so the caption has to be
    // copied into the window's field by hand.
    model.pickSignature({801, QStringLiteral("Support team"), QStringLiteral("<p>-- <br>The support team</p>")});
    window.edtSignature->setText(model.signatureCaption());
    save(window, QStringLiteral("TEmailFrm"), QSize(860, 640));

    // A separate composer without an inquiry. Its one recipient is a new INQUIRY_BUGS record that
    // the test does not store, and the notification data is complete before the window is built.
    kv::mail::EmailComposer notify(services());
    auto record = kv::data::NewObject(QStringLiteral("INQUIRY_BUGS"));
    notify.SetNotifyRecipients({record});
    notify.notifySubject = QStringLiteral("Known issue: the scanner driver");
    notify.setKnownIssueInfo(QStringLiteral("<b>Known issue</b>"));
    kv::mail::TEmailFrm notifyWindow(notify, {});
    notifyWindow.prepare();
    save(notifyWindow, QStringLiteral("TEmailFrm.Notification"), QSize(860, 560));
}

TEST_F(ComposerGallery, TfrmTreeEmailTemplateSignature)
{
    auto groups = kv::mail::readPickerTree(*db, kv::mail::PickerKind::Templates);
    ASSERT_TRUE(groups);
    kv::mail::TfrmTreeEmailTemplateSignature picker(*groups, kv::mail::PickerKind::Templates, prompter);
    // The inner index is the first group and the outer one its first child, so an entry is
    // selected and not just a group.
    picker.tree->setCurrentIndex(picker.tree->model()->index(0, 0, picker.tree->model()->index(0, 0)));
    save(picker, QStringLiteral("TfrmTreeEmailTemplateSignature"), QSize(360, 420));
}

TEST_F(ComposerGallery, TfrmInsertImage)
{
    // The callback reports success for whatever link it gets and does nothing with it, as only the
    // look of the dialog matters here.
    kv::mail::TfrmInsertImage dialog(prompter, [](const kv::mail::ImageLink &) -> kv::Result<void> { return {}; });
    dialog.edtURL->setText(QStringLiteral("HTTP://www.helpdesk.example/images/logo.png"));
    dialog.edtBorderWidth->setValue(1);
    dialog.edtAltText->setText(QStringLiteral("Help desk logo"));
    save(dialog, QStringLiteral("TfrmInsertImage"), QSize(420, 150));

    kv::authoring::TBorderDialog borders;
    borders.setChoice(kv::authoring::BorderChoice::InnerAndOuter);
    save(borders, QStringLiteral("TBorderDialog"), QSize(320, 300));
}

TEST_F(ComposerGallery, TEmailHeaderEditor)
{
    kv::mail::HeaderEdit edit;
    // Two recipients, not three: the second has a comma in its display name, so the whole entry is
    // quoted to keep that comma from separating addresses.
    edit.to = QStringLiteral("ann@customer.example,\"Baker, Tom <tom@customer.example>\"");
    edit.cc = QStringLiteral("ops@customer.example");
    edit.bcc = QStringLiteral("archive@helpdesk.example");
    edit.log = QStringLiteral("RCPT TO:<ann@customer.example>\n550 5.1.1 No such user");
    kv::mail::TEmailHeaderEditor editor(edit);
    save(editor, QStringLiteral("TEmailHeaderEditor"), QSize(560, 420));
}

TEST_F(ComposerGallery, TEmailViewProxy)
{
    const QString file = dir.filePath(QStringLiteral("received.kve"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Header lines end in CR LF and an empty line separates them from the body, as the mail format
    // requires.
    f.write("From: Ann Baker <ann@customer.example>\r\nTo: support@helpdesk.example\r\nSubject: RE: Inquiry 1-0004 printer\r\n"
            "Date: Tue, 10 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nStill jams on page two.\r\n");
    f.close();
    kv::launch::RecordingLauncher launcher;
    kv::mail::ViewProxyServices s;
    s.connection = db;
    s.prompter = &prompter;
    s.launcher = &launcher;
    // The rights are set before the proxy is built from these services. All three are granted
    // together, so no action is held back by a missing right.
    s.mayReply = s.mayForward = s.mayDelete = true;
    kv::mail::TEmailViewProxy proxy(s, nullptr);
    // The message goes into the viewer owned by the proxy, and it is that viewer that is pictured.
    // A message that cannot be loaded ends the test before an empty picture is saved.
    ASSERT_TRUE(proxy.viewer().loadMessageFile(file));
    save(proxy.viewer(), QStringLiteral("TEmailViewProxy"), QSize(900, 560));
}

} // namespace
} // namespace kvtest
