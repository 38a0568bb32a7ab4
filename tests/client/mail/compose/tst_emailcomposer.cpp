// The composer without its window over real databases and folders: the
// outbox file and its blind copies, the link record and link copy, the
// attachment check, the notification and bulk modes, templates and
// signatures and the defaults they start from.
#include "composefixture.h"

#include <compose/emailcomposer.h>

#include <framework/framework.h>
#include <data/hottips/hottip.h>
#include <mime/mimemessage.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kv::mail;
using kv::prompt::Answer;

namespace {

// Drives the composer the way its window would and checks what is left behind: files in the outbox
// and link folders, parsed messages, database rows and prompts. The base fixture supplies folders,
// database, prompter and settings, and services() hands them to each EmailComposer. A setting has
// to be changed before the composer that should see it is built. Tests that send through Send or
// SendComposedMessage call prepare() first, while SendTemplate and the attachment calls are used
// without it. The helpers here write and read files and insert templates or signatures.
class Composer : public kvtest::compose::ComposeTest {
protected:
    // The QFile closes when the function returns, so the bytes are on disk before the caller hands
    // the path to the composer.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = root.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Opened without the Text flag, so line ends are not translated and a check for \r\n sees the
    // bytes as they were written.
    QByteArray read(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    int addTemplate(const QString &table, const QString &group, const QString &name, const QString &html)
    {
        // The counter is shared by all tests of the process and by both tables. The first id is
        // 101 and none repeats, so a template id can't match a signature id by chance.
        static int id = 100;
        ++id;
        // A table name can't be a bound parameter in SQL, so it goes in through arg(), while the
        // values are bound.
        exec(QStringLiteral("INSERT INTO %1 (id, TemplateName, TemplateGroup, TemplateData) VALUES (:id, :n, :g, :d)").arg(table),
             {{QStringLiteral(":id"), id}, {QStringLiteral(":n"), name}, {QStringLiteral(":g"), group}, {QStringLiteral(":d"), html}});
        return id;
    }
};

} // namespace

TEST_P(Composer, ALinkedMessageWithTwoAttachmentsLeavesTheOutboxFileTheLinkCopyAndOneLink)
{
    auto q = makeInquiry();
    std::vector<std::shared_ptr<kv::data::ILINKS>> notified;
    EmailComposer c(services());
    c.SetInquiry(q);
    // The callback stands in for the owner of the link list and keeps each record, so the fields
    // can be checked after the send.
    c.SetLinkNotify([&](const std::shared_ptr<kv::data::ILINKS> &l) { notified.push_back(l); });
    c.prepare();
    c.linkedChecked = true;
    c.subject = QStringLiteral("Your printer");
    c.document().setHtml(QStringLiteral("<p>Hello</p>"));
    c.AddAttachmentItem({}, writeFile(QStringLiteral("a.txt"), "first"));
    // The length is given because the first byte is zero: without it QByteArray would stop there
    // and the file would be empty.
    c.AddAttachmentItem({}, writeFile(QStringLiteral("b.bin"), QByteArray("\x00\x01\x02", 3)));
    // The comma inside the quotes belongs to the name and must not split the address. The text
    // therefore holds two recipients, and only the comma between them becomes a semicolon in c.to.
    ASSERT_TRUE(c.SendComposedMessage(QStringLiteral("carla@example.test, \"Baker, Tom\" <tom@example.test>"), {}, {}));
    EXPECT_EQ(c.to, QStringLiteral("carla@example.test; \"Baker, Tom\" <tom@example.test>"));
    ASSERT_EQ(files(out()).size(), 1);
    ASSERT_EQ(files(links()).size(), 1);
    EXPECT_NE(files(out()).first(), QString());
    // The link copy has to match the outbox file byte for byte, not just carry the same subject
    // and recipients.
    EXPECT_EQ(read(out() + files(out()).first()), read(links() + files(links()).first()));
    ASSERT_EQ(notified.size(), 1u);
    auto link = notified.front();
    EXPECT_EQ(link->LINKFILENAME().AsString(), files(links()).first());
    // The attachment names share one field, separated by CRLF, so two attachments give two parts.
    EXPECT_EQ(link->ATTACHMENT().AsString().split(QStringLiteral("\r\n")).size(), 2);
    EXPECT_EQ(link->LINKS_DESCRIPTION().AsString(), QStringLiteral("Your printer"));
    // The LINKLAUNCH row is already stored when the link is handed over, unlike the LINKS row,
    // because the link refers to it by id.
    auto rs = db->query(QStringLiteral("SELECT LinkToken FROM LINKLAUNCH WHERE LINKLAUNCH_ID = :id"),
                        {{QStringLiteral(":id"), link->LINKLAUNCH_ID().AsInteger()}});
    ASSERT_TRUE(rs && !(*rs)->isEmpty());
    EXPECT_EQ((*rs)->value(0).toInt(), 5);
    // The owner of the list stores it: nothing is written by the composer.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS")), 0);

    auto message = kv::mime::MimeMessage::parseFile(out() + files(out()).first());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->subject(), QStringLiteral("Your printer"));
    ASSERT_EQ(message->to().size(), 2);
    EXPECT_EQ(message->to().at(1).name, QStringLiteral("Baker, Tom"));
    EXPECT_EQ(message->from().first().address, QStringLiteral("desk@desk.test"));
    EXPECT_EQ(message->from().first().name, QStringLiteral("Ada Admin"));
}

