// The workflow notice end to end: actions as the configuration utility keeps
// them, the script it generates, the client's script module running it after
// an inquiry is finished, the post office writing the messages, and the send
// job handing them to a real SMTP server.

#include "workflowfixture.h"

// The mail-out fixture brings a QString printer of its own; the one already
// included serves.
#define PrintTo MailoutPrintTo
#include <mailoutfixture.h>
#undef PrintTo
#include <peers/smtppeer.h>

#include <backend/emailpostoffice.h>
#include <client/inquiry/workflow/templatemailer.h>
#include <config/workflow/workflowscript.h>

#include <QDir>

#include <gtest/gtest.h>

using kv::prompt::Answer;

namespace kvtest {
namespace {

// Adds templates to the database and a mail folder on disk to the workflow fixture. Both notices
// are followed from a stored template to a file in that folder and on to the SMTP peer.
class WorkflowMail : public WorkflowTest {
protected:
    // Returns the new template's key, or 0 with a recorded failure if the insert fails. The key
    // goes into the action as text, as the script's template id.
    qint64 addTemplate(const QString &name, const QString &html)
    {
        auto id = db->insert(QStringLiteral("EmailTemplates"), QStringLiteral("ID"),
                             {{QStringLiteral("TemplateGroup"), QStringLiteral("Tests")},
                              {QStringLiteral("TemplateName"), name},
                              {QStringLiteral("TemplateData"), html}});
        EXPECT_TRUE(id) << (id ? "" : id.error().toStdString());
        return id ? *id : 0;
    }
    // The Out folder's message files as the client leaves them.
    QStringList outgoing() const
    {
        // Sorting by name gives a stable list. The checks on received[0] and received[1] below
        // rely on the customer's file sorting before the owner's.
        return QDir(server.out()).entryList({QStringLiteral("*.kve")}, QDir::Files, QDir::Name);
    }

    mailout::ServerFolder server;
};

TEST_P(WorkflowMail, AFinishedInquirysNoticesReachTheSmtpServer)
{
    const qint64 solved = addTemplate(QStringLiteral("Solved"),
                                      QStringLiteral("<html><body><p>Inquiry [INQNO] is [STATUS].</p><p>[NOSUCHFIELD] stays.</p></body></html>"));
    // The quote, parenthesis and semicolon would end a script string early if written unescaped,
    // and a second EmailTemplateId call would follow. The generated script has to carry the whole
    // line as one subject.
    const QString hostileSubject = QStringLiteral("It's done'); EmailTemplateId(1,'x','evil@example.test");
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(kv::config::workflow::defaultDocument()));
    // Element 2 is the finish event; its script is stored under WF.FINISH below as onFinish.
    QDomElement finish = kv::config::workflow::eventElements(doc)[2];
    QDomElement customer = doc.createElement(QStringLiteral("customer"));
    // The last value is false here and true for the owner's action. That flag decides whether the
    // script asks before sending, so two actions lead to one prompt.
    kv::config::workflow::writeAction(customer, {kv::config::workflow::ActionKind::Customer, QStringLiteral("Solved"),
                                                 QString::number(solved), hostileSubject, {}, false});
    finish.appendChild(customer);
    QDomElement owner = doc.createElement(QStringLiteral("kvuser"));
    kv::config::workflow::writeAction(owner, {kv::config::workflow::ActionKind::KvUser, QStringLiteral("Solved"), QString::number(solved),
                                              QStringLiteral("Finished %INQNO%"), kv::config::workflow::inquiryOwner(), true});
    finish.appendChild(owner);
    setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=-1\r\nDEFAULT=-1"));
    setGroup(QStringLiteral("WF.FINISH"), kv::config::workflow::eventScript(finish, QStringLiteral("onFinish"), {}));

    kv::mail::PostOfficeSender from;
    from.managedEmailAddress = QStringLiteral("desk@example.test");
    from.outFolder = server.out();
    // The fixed clock keeps the time the post office works with the same on each run.
    kv::mail::TEmailPostOfficeSystem postOffice(from, [] { return QDateTime(QDate(2026, 5, 4), QTime(10, 0)); });
    kv::inquiry::TemplateMailer mailer(*mainData->Connection(), &postOffice);
    auto s = services();
    // Replaces the fixture's recording sender before the logic is built, so the script's send
    // calls reach the real mailer.
    s.sender = &mailer;
    kv::inquiry::TdmLogic logic(s, &cache);
    logic.SetContactId(contactId);
    logic.SetInquiry(inquiry);
    // The answer is queued before the script runs, because the prompt comes up inside
    // RunFinishScript.
    prompter.answer(Answer::Yes);
    logic.RunFinishScript();
    EXPECT_EQ(prompter.texts(), QStringList({"Send E-Mail template \"Solved\" to Kelvaro User/Dept?"}));
    const QStringList files = outgoing();
    ASSERT_EQ(files.size(), 2) << prompter.texts().join(QLatin1Char('\n')).toStdString();

