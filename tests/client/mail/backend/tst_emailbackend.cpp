// The outgoing back ends: address splitting, the sender rule, the message
// file and its blind-copy companion as the send programs read them, and the
// desktop mail program's argument list.
#include <backend/emailmapi.h>
#include <backend/emailpostoffice.h>

#include <services/common/postoffice.h>
#include <launcher/recordinglauncher.h>
#include <mime/mimemessage.h>
#include <prompter/scriptedprompter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::mail;

TEST(EmailBackend, SplitsAddressListsAtSemicolonsOnly)
{
    struct Row { const char *name; QString text; QStringList expected; };
    const Row rows[] = {
        {"two with an empty piece and a trailing semicolon", QStringLiteral("a@x.org; ;b@y.org;"),
         {QStringLiteral("a@x.org"), QStringLiteral("b@y.org")}},
        {"a comma does not separate", QStringLiteral("a@x.org, b@y.org"), {QStringLiteral("a@x.org, b@y.org")}},
        {"blanks and control characters trimmed", QStringLiteral("\t a@x.org \r\n"), {QStringLiteral("a@x.org")}},
        {"empty text", QString(), {}},
        {"only separators", QStringLiteral(";;; "), {}},
        {"order kept", QStringLiteral("c@z;a@x;b@y"), {QStringLiteral("c@z"), QStringLiteral("a@x"), QStringLiteral("b@y")}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(splitAddressList(r.text), r.expected) << r.name;
}

// The post office setting is matched without regard to case. The value must match as a whole:
// OUTLOOK8 selects the desktop program, but plain OUTLOOK, like an empty value, counts as not
// configured.
TEST(EmailBackend, SendMethodSettingSelectsTheBackEnd)
{
    EXPECT_EQ(sendMethodFromSetting(QStringLiteral("POSTOFFICE")), SendMethod::PostOffice);
    EXPECT_EQ(sendMethodFromSetting(QStringLiteral("postoffice")), SendMethod::PostOffice);
    for (const char *v : {"MAPI", "OUTLOOK8", "OUTLOOK2K"})
        EXPECT_EQ(sendMethodFromSetting(QString::fromLatin1(v)), SendMethod::Mapi) << v;
    for (const char *v : {"", "SMTP", "OUTLOOK"})
        EXPECT_EQ(sendMethodFromSetting(QString::fromLatin1(v)), SendMethod::NotConfigured) << v;
}

// With one account the managed address is used as it is. With several, the address is the name of
// the JSON member marked default, and there is no falling back to the managed address: without a
// default, or with JSON that cannot be parsed, the result is empty.
TEST(EmailBackend, SenderAddressRule)
{
    struct Row { const char *name; bool multiple; QString json; QString managed; QString expected; };
    const Row rows[] = {
        {"single account", false, {}, QStringLiteral("help@example.org"), QStringLiteral("help@example.org")},
        {"single account, none set", false, {}, {}, {}},
        {"default member, every underscore a dot", true,
         QStringLiteral(R"({"help_desk@example_org":{"default":true},"other@example.org":{"default":false}})"),
         QStringLiteral("ignored@example.org"), QStringLiteral("help.desk@example.org")},
        {"none marked default", true, QStringLiteral(R"({"a@x":{"default":false}})"), {}, {}},
        {"unreadable account object", true, QStringLiteral("{oops"), {}, {}},
    };
    for (const Row &r : rows) {
        PostOfficeSender s;
        s.multipleSmtp = r.multiple;
        s.smtpAccountsJson = r.json;
        s.managedEmailAddress = r.managed;
        EXPECT_EQ(senderAddress(s), r.expected) << r.name;
    }
}

namespace {

// The temporary folder is deleted together with this object, so it must outlive the mail system
// and the reading of the files written there.
struct OutFolder {
    QTemporaryDir dir;
    PostOfficeSender sender()
    {
        PostOfficeSender s;
        s.hasUser = true;
        s.opName = QStringLiteral("ADMIN");
        s.managedEmailAddress = QStringLiteral("help@example.org");
        // The folder is given with its closing slash, as the missing folder in the fault table
        // below is too.
        s.outFolder = dir.path() + QLatin1Char('/');
        return s;
    }
    // Hidden files are listed as well, so a leftover temporary with a leading dot would be
    // noticed. Sorting by name gives the comparisons a fixed order.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// with the expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(EmailBackend, PostOfficeWritesTheMessageFileAndItsBlindCopies)
{
    OutFolder out;
    // A fixed clock makes the file name predictable, since the name is derived from the time of
    // sending.
    const QDateTime when(QDate(2025, 12, 9), QTime(12, 0));
    PostOfficeSender sender = out.sender();
    sender.emailIdentity = QStringLiteral("Smith, John");
    // The clock captures the local time by reference; it is declared before the system and
    // therefore outlives it.
    TEmailPostOfficeSystem system(sender, [&] { return when; });
    auto m = system.CreateMessage();
    m->SetTo(QStringLiteral("carla@customer.example;dan@customer.example"));
    m->SetCC(QStringLiteral("cc@customer.example"));
    m->SetBCC(QStringLiteral("boss@example.org; audit@example.org"));
    m->SetSubject(QStringLiteral("Inquiry 00042 referred — übergeben"));
    m->SetBody(QStringLiteral("Line one\nLine two"));
    // On success Send returns the full path of the file it wrote, which the checks below compare
    // and then read back.
    auto sent = m->Send();
    ASSERT_TRUE(sent) << sent.error().toStdString();
    EXPECT_EQ(*sent, out.dir.path() + QStringLiteral("/40E6761000000000.kve"));
    // The companion shares the message's name up to the extension, which is what ties the two
    // files together.
    EXPECT_EQ(out.files(), (QStringList{QStringLiteral("40E6761000000000.BCC"), QStringLiteral("40E6761000000000.kve")}));
    // One address per line, each ended by CR LF including the last, with the blank after the
    // semicolon trimmed away.
    EXPECT_EQ(readAll(out.dir.path() + QStringLiteral("/40E6761000000000.BCC")),
              QByteArray("boss@example.org\r\naudit@example.org\r\n"));

    const QByteArray bytes = readAll(*sent);
    // The blind recipients must appear only in the companion. Both the header line and an address
    // are looked for, because an address could also leak through another header.
    EXPECT_FALSE(bytes.contains("\nBcc:")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("boss@example.org"));
    // The display name holds a comma, so it is quoted.
    EXPECT_TRUE(bytes.contains("From: \"Smith, John\" <help@example.org>")) << bytes.constData();
    // The rest is checked through the parser, so header folding and encoding do not matter, only
    // the values a reader would get.
    auto parsed = kv::mime::MimeMessage::parse(bytes);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->from().size(), 1);
    EXPECT_EQ(parsed->from().first().name, QStringLiteral("Smith, John"));
    // value(0) yields an empty entry when the list is empty, so a missing header fails the
    // comparison and does not index out of range.
    EXPECT_EQ(parsed->replyTo().value(0).address, QStringLiteral("help@example.org"));
    EXPECT_EQ(parsed->to().size(), 2);
    EXPECT_EQ(parsed->cc().value(0).address, QStringLiteral("cc@customer.example"));
    // The dash and the umlaut are not ASCII, so this holds only if the encoding of the subject and
    // its decoding agree.
    EXPECT_EQ(parsed->subject(), QStringLiteral("Inquiry 00042 referred — übergeben"));
    EXPECT_TRUE(parsed->plainBody().contains(QStringLiteral("Line two")));
}

// With the clock standing still the second message finds its name taken and gets the name of the
// next millisecond: it ends in 637, as in the "one millisecond later" row of the next test.
// Neither file overwrites the other.
TEST(EmailBackend, TwoMessagesInTheSameMillisecondGetDifferentNames)
{
    OutFolder out;
    const QDateTime when(QDate(2025, 12, 9), QTime(12, 0));
    TEmailPostOfficeSystem system(out.sender(), [&] { return when; });
    for (int i = 0; i < 2; ++i) {
        auto m = system.CreateMessage();
        m->SetTo(QStringLiteral("a@x.org"));
        m->SetBody(QStringLiteral("x"));
        ASSERT_TRUE(m->Send());
    }
    EXPECT_EQ(out.files(), (QStringList{QStringLiteral("40E6761000000000.kve"), QStringLiteral("40E6761000000637.kve")}));
}

TEST(EmailBackend, FileNameIsTheClockAsSixteenHexDigits)
{
    // Whole names are compared, leading and trailing digits included, so any change in how the
    // time is turned into the name is noticed. One millisecond alters only the last three digits,
    // from 000 to 637.
    struct Row { const char *name; QDateTime when; const char *file; };
    const Row rows[] = {
        {"noon", QDateTime(QDate(2025, 12, 9), QTime(12, 0)), "40E6761000000000.kve"},
        {"one millisecond later", QDateTime(QDate(2025, 12, 9), QTime(12, 0, 0, 1)), "40E6761000000637.kve"},
        {"a date before 1900-01-02", QDateTime(QDate(1900, 1, 1), QTime(18, 0)), "4006000000000000.kve"},
        {"the last millisecond of a day", QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59, 999)), "40E6817FFFFFF9C9.kve"},
        {"midnight", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "40E1D5C000000000.kve"},
    };
    for (const Row &r : rows) {
        // A new folder for each row, so the listing holds that row's file alone and no earlier
        // name can push the new one aside.
        OutFolder out;
        TEmailPostOfficeSystem system(out.sender(), [&] { return r.when; });
        auto m = system.CreateMessage();
        m->SetTo(QStringLiteral("a@x.org"));
        m->SetBody(QStringLiteral("x"));
        auto sent = m->Send();
        ASSERT_TRUE(sent) << r.name << ": " << sent.error().toStdString();
        EXPECT_EQ(out.files(), QStringList{QLatin1String(r.file)}) << r.name;
    }
}

TEST(EmailBackend, NoBlindCopiesNoCompanionAndNoTemporariesLeft)
{
    OutFolder out;
    // No clock is passed here, so the name cannot be foreseen and only the number of files and the
    // extension are checked. The listing includes hidden files, so a count of one also rules out
    // temporaries.
    TEmailPostOfficeSystem system(out.sender());
    auto m = system.CreateMessage();
    m->SetTo(QStringLiteral("a@x.org"));
    m->SetBody(QStringLiteral("x"));
    ASSERT_TRUE(m->Send());
    ASSERT_EQ(out.files().size(), 1);
    EXPECT_TRUE(out.files().first().endsWith(QStringLiteral(".kve")));
}

// The operator name stands in when no identity is set. It holds no comma and so appears without
// quotes, unlike "Smith, John" above. No body is set either, and the message is still sent.
TEST(EmailBackend, UserWithoutIdentityIsShownByOperatorName)
{
    OutFolder out;
    TEmailPostOfficeSystem system(out.sender());
    auto m = system.CreateMessage();
    m->SetTo(QStringLiteral("a@x.org"));
    auto sent = m->Send();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(readAll(*sent).contains("From: ADMIN <help@example.org>"));
}

TEST(EmailBackend, AttachmentsMakeAMixedMessage)
{
    OutFolder out;
    QTemporaryDir files;
    const QString path = files.path() + QStringLiteral("/report.bin");
    {
        // The inner block closes the file, so its bytes are on disk before the message reads the
        // attachment.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the data begins with a zero byte; without it the array would
        // end there and be empty.
        f.write(QByteArray("\x00\x01\x02\xff", 4));
    }
    TEmailPostOfficeSystem system(out.sender());
    auto m = system.CreateMessage();
    m->SetTo(QStringLiteral("a@x.org"));
    m->SetBody(QStringLiteral("see attached"));
    m->AddAttachment(path);
    auto sent = m->Send();
    ASSERT_TRUE(sent) << sent.error().toStdString();
    auto parsed = kv::mime::MimeMessage::parseFile(*sent);
    ASSERT_TRUE(parsed);
    const auto top = parsed->structure();
    EXPECT_EQ(top.contentType, QStringLiteral("multipart/mixed"));
    // The body text is the first child and the attachment the second. The size has to be sure
    // before the second is indexed below.
    ASSERT_EQ(top.children.size(), 2);
    EXPECT_EQ(top.children[1].fileName, QStringLiteral("report.bin"));
    // The zero and 0xFF bytes must come back unchanged, which shows that the transfer encoding
    // keeps binary data whole.
    EXPECT_EQ(parsed->content(top.children[1].path).value(), QByteArray("\x00\x01\x02\xff", 4));
}

// Each row starts from a working sender and spoils one thing, so the failure can be put down to
// that change alone.
TEST(EmailBackend, ConfigurationFaultsWriteNothing)
{
    OutFolder out;
    struct Row { const char *name; std::function<void(PostOfficeSender &)> change; QString detail; };
    const Row rows[] = {
        {"no sender address", [](PostOfficeSender &s) { s.managedEmailAddress.clear(); },
         QStringLiteral("outbound email is not configured properly for the current user.")},
        {"several accounts, none default", [](PostOfficeSender &s) { s.multipleSmtp = true; s.smtpAccountsJson = QStringLiteral("{}"); },
         QStringLiteral("outbound email is not configured properly for the current user.")},
        {"missing Out folder", [&](PostOfficeSender &s) { s.outFolder = out.dir.path() + QStringLiteral("/nope/"); },
         QStringLiteral("Unable to locate the \"%1/nope/\" Quenlix Kelvaro Post Office Outbox").arg(out.dir.path())},
    };
    for (const Row &r : rows) {
        PostOfficeSender s = out.sender();
        r.change(s);
        TEmailPostOfficeSystem system(s);
        auto m = system.CreateMessage();
        m->SetTo(QStringLiteral("a@x.org"));
        // A blind copy is set so that a companion written before the configuration check would be
        // caught by the empty listing below.
        m->SetBCC(QStringLiteral("b@x.org"));
        auto sent = m->Send();
        ASSERT_FALSE(sent) << r.name;
        // Only the end of the text is compared, which leaves room for an introduction in front of
        // the detail.
        EXPECT_TRUE(sent.error().endsWith(r.detail)) << r.name << ": " << sent.error().toStdString();
        EXPECT_EQ(sent.errorKind(), kv::ErrorKind::NotConfigured) << r.name;
        EXPECT_TRUE(out.files().isEmpty()) << r.name;
    }
}

TEST(EmailBackend, DesktopMailProgramGetsOneArgumentPerValue)
{
    kv::launch::RecordingLauncher launcher;
    kv::prompt::ScriptedPrompter prompter;
    // The program is looked up through a callback, so the test can name one without its being
    // installed; the recording launcher notes the call.
    TEmailMAPISystem system(launcher, prompter, [] { return QStringLiteral("/usr/bin/xdg-email"); });
    auto m = system.CreateMessage();
    ASSERT_TRUE(m);
    m->SetTo(QStringLiteral("a@x.org; b@y.org"));
    m->SetCC(QStringLiteral("c@z.org"));
    m->SetBCC(QStringLiteral("d@z.org"));
    // The subject holds characters a shell would act on. It must arrive as one unchanged argument,
    // because the values travel as a list and not as a command line.
    m->SetSubject(QStringLiteral("Hi; $(rm -rf ~)"));
    m->SetBody(QStringLiteral("two\nlines"));
    m->AddAttachment(QStringLiteral("/tmp/a file.txt"));
    ASSERT_TRUE(m->Send());
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records()[0].target, QStringLiteral("/usr/bin/xdg-email"));
    // Each option is followed by its value as a separate argument. The To list is split at the
    // semicolon and its two addresses stand last, without an option name.
    EXPECT_EQ(launcher.records()[0].arguments,
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--cc"), QStringLiteral("c@z.org"), QStringLiteral("--bcc"),
                           QStringLiteral("d@z.org"), QStringLiteral("--subject"), QStringLiteral("Hi; $(rm -rf ~)"),
                           QStringLiteral("--body"), QStringLiteral("two\nlines"), QStringLiteral("--attach"),
                           QStringLiteral("/tmp/a file.txt"), QStringLiteral("a@x.org"), QStringLiteral("b@y.org")}));
    EXPECT_TRUE(prompter.prompts().isEmpty());

    // An address starting with a dash would be read by the program as an option, so Send refuses
    // it. The record count stays at one, which shows that nothing was started.
    auto bad = system.CreateMessage();
    bad->SetTo(QStringLiteral("--help"));
    EXPECT_FALSE(bad->Send());
    EXPECT_EQ(launcher.records().size(), 1);
}

// An empty path means no program was found. CreateMessage then reports it once and returns null,
// so a caller must test the pointer before filling the message.
TEST(EmailBackend, MissingDesktopMailProgramTellsTheUserAndMakesNoMessage)
{
    kv::launch::RecordingLauncher launcher;
    kv::prompt::ScriptedPrompter prompter;
    TEmailMAPISystem system(launcher, prompter, [] { return QString(); });
    EXPECT_EQ(system.CreateMessage(), nullptr);
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts()[0].kind, kv::prompt::Kind::Error);
    EXPECT_EQ(prompter.prompts()[0].text, mapiNotInstalledText());
}