// With no To or CC address the send still succeeds. The blind addresses travel in a separate file,
// one per line, each line closed with CRLF.
TEST_P(Composer, OnlyBlindCopiesGiveAnEmptyHeaderListAndTheCompanionFile)
{
    EmailComposer c(services());
    c.prepare();
    c.subject = QStringLiteral("bcc only");
    ASSERT_TRUE(c.SendComposedMessage({}, {}, QStringLiteral("x@example.test;y@example.test")));
    const QStringList names = files(out());
    ASSERT_EQ(names.size(), 2);
    // value(0) gives an empty string when no name matches, so a missing companion file fails the
    // next check instead of reading past the list.
    const QString bcc = names.filter(QStringLiteral(".BCC")).value(0);
    ASSERT_FALSE(bcc.isEmpty());
    EXPECT_EQ(read(out() + bcc), QByteArray("x@example.test\r\ny@example.test\r\n"));
    const QString kve = names.filter(QStringLiteral(".kve")).value(0);
    // The shared base name is what ties the message to its list of blind copies. If the two
    // differed, nothing in the folder would pair them.
    EXPECT_EQ(QFileInfo(kve).completeBaseName(), QFileInfo(bcc).completeBaseName());
    // The blind address must not show up anywhere in the message file, since every recipient
    // receives that text.
    EXPECT_FALSE(read(out() + kve).contains("x@example.test"));
}

TEST_P(Composer, NoRecipientOrAMissingAttachmentWritesNothing)
{
    EmailComposer c(services());
    c.prepare();
    // Without a recipient the send stops with a message and returns false, so the outbox is still
    // empty for the checks below.
    EXPECT_FALSE(c.SendComposedMessage({}, {}, {}));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("There must be at least one name in the To, CC, or BCC box."));
    c.AddAttachmentItem({}, root.path() + QStringLiteral("/gone.txt"));
    // The reply is set before the send because the question about the missing file comes up during
    // the call. No cancels the send and keeps the attachment in the list.
    prompter.answer(Answer::No);
    EXPECT_FALSE(c.SendComposedMessage(QStringLiteral("a@example.test"), {}, {}));
    EXPECT_EQ(c.attachments().size(), 1);
    EXPECT_TRUE(files(out()).isEmpty());
    // Yes to the same question lets the message go without the missing file: one outbox file is
    // written and the attachment list ends up empty.
    prompter.answer(Answer::Yes);
    EXPECT_TRUE(c.SendComposedMessage(QStringLiteral("a@example.test"), {}, {}));
    EXPECT_TRUE(c.attachments().isEmpty());
    EXPECT_EQ(files(out()).size(), 1);
}

TEST_P(Composer, AnotherSendMethodWritesTheLinkCopyButSendsNothing)
{
    // Set before services() is called, so that the composer starts with this send method.
    sendMethod = QStringLiteral("NONE");
    auto q = makeInquiry();
    int notified = 0;
    EmailComposer c(services());
    c.SetInquiry(q);
    c.SetLinkNotify([&](const auto &) { ++notified; });
    c.prepare();
    c.linkedChecked = true;
    // The send reports success although the outbox stays empty: the link copy and the one
    // notification are its whole result.
    ASSERT_TRUE(c.SendComposedMessage(QStringLiteral("a@example.test"), {}, {}));
    EXPECT_TRUE(files(out()).isEmpty());
    EXPECT_EQ(files(links()).size(), 1);
    EXPECT_EQ(notified, 1);
}