    // The scheduler takes the client's messages into a send job.
    QStringList names;
    // The base name without its suffix becomes the job's entry: a file "x.kve" is renamed "x.out"
    // and listed as "x".
    for (const QString &f : files) {
        const QString base = QFileInfo(f).completeBaseName();
        ASSERT_TRUE(QFile::rename(server.out() + f, server.out() + base + QStringLiteral(".out")));
        names << base;
    }
    // The peer must be listening before the job is written, since the job takes its server details
    // from peer.server().
    peers::SmtpPeer peer;
    auto started = peer.start();
    ASSERT_TRUE(started) << started.error().toStdString();
    const QString job = server.writeSendJob(names, peer.server());
    const mailout::RunResult smtp = server.runProgram(QStringLiteral("KvSmtp"), {job});
    EXPECT_EQ(smtp.exitCode, 0) << smtp.output.toStdString();
    // Waits for both messages before the list is read, and prints the program's output if they do
    // not arrive.
    ASSERT_TRUE(peer.waitForReceived(2, 20000)) << smtp.output.toStdString();
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].recipients, QStringList({"dee@customer.test"}));
    EXPECT_EQ(received[0].mailFrom, QStringLiteral("desk@example.test"));
    EXPECT_TRUE(received[0].data.contains("Subject: It's done'); EmailTemplateId(1,'x','evil@example.test")) << received[0].data.toStdString();
    // The template is called Solved, but [STATUS] comes from the inquiry, which the fixture stores
    // as Open. A name with no field behind it keeps its brackets.
    EXPECT_TRUE(received[0].data.contains("Inquiry 1-0012 is Open.")) << received[0].data.toStdString();
    EXPECT_TRUE(received[0].data.contains("[NOSUCHFIELD] stays.")) << received[0].data.toStdString();
    // The inquiry's owner resolves to LOPER, which is LUKE, and from there to his OPEMAIL. SAM,
    // the SOPER, gets nothing.
    EXPECT_EQ(received[1].recipients, QStringList({"luke@desk.test"}));
    EXPECT_TRUE(received[1].data.contains("Subject: Finished 1-0012")) << received[1].data.toStdString();
}

TEST_P(WorkflowMail, AnUnknownTemplateSendsNothingAndNoMailSystemIsReported)
{
    kv::mail::PostOfficeSender from;
    from.outFolder = server.out();
    kv::mail::TEmailPostOfficeSystem postOffice(from);
    kv::inquiry::TemplateMailer mailer(*mainData->Connection(), &postOffice);
    // No template is expected under this id. The call must return without throwing and leave the
    // folder empty.
    mailer.SendTemplate(inquiry, 987654, QStringLiteral("a@example.test"), QStringLiteral("S"));
    EXPECT_TRUE(outgoing().isEmpty());
    const qint64 id = addTemplate(QStringLiteral("T"), QStringLiteral("plain [INQNO]"));
    kv::inquiry::TemplateMailer none(*mainData->Connection(), nullptr);
    try {
        none.SendTemplate(inquiry, int(id), QStringLiteral("a@example.test"), QStringLiteral("S"));
        // Reached only if no exception was thrown. The failure is not fatal, so the merge check
        // below still runs.
        ADD_FAILURE() << "sent without a mail system";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), kv::inquiry::TemplateMailer::noMailText());
    }
    // Field names match in either case, the ampersand is not escaped for plain text, and a
    // bracketed text with a space in it is left as it stands.
    EXPECT_EQ(kv::inquiry::TemplateMailer::MergeTemplate(QStringLiteral("plain [INQNO] & [inqno] [x y]"), inquiry),
              QStringLiteral("plain 1-0012 & 1-0012 [x y]"));
}

KV_DB_INSTANTIATE(WorkflowMail);

} // namespace
} // namespace kvtest