TEST_P(Composer, NotificationsSkipDoNotEmailAndMissingAddressesAndLinkEachSentMessage)
{
    auto send1 = makeInquiry(QStringLiteral("one@example.test"));
    auto skip1 = makeInquiry(QStringLiteral("two@example.test"));
    auto skip2 = makeInquiry(QString());
    auto send2 = makeInquiry(QStringLiteral("three@example.test"));
    std::vector<std::shared_ptr<kv::data::IInterface>> records;
    // The two inquiries to skip stand between the two to send, so a skipped record must not end
    // the loop. Four records give two messages.
    for (const auto &q : {send1, skip1, skip2, send2}) {
        auto r = kv::data::NewObject(QStringLiteral("INQUIRY_BUGS"));
        auto meta = std::dynamic_pointer_cast<kv::data::IMetaData>(r);
        // The record carries no address, only the inquiry's id, so the composer has to find the
        // address through that id.
        meta->FieldByName(QStringLiteral("INQUIRY_ID")).SetAsInteger(q->INQUIRY_ID().AsInteger());
        // True only for skip1, by comparing the pointers. skip2 is left out for a different
        // reason, its empty address.
        meta->FieldByName(QStringLiteral("DONOTEMAIL")).SetAsBoolean(q == skip1);
        records.push_back(r);
    }
    EmailComposer c(services());
    c.SetNotifyRecipients(records);
    // The kind of record decides this: the INQUIRY_BUGS records here show the button, and the
    // CONTACTS records of the bulk test hide it.
    EXPECT_TRUE(c.knownIssueButtonVisible());
    c.prepare();
    c.notifySubject = QStringLiteral("Known issue fixed");
    ASSERT_TRUE(c.Send()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(files(out()).size(), 2);
    EXPECT_EQ(files(links()).size(), 2);
    // In this mode Send stores the links itself, one per sent message, unlike the single linked
    // message, where storing is left to the notified owner.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS")), 2) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE LINKS_DESCRIPTION = '[KI-NOTIFY] Known issue fixed'")), 2);
}

TEST_P(Composer, BulkMailToContactsLeavesAContactLinkPerMessage)
{
    std::vector<std::shared_ptr<kv::data::IInterface>> records;
    // The middle entry has no @ and must be skipped without stopping the run, so three contacts
    // give two messages.
    const char *addresses[] = {"ann@example.test", "no address", "bob@example.test"};
    int n = 0;
    for (const char *a : addresses) {
        auto r = kv::data::NewObject(QStringLiteral("CONTACTS"));
        auto meta = std::dynamic_pointer_cast<kv::data::IMetaData>(r);
        // The id is counted up for the skipped contact too, so bob gets 3. The last check looks
        // for that id, which would be 2 if only sent messages counted.
        meta->FieldByName(QStringLiteral("CONTACTS_ID")).SetAsString(QString::number(++n));
        meta->FieldByName(QStringLiteral("EMAIL")).SetAsString(QString::fromUtf8(a));
        records.push_back(r);
    }
    EmailComposer c(services());
    c.SetNotifyRecipients(records);
    EXPECT_FALSE(c.knownIssueButtonVisible());
    c.prepare();
    c.notifySubject = QStringLiteral("News");
    ASSERT_TRUE(c.Send()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(files(out()).size(), 2);
    EXPECT_EQ(files(links()).size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONLINKS")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONLINKS WHERE LINKS_DESCRIPTION = '[MASS-EMAIL] News'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONLINKS WHERE CONTACTS_ID = 3")), 1);
}

TEST_P(Composer, DefaultsComeFromTheUserElseTheInquiryOrGeneralSetting)
{
    const int inquiryTemplate = addTemplate(QStringLiteral("EmailTemplates"), QStringLiteral("G"), QStringLiteral("For inquiries"),
                                            QStringLiteral("<p>Inquiry [INQUIRYNUMBER]</p>"));
    const int generalTemplate = addTemplate(QStringLiteral("EmailTemplates"), QStringLiteral("G"), QStringLiteral("General"),
                                            QStringLiteral("<p>Dear customer [NOTAWORD]</p>"));
    const int signature = addTemplate(QStringLiteral("EmailSignatures"), QStringLiteral("S"), QStringLiteral("Sig"),
                                      QStringLiteral("<p>-- Ada</p>"));
    // The settings hold the ids as text. Inquiry and general messages have separate template
    // settings, and only a general signature is set here.
    setGlobal(QStringLiteral("TempDefault"), QString::number(inquiryTemplate));
    setGlobal(QStringLiteral("GenTDefault"), QString::number(generalTemplate));
    setGlobal(QStringLiteral("GenSDefault"), QString::number(signature));
    {
        EmailComposer c(services());
        c.setNewMessageMode(true);
        c.prepare();
        EXPECT_EQ(c.templateCaption(), QStringLiteral("General"));
        EXPECT_EQ(c.signatureCaption(), QStringLiteral("Sig"));
        // There is no inquiry, so [NOTAWORD] is replaced by nothing and leaves the space before
        // it. The signature follows as its own paragraph, hence the line break.
        EXPECT_EQ(c.bodyText().trimmed(), QStringLiteral("Dear customer \n-- Ada"));
    }
    {
        auto q = makeInquiry();
        EmailComposer c(services());
        c.SetInquiry(q);
        c.prepare();
        EXPECT_EQ(c.templateCaption(), QStringLiteral("For inquiries"));
        // GenSDefault applies to general messages only, so the composer with an inquiry starts
        // without a signature although one is set.
        EXPECT_EQ(c.signatureCaption(), QStringLiteral("No Default Signature"));
        EXPECT_EQ(c.bodyText().trimmed(), QStringLiteral("Inquiry ") + q->INQNO().AsString());
        // The user's own default wins, once saved.
        c.pickTemplate({generalTemplate, QStringLiteral("General"), QStringLiteral("<p>Dear customer</p>")});
        EXPECT_TRUE(c.makeDefaultTemplate());
    }
    {
        EmailComposer c(services());
        // A new composer with a new inquiry shows that the choice was stored and not just kept in
        // the object. It now beats TempDefault, which still names the inquiry template.
        c.SetInquiry(makeInquiry());
        c.prepare();
        EXPECT_EQ(c.templateCaption(), QStringLiteral("General"));
    }
}

TEST_P(Composer, ChoosingASignatureTwiceKeepsOneSignature)
{
    EmailComposer c(services());
    c.SetInitialBody(QStringLiteral("<p>quoted line</p><p>more</p>"), false);
    c.prepare();
    c.pickSignature({1, QStringLiteral("One"), QStringLiteral("<p>-- first</p>")});
    // The second pick has to find the signature the first one inserted and replace it. Adding it
    // instead would leave both texts in the body.
    c.pickSignature({2, QStringLiteral("Two"), QStringLiteral("<p>-- second</p>")});
    const QString text = c.bodyText();
    EXPECT_FALSE(text.contains(QStringLiteral("first")));
    EXPECT_EQ(text.count(QStringLiteral("-- second")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("quoted line")));
    // Near the top, above the quoted text.
    EXPECT_LT(text.indexOf(QStringLiteral("-- second")), text.indexOf(QStringLiteral("quoted line")));
}

TEST_P(Composer, PickingATemplateInAReplyRebuildsTheBody)
{
    auto q = makeInquiry();
    EmailComposer c(services());
    c.SetInquiry(q);
    c.SetInitialBody(QStringLiteral("quoted"), true);
    c.prepare();
    EXPECT_EQ(c.bodyText(), QStringLiteral("quoted"));
    // The result is compared as a whole, which shows that the quoted text is gone and not merely
    // pushed below the template.
    c.pickTemplate({7, QStringLiteral("T"), QStringLiteral("<p>About [INQUIRYNUMBER]</p>")});
    EXPECT_EQ(c.bodyText().trimmed(), QStringLiteral("About ") + q->INQNO().AsString());
}

TEST_P(Composer, AWebAddressBecomesAShortcutAndAPathStaysAFile)
{
    EmailComposer c(services());
    const AttachmentRow web = c.AddAttachmentItem(QStringLiteral("Manual"), QStringLiteral("https://example.test/manual"));
    EXPECT_TRUE(web.shortcut);
    EXPECT_EQ(web.caption, QStringLiteral("Manual.url"));
    // The address is written into a generated .url file, and the row's path points to that file
    // instead of the address.
    EXPECT_TRUE(read(web.path).contains("Url=https://example.test/manual"));
    // Unescaped, this is \\server\share\guide.pdf. The caption is the part after the last
    // backslash, and no such file has to exist for the row to be added.
    const AttachmentRow file = c.AddAttachmentItem({}, QStringLiteral("\\\\server\\share\\guide.pdf"));
    EXPECT_FALSE(file.shortcut);
    EXPECT_EQ(file.caption, QStringLiteral("guide.pdf"));
    // Both indexes count in the list as it was before the call. Removing row 0 first would move
    // the second row to 0 and leave index 1 pointing at nothing.
    c.removeAttachments({0, 1});
    EXPECT_TRUE(c.attachments().isEmpty());
}

TEST_P(Composer, SendTemplateMergesAndSendsUnlinked)
{
    auto q = makeInquiry();
    const int id = addTemplate(QStringLiteral("EmailTemplates"), QStringLiteral("G"), QStringLiteral("Done"),
                               QStringLiteral("<p>Inquiry [INQUIRYNUMBER] is done</p>"));
    EmailComposer c(services());
    c.SetInquiry(q);
    // No template has the id 9999, so nothing is sent and the returned path is empty.
    EXPECT_TRUE(c.SendTemplate(9999, QStringLiteral("a@example.test"), QStringLiteral("x")).isEmpty());
    const QString written = c.SendTemplate(id, QStringLiteral("a@example.test"), QStringLiteral("Finished"));
    ASSERT_FALSE(written.isEmpty());
    auto message = kv::mime::MimeMessage::parseFile(written);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->plainBody().contains(QStringLiteral("Inquiry ") + q->INQNO().AsString() + QStringLiteral(" is done")));
    // An inquiry is set and used for the merge, yet no link copy is written: this way of sending
    // doesn't link.
    EXPECT_TRUE(files(links()).isEmpty());
}

TEST_P(Composer, SendAsOffersTheAllowedAccountsAndSendsFromTheOneChosen)
{
    // The keys write the domain with an underscore. The user's own list below uses the same keys,
    // which is how a permission finds its address.
    smtpAccounts = QStringLiteral("{\"sales@desk_test\": {\"ManagedEmailAddress\": \"sales@desk.test\"},"
                                  " \"billing@desk_test\": {\"ManagedEmailAddress\": \"billing@desk.test\"},"
                                  " \"hidden@desk_test\": {\"ManagedEmailAddress\": \"hidden@desk.test\"}}");
    multipleSmtp = QStringLiteral("true");
    kv::mail::ComposerServices s = services();
    // hidden is marked as default but not allowed, and the permission has to win: two accounts
    // remain, and billing is the one preselected.
    s.userSmtpAccounts = QJsonDocument::fromJson(R"({"sales@desk_test": {"allow": true},
                                                    "billing@desk_test": {"allow": true, "default": true},
                                                    "hidden@desk_test": {"allow": false, "default": true}})")
                             .object();
    {
        EmailComposer c(s);
        ASSERT_EQ(c.sendAsAccounts().size(), 2);
        EXPECT_EQ(c.sendAsAccounts().value(c.sendAsIndex()), QStringLiteral("billing@desk.test"));
        EXPECT_TRUE(c.sendAsVisible());
        c.prepare();
        ASSERT_TRUE(c.SendComposedMessage(QStringLiteral("a@example.test"), {}, {}));
        auto message = kv::mime::MimeMessage::parseFile(c.writtenFiles().value(0));
        ASSERT_TRUE(message);
        // value(0) gives an empty entry when the list is empty, so a message without a sender
        // fails the comparison instead of crashing.
        EXPECT_EQ(message->from().value(0).address, QStringLiteral("billing@desk.test"));
    }
    // One allowed account: used, but the panel stays hidden.
    s.userSmtpAccounts = QJsonDocument::fromJson(R"({"sales@desk_test": {"allow": true}})").object();
    EmailComposer one(s);
    EXPECT_EQ(one.sendAsAccounts(), QStringList{QStringLiteral("sales@desk.test")});
    EXPECT_FALSE(one.sendAsVisible());
    // The mode USER sends from the user's own address whatever the box says.
    setGlobal(QStringLiteral("Email"), QStringLiteral("ReturnAddress=User"));
    EmailComposer user(s);
    user.prepare();
    ASSERT_TRUE(user.SendComposedMessage(QStringLiteral("a@example.test"), {}, {}));
    // The only allowed account is sales, so the user's own address here shows that
    // ReturnAddress=User overrides the account choice.
    EXPECT_EQ(kv::mime::MimeMessage::parseFile(user.writtenFiles().value(0))->from().value(0).address, QStringLiteral("ada@desk.test"));
}

TEST_P(Composer, TaggedHotTipsAreAttachedAsTheSettingSaysAndUntagged)
{
    // The setting's text, the file ending it should give and the first bytes of such a file. An
    // empty ending means that nothing is attached.
    struct Case {
        const char *type;
        const char *suffix;
        QByteArray magic;
    } cases[] = {{"", ".pdf", "%PDF"}, {"rtf", ".rtf", "{\\rtf"}, {"NONE", "", ""}};
    // The PDF is the built-in Hot Tip printout of the stored tip.
    exec(QStringLiteral("INSERT INTO HOTTIPS (HOTTIPS_ID, TIPID, TIPDESC, TIPMEMO) VALUES (4242, '42', 'Printer', :memo)"),
         {{QStringLiteral(":memo"), QStringLiteral("{\\rtf1\\ansi Reset the printer.\\par}")}});
    for (const Case &k : cases) {
        // Each round has its own tag list and tip, because attaching clears the tag and the next
        // round would find nothing to attach.
        kv::hottips::TaggedHotTips tags;
        auto tip = std::make_shared<kv::hottips::THotTip>();
        tip->TipId = QStringLiteral("42");
        tip->HotTipsId = 4242;
        tip->AllowEmail = true;
        tip->SetMemo(QStringLiteral("{\\rtf1\\ansi Reset the printer.\\par}"));
        tip->MemoTagged = true;
        ASSERT_TRUE(tags.put(tip));
        attachType = QString::fromUtf8(k.type);
        kv::mail::ComposerServices s = services();
        s.taggedTips = &tags;
        EmailComposer c(s);
        c.AttachSelectedHotTips();
        // The tag is cleared in the NONE round as well, where no file is made.
        EXPECT_FALSE(tip->MemoTagged) << k.type;
        if (QByteArray(k.suffix).isEmpty()) {
            EXPECT_TRUE(c.attachments().isEmpty()) << k.type;
            // The checks below use first(), which needs an entry in the list.
            continue;
        }
        ASSERT_EQ(c.attachments().size(), 1) << k.type;
        EXPECT_EQ(c.attachments().first().caption, QStringLiteral("42") + QString::fromUtf8(k.suffix));
        EXPECT_TRUE(read(c.attachments().first().path).startsWith(k.magic)) << k.type;
        // pdftotext is an optional tool. Where it isn't installed, only the first bytes of the PDF
        // are checked and the text inside is not.
        if (QByteArray(k.suffix) == ".pdf" && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {c.attachments().first().path, QStringLiteral("-")});
            ASSERT_TRUE(text.waitForFinished(60000));
            EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Reset the printer.")));
        }
    }
    // A tagged tip that is no longer stored: the composer says so.
    kv::hottips::TaggedHotTips gone;
    auto tip = std::make_shared<kv::hottips::THotTip>();
    tip->TipId = QStringLiteral("43");
    // No HOTTIPS row has this id, and the empty setting asks for the PDF, which is made from the
    // stored tip. The call must throw and leave no half-made attachment.
    tip->HotTipsId = 999999;
    tip->AllowEmail = true;
    tip->MemoTagged = true;
    ASSERT_TRUE(gone.put(tip));
    attachType = QString();
    kv::mail::ComposerServices s = services();
    s.taggedTips = &gone;
    EmailComposer c(s);
    EXPECT_THROW(c.AttachSelectedHotTips(), kv::Exception);
    EXPECT_TRUE(c.attachments().isEmpty());
}

// A TEST_P body only runs once its suite is instantiated with parameters, so this line is what
// makes the tests above run.
KV_DB_INSTANTIATE(Composer);
