// The configuration wizard's data module and frame manager: loading and
// converting older settings files, the supervisor login, the contact
// manager's fields, saving with sealed passwords that the generator then
// reads, letter-case edits, the closed-days check, frames shown by name.

#include "statusfixture.h"

#include <statusconfig/qualifyeditors.h>
#include <statusconfigwidgets/framemanager.h>

#include <generator/workthread.h>
#include <newdb/demodata.h>
#include <secrets/secretbox.h>
#include <status/settings/statuspasswords.h>
#include <status/settings/statussettings.h>

#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace kvtest;
using namespace kv::status;

namespace {

// Fills in the registry and program folder of the fixture and keeps whatever else the caller put
// into the setup, such as a contactFields callback. A failed create() is recorded as a test
// failure and gives nullptr, so callers check the pointer before they go on.
std::unique_ptr<TQualifyEditors> openEditors(StatusServer &s, TQualifyEditors::Setup setup = {})
{
    setup.registry = s.registry.get();
    setup.programDir = s.dir.filePath(QStringLiteral("programs"));
    auto q = TQualifyEditors::create(setup);
    EXPECT_TRUE(q.ok()) << (q.ok() ? std::string() : q.error().toStdString());
    return q.ok() ? std::move(*q) : nullptr;
}

// Frames are built by factories that know only their parent, so they find the list through this
// pointer. While it is null, events are not recorded.
QStringList *g_events = nullptr;

class RecordingFrame : public QLabel, public IFrameManagerNotify {
public:
    RecordingFrame(const QString &name, QWidget *parent) : QLabel(name, parent), m_name(name) {}
    void FrameNotifyEvent(tFrameNotifyType t) override
    {
        // The value of the notification is used as an index, so the names must stand in the same
        // order as the enumerators of tFrameNotifyType.
        static const char *names[] = {"creating", "activating", "deactivating", "destroying", "locking", "unlocking"};
        if (g_events)
            *g_events << m_name + QLatin1Char(':') + QString::fromLatin1(names[int(t)]);
    }

private:
    QString m_name;
};

} // namespace

TEST(FrameManager, ShowsFramesByNameAndKeepsThem)
{
    statusApp();
    QStringList events;
    g_events = &events;
    QStackedWidget container;
    TFrameManager manager;
    // Classes are registered with a leading T and asked for without it: "TPageA" is shown by the
    // name "PageA".
    manager.RegisterFrameClass(QStringLiteral("TPageA"), [](QWidget *p) { return new RecordingFrame(QStringLiteral("A"), p); });
    manager.RegisterFrameClass(QStringLiteral("TPageB"), [](QWidget *p) { return new RecordingFrame(QStringLiteral("B"), p); });
    manager.setFrameContainer(&container);
    int changes = 0;
    QObject::connect(&manager, &TFrameManager::TabChange, [&] { ++changes; });
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageA")).ok());
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageB"), QStringLiteral("Second page")).ok());
    // Remembered so that a later switch can be shown to bring back this very widget and not a new
    // one.
    QWidget *b = manager.ActiveFrame();
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageA")).ok());
    // The first showing gives "activating" and then "creating". The third call shows A again with
    // "activating" alone, which proves that the frame was kept.
    EXPECT_EQ(events, QStringList({QStringLiteral("A:activating"), QStringLiteral("A:creating"), QStringLiteral("A:deactivating"),
                                   QStringLiteral("B:activating"), QStringLiteral("B:creating"), QStringLiteral("B:deactivating"),
                                   QStringLiteral("A:activating")}));
    EXPECT_EQ(container.count(), 2);
    // The object name is the requested name followed by "fm1", without the leading T of the class.
    EXPECT_EQ(manager.ActiveFrame()->objectName(), QStringLiteral("PageAfm1"));
    // One change for each of the three successful calls; it is counted before the unknown name is
    // tried.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(manager.SetFrameAsClass(QStringLiteral("NoSuchPage")).ok());

    // Freed on change: the previous frame goes and is made anew later.
    events.clear();
    manager.setFreeOnChange(true);
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageB")).ok());
    // B was made earlier and is still in the container, so it is only activated; A, the frame
    // being left, is destroyed first.
    EXPECT_EQ(events, QStringList({QStringLiteral("A:deactivating"), QStringLiteral("A:destroying"), QStringLiteral("B:activating")}));
    EXPECT_EQ(manager.ActiveFrame(), b);
    events.clear();
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageA")).ok());
    // A was destroyed by the switch before, so this time it is created again.
    EXPECT_EQ(events, QStringList({QStringLiteral("B:deactivating"), QStringLiteral("B:destroying"), QStringLiteral("A:activating"),
                                   QStringLiteral("A:creating")}));
    // The list is local to the test, so the pointer must be cleared before the list goes; frames
    // destroyed with the container then record nothing.
    g_events = nullptr;
}

TEST(QualifyEditors, AnOlderSettingsFileIsConvertedToSealedPasswords)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    TXMLParser old;
    // Builds a file of the older kind by hand: Flags "1" and both passwords in the legacy
    // encoding.
    old.Parse(QStringLiteral("<qnkvstatpublishconfig/>"));
    old.RootElement()->Attributes().SetValue(QStringLiteral("Flags"), QStringLiteral("1"));
    old.RootElement()->Attributes().SetValue(QStringLiteral("cmpassword"), encodeLegacyPassword(QStringLiteral("cm-old")));
    old.RootElement()->AddElement(QStringLiteral("publishlocation"))
        ->Attributes()
        .SetValue(QStringLiteral("ftppassword"), encodeLegacyPassword(QStringLiteral("ftp-old")));
    s.saveSettings(old);
    auto q = openEditors(s);
    ASSERT_TRUE(q);
    // Opening has already converted the passwords in memory, so the settings differ from the file
    // before the user has edited anything.
    EXPECT_TRUE(q->ConfigChanged());
    const TXMLElement *root = q->settings().RootElement();
    // The flag moves on to the newer form together with the passwords; otherwise the generator
    // would refuse the saved file.
    EXPECT_EQ(intAttribute(root, QStringLiteral("flags")), HexPasswordsFlag);
    const QString cm = attribute(root, QStringLiteral("cmpassword"));
    const QString ftp = attribute(q->PublishLocation(), QStringLiteral("ftppassword"));
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(cm));
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(ftp));
    // Revealing gives back the original text, so the conversion decoded the old form before
    // sealing it instead of sealing the encoded text.
    EXPECT_EQ(*q->reveal(cm), QStringLiteral("cm-old"));
    EXPECT_EQ(*q->reveal(ftp), QStringLiteral("ftp-old"));
    EXPECT_FALSE(q->settings().XML().contains(QStringLiteral("cm-old")));

    // A file of the hexadecimal form is sealed too.
    auto hex = s.defaultSettings();
    // The default settings carry the current flag, so this covers the second way in: no legacy
    // decoding, but sealing all the same.
    s.saveSettings(*hex);
    auto q2 = openEditors(s);
    ASSERT_TRUE(q2);
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(attribute(q2->settings().RootElement(), QStringLiteral("cmpassword"))));
    EXPECT_EQ(*q2->reveal(attribute(q2->settings().RootElement(), QStringLiteral("cmpassword"))), QStringLiteral("cm-pass"));
}

TEST(QualifyEditors, OnlyASupervisorWithTheRightPasswordLogsIn)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    auto q = openEditors(s);
    ASSERT_TRUE(q);
    // ValidateUser returns a result holding a bool. A wrong login is a valid answer of false and
    // not an error, which is why the result can be dereferenced in each of these checks.
    EXPECT_TRUE(*q->ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("First-Admin-9")));
    // Differs from the right password in letter case only.
    EXPECT_FALSE(*q->ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("first-admin-9")));
    EXPECT_FALSE(*q->ValidateUser(QStringLiteral("NOBODY"), QStringLiteral("First-Admin-9")));
    EXPECT_FALSE(*q->ValidateUser(QString(), QString()));
    // The quote and the condition must be treated as part of the name. If they reached the query
    // as SQL, the condition would be true for every operator.
    EXPECT_FALSE(*q->ValidateUser(QStringLiteral("ADMIN' or '1'='1"), QStringLiteral("x")));
    // Looks for the first demo operator who is not a supervisor, tries that one and stops.
    for (const auto &op : kv::newdb::demoOperators()) {
        if (!op.supervisor) {
            EXPECT_FALSE(*q->ValidateUser(QString::fromLatin1(op.operId), QStringLiteral("First-Admin-9"))) << op.operId;
            break;
        }
    }
}

TEST(QualifyEditors, SavedSettingsAreWhatTheGeneratorReads)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    s.saveSettings(*s.defaultSettings());
    QString cmUserSeen;
    TQualifyEditors::Setup setup;
    // Replaces the contact manager's field list and notes the user name, which is compared later
    // with the name the generator logs in with.
    setup.contactFields = [&](const QString &user, const QString &) -> kv::Result<QList<ContactManagerField>> {
        cmUserSeen = user;
        return QList<ContactManagerField>{{QStringLiteral("Company"), QStringLiteral("COMPANY")}};
    };
    auto q = openEditors(s, setup);
    ASSERT_TRUE(q);
    // The login comes before Initialize(), as in the wizard, where the login page is the first.
    ASSERT_TRUE(*q->ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("First-Admin-9")));
    ASSERT_TRUE(q->Initialize().ok());
    ASSERT_EQ(q->contactManagerFields().size(), 1);
    ASSERT_TRUE(q->SetTemplate(QStringLiteral("Standard")).ok());
    EXPECT_EQ(q->TemplateVariables()->Count(), 2);
    q->SetInquirySearchHelp(QStringLiteral("Type the number <b>from the e-mail</b>."));
    TXMLElement *location = q->PublishLocation();
    // The attribute has to receive the sealed form; protect() makes it, and the settings tree
    // stores just what it is given.
    location->Attributes().SetValue(QStringLiteral("ftppassword"), *q->protect(QStringLiteral("ftp-new")));
    ASSERT_TRUE(q->SaveSettings().ok());
    // Saving makes the stored content the new point of comparison.
    EXPECT_FALSE(q->ConfigChanged());

    // A change of letter case only is a change.
    location->Attributes().SetValue(QStringLiteral("folder"), s.siteDir.toUpper());
    // The path differs from the saved one only in its capitals, and on a file system that tells
    // them apart it is another folder.
    EXPECT_TRUE(q->ConfigChanged());
    location->Attributes().SetValue(QStringLiteral("folder"), s.siteDir);
    // Putting the old value back clears the change, so the settings are compared with what was
    // saved and not merely marked as touched.
    EXPECT_FALSE(q->ConfigChanged());

    // The generator opens the sealed password with the same key.
    auto box = kv::secrets::SecretBox::forServerFolder(s.serverDir);
    ASSERT_TRUE(box.ok());
    QStringList errors;
    RecordingStatus status;
    auto env = s.environment(&errors);
    // Only a pointer is handed over, so the box must stay alive until the run is over.
    env.secretBox = &*box;
    QString userSeen;
    env.openContacts = [&](const QString &user, const QString &password) -> kv::Result<ContactFieldReader> {
        userSeen = user;
        (void)password;
        // The reader answers every field with empty text, so the run needs no real contact
        // manager.
        return ContactFieldReader([](const QString &, const QString &) -> kv::Result<QString> { return QString(); });
    };
    EXPECT_TRUE(RunStatusGeneration(env, status)) << errors.join(QLatin1Char('\n')).toStdString();
    // The wizard and the generator must take the login name from the same setting.
    EXPECT_EQ(userSeen, cmUserSeen);
    QFile page(s.siteDir + QStringLiteral("/searchinquiry.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // Help text is meant as markup and goes into the page unchanged, unlike values from the
    // database, which are escaped.
    EXPECT_TRUE(page.readAll().contains("Type the number <b>from the e-mail</b>."));
}

TEST(QualifyEditors, TheBuiltInContactManagerListsItsFields)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    // No contactFields callback is given here, so Initialize() has to fetch the list through the
    // built-in link.
    auto q = openEditors(s);
    ASSERT_TRUE(q);
    ASSERT_TRUE(*q->ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("First-Admin-9")));
    auto r = q->Initialize();
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_FALSE(q->contactManagerFields().isEmpty());
    // Either form is acceptable, as long as the settings never hold a readable password.
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(attribute(q->settings().RootElement(), QStringLiteral("cmpassword")))
                || attribute(q->settings().RootElement(), QStringLiteral("cmpassword")).isEmpty());
}

TEST(QualifyEditors, ClosedDaysMustBeAWholeNumber)
{
    // Blank text is valid and means no cut-off, while "0" is a real limit of zero days. Blanks
    // around a number are ignored, so " 7 " gives 7, but a sign, a fraction or a trailing word is
    // refused.
    struct Case {
        const char *text;
        bool ok;
        int days; // -1: no cut-off
    } cases[] = {{"", true, -1}, {"  ", true, -1}, {"0", true, 0}, {"30", true, 30}, {" 7 ", true, 7},
                 {"abc", false, 0}, {"-1", false, 0}, {"3.5", false, 0}, {"7 days", false, 0}};
    for (const Case &c : cases) {
        auto r = TQualifyEditors::parseClosedDays(QString::fromLatin1(c.text));
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        // The value is looked at only for accepted text; -1 stands in for the empty optional,
        // which is why blank rows expect it.
        if (r.ok())
            EXPECT_EQ(r->value_or(-1), c.days) << c.text;
    }
}

// The wizard finds the data link in any letter case, as every other program
// does; it once looked for one spelling only and said the link was missing.
TEST(QualifyEditors, FindsTheDataLinkInAnyLetterCase)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    // The file is renamed first, while its folder still has the name used in the path; the folder
    // follows in the next step.
    ASSERT_TRUE(QDir(s.serverDir).rename(QStringLiteral("Configuration/KvConfig.udl"), QStringLiteral("Configuration/KVCONFIG.UDL")));
    ASSERT_TRUE(QDir(s.serverDir).rename(QStringLiteral("Configuration"), QStringLiteral("configuration")));
    EXPECT_NE(openEditors(s), nullptr);
}

TEST(QualifyEditors, AMissingServerFolderEndsTheWizardWithItsMessage)
{
    QTemporaryDir dir;
    kv::registry::IniRegistry registry(dir.filePath(QStringLiteral("r.ini")));
    TQualifyEditors::Setup setup;
    setup.registry = &registry;
    // With an empty registry no server folder can be found. create() hands the message back to its
    // caller, who decides how to show it.
    auto q = TQualifyEditors::create(setup);
    ASSERT_FALSE(q.ok());
    EXPECT_EQ(q.error(), QStringLiteral("Unable to start Quenlix Kelvaro Inquiry Status wizard.\r\nIt does not appear that Kelvaro is "
                                        "installed on this machine."));
}

#include <peers/peerprocess.h>
#include <statusconfig/ftptest.h>
#include <statusconfig/overview.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

namespace {

// A process started from the test that prints a line when it is ready.
struct ReadyPeer {
    kvtest::peers::PeerProcess process;
    QString seen;
    // Returns true once the ready text has appeared, and false if the process cannot be started,
    // ends early or stays silent for 20 seconds. What it printed stays in seen for the failure
    // message.
    bool start(const QString &program, const QStringList &args, const QString &folder, const QString &ready)
    {
        if (!process.start(program, args, 300, folder))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            process.process()->waitForReadyRead(200);
            // Output is collected over all rounds because the ready text may arrive in pieces.
            seen += QString::fromUtf8(process.process()->readAll());
            if (seen.contains(ready))
                return true;
            // Checked after the output has been read, so a ready text printed just before the
            // process ended is still noticed.
            if (process.process()->state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
};

} // namespace

TEST(FtpTest, UploadsReadsBackOverHttpAndRemovesTheTestPage)
{
    statusApp();
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("ftp"));
    // This folder is reached in two ways: as "www" below the FTP home and as the root of the web
    // server. A page uploaded by FTP can therefore be read back over HTTP.
    QDir().mkpath(home + QStringLiteral("/www"));
    ReadyPeer ftp;
    const quint16 ftpPort = kvtest::peers::freeLocalPort();
    ASSERT_TRUE(ftp.start(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(KV_STATUS_TEST_DIR "/ftp_peer.py"), QStringLiteral("--port"), QString::number(ftpPort),
                           QStringLiteral("--home"), home, QStringLiteral("--password"), QStringLiteral("ftp-secret")},
                          home, QStringLiteral("READY")))
        << ftp.seen.toStdString();
    ReadyPeer http;
    const quint16 httpPort = kvtest::peers::freeLocalPort();
    // The -u switch turns off Python's output buffering; without it the line waited for could sit
    // in the buffer until the time is up.
    ASSERT_TRUE(http.start(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(httpPort),
                            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), home + QStringLiteral("/www")},
                           home, QStringLiteral("Serving HTTP")))
        << http.seen.toStdString();

    // One row passes, and each of the others breaks a single stage: the login, the change of
    // directory, or the reading back over HTTP.
    struct Case {
        const char *password;
        const char *directory;
        bool goodHttp;
        bool expected;
        const char *line;
    } cases[] = {
        {"ftp-secret", "www", true, true, "//HTTP and FTP files match."},
        {"wrong", "www", true, false, "//Unable to login to ftp server."},
        {"ftp-secret", "nowhere", true, false, "//Server directory \"nowhere\" not found"},
        {"ftp-secret", "www", false, false, "//Test Failed.  See above for error messages."},
    };
    for (const Case &c : cases) {
        TFtpTest test;
        test.HostName = QStringLiteral("127.0.0.1:%1").arg(ftpPort);
        test.Username = QStringLiteral("publisher");
        test.Password = QString::fromLatin1(c.password);
        test.FtpDirectory = QString::fromLatin1(c.directory);
        // "/elsewhere" does not exist below the web root, so in that row the upload succeeds and
        // only the comparison fails.
        test.HttpDirectory = QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort).arg(c.goodHttp ? QString() : QStringLiteral("/elsewhere"));
        EXPECT_EQ(test.ExecuteTest(), c.expected) << c.password << " " << c.directory;
        const QString all = test.lines().join(QLatin1Char('\n'));
        EXPECT_TRUE(test.lines().contains(QString::fromLatin1(c.line))) << all.toStdString();
        EXPECT_EQ(test.lines().last(), c.expected ? QStringLiteral("//Test Successfull") : QStringLiteral("//Test Failed.  See above for error messages."));
        // The command is logged with stars in place of the password, and the next check makes sure
        // it does not turn up on any other line either.
        EXPECT_TRUE(all.contains(QStringLiteral("(ftp)<<=PASS *"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QString::fromLatin1(c.password))) << all.toStdString();
        // The test page never stays on the server.
        EXPECT_FALSE(QFile::exists(home + QStringLiteral("/www/qnkvstattest.htm")));
    }
}

TEST(Overview, SummarisesTheSettingsInWords)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    auto settings = s.defaultSettings();
    TXMLElement *contacts = settings->GetElement(QStringLiteral("contactfilter"));
    // Adds a second row to the one the default settings bring, so that joining words and
    // parentheses appear in the summary.
    TXMLElement *second = contacts->AddElement(QStringLiteral("item"));
    second->Attributes().SetValue(QStringLiteral("userow"), QStringLiteral("1"));
    second->Attributes().SetValue(QStringLiteral("openparen"), QStringLiteral("1"));
    second->Attributes().SetValue(QStringLiteral("closeparen"), QStringLiteral("1"));
    second->Attributes().SetValue(QStringLiteral("cmfield"), QStringLiteral("CITY"));
    // The summary uses this display name, so the line reads "City" and not "CITY".
    second->Attributes().SetValue(QStringLiteral("cmdisplayfield"), QStringLiteral("City"));
    second->Attributes().SetValue(QStringLiteral("operator"), QStringLiteral("7"));
    second->Attributes().SetValue(QStringLiteral("value"), QStringLiteral("River"));
    // A row's join word is printed after that row: 0 gives "and", and it appears even though no
    // further row in use follows.
    second->Attributes().SetValue(QStringLiteral("join"), QStringLiteral("0"));
    // A row without userow is left out of the summary.
    contacts->AddElement(QStringLiteral("item"))->Attributes().SetValue(QStringLiteral("cmfield"), QStringLiteral("unused"));
    s.saveSettings(*settings);
    TQualifyEditors::Setup setup;
    setup.registry = s.registry.get();
    auto q = TQualifyEditors::create(setup);
    ASSERT_TRUE(q.ok()) << q.error().toStdString();
    // The callback decides whether a line still fits, here up to 80 characters. The field list
    // breaks after "Status," at 71 characters, because " Description," would make it 84; the rest
    // goes on an indented line.
    const QStringList lines = overviewLines(**q, [](const QString &t) { return t.size() <= 80; });
    // Both lists are compared as one joined text, so a failure shows the differing lines instead
    // of two list objects.
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), QStringList({
                         QStringLiteral("//Last Run"),
                         QStringLiteral("Never"),
                         QStringLiteral("//Include Contacts Where"),
                         QStringLiteral("COMPANY not = \"birch dental\" or "),
                         QStringLiteral("(City begins with \"River\") and "),
                         QStringLiteral("//Include Inquiries Where"),
                         QStringLiteral("All Inquiries"),
                         QStringLiteral("Limit to only inquiries open and closed within  days."),
                         QStringLiteral("//Generate using Template"),
                         QStringLiteral("Template = Standard"),
                         QStringLiteral("Email index will be generated"),
                         QStringLiteral("Phone index will be generated"),
                         QStringLiteral("Fields to be displayed on details page include: Inquiry Number, Status,"),
                         QStringLiteral("    Description, Contact Name, Company, Last Worked On, Finished"),
                     }).join(QLatin1Char('\n')).toStdString());
}

#include <statusconfig/wizardpages.h>
#include <testsupport.h>

namespace {

// Goes through every page as an administrator would and saves; returns the
// editors for further checks.
void walkTheWizard(StatusServer &s)
{
    // Runs in a helper without a return value, so a failed ASSERT leaves only this function; the
    // caller has to ask HasFatalFailure() before it goes on.
    TQualifyEditors::Setup setup;
    setup.registry = s.registry.get();
    setup.contactFields = [](const QString &, const QString &) -> kv::Result<QList<ContactManagerField>> {
        return QList<ContactManagerField>{{QStringLiteral("City"), QStringLiteral("CITY")}, {QStringLiteral("Company"), QStringLiteral("COMPANY")}};
    };
    auto created = TQualifyEditors::create(setup);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    TQualifyEditors &q = **created;

    // Login.
    EXPECT_EQ(wizardNextIndex(LoginPage, q), ContactFilterPage);
    ASSERT_TRUE(*q.ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("First-Admin-9")));
    ASSERT_TRUE(q.Initialize().ok());

    // Contacts: everyone except one company.
    FilterPageModel contacts(q, FilterPageModel::Kind::Contacts);
    contacts.load();
    ASSERT_EQ(contacts.rowCount(), 1);
    contacts.setMode(FilterPageModel::Mode::Simple);
    FilterRow row;
    row.useRow = true;
    // Index into the field list returned above, where 0 is City and 1 is Company.
    row.field = 1;
    row.op = 1;
    row.value = QStringLiteral("Birch Dental");
    contacts.writeRow(0, row);
    EXPECT_EQ(contacts.rowCount(), 2); // a used last row gets an empty one after it
    EXPECT_FALSE(contacts.andOrVisible());
    contacts.leave();
    // Leaving the page must not add another empty row after the one that is already there.
    EXPECT_EQ(contacts.rowCount(), 2);

    // Inquiries: products beginning "Ledger", closed within 30 days.
    FilterPageModel inquiries(q, FilterPageModel::Kind::Inquiries);
    inquiries.load();
    // This value comes from the wizard itself, since the walk has not saved any settings yet.
    EXPECT_EQ(inquiries.closedDaysText(), QStringLiteral("25"));
    inquiries.setMode(FilterPageModel::Mode::Simple);
    FilterRow product;
    product.useRow = true;
    // A row refers to its field by index, so the position of PRODUCT is looked up by name and does
    // not depend on the order of the list.
    for (int i = 0; i < q.inquiryFields().size(); ++i)
        if (q.inquiryFields().at(i).fieldName == QLatin1String("PRODUCT"))
            product.field = i;
    // Relies on a new row having a negative field index, which remains if PRODUCT is not found.
    ASSERT_GE(product.field, 0);
    product.op = 7;
    product.value = QStringLiteral("Ledger");
    inquiries.writeRow(0, product);
    // Text that is refused gives an error; the valid number entered next is the one that counts.
    EXPECT_FALSE(inquiries.setClosedDays(QStringLiteral("abc")).ok());
    EXPECT_TRUE(inquiries.setClosedDays(QStringLiteral("30")).ok());
    inquiries.leave();

    // Theme, lookups, fields, the theme's own fields, location.
    ASSERT_TRUE(q.SetTemplate(QStringLiteral("Standard")).ok());
    EXPECT_EQ(wizardNextIndex(IndexTypesPage, q), SelectDataFieldsPage);
    IndexOptions options = loadIndexOptions(q);
    options.email = true;
    options.phone = true;
    // The line break inside the text is deliberate: the published page is later searched for the
    // same CRLF.
    options.inquiryHelp = QStringLiteral("<p>Your inquiry number\r\nis in our e-mail.</p>");
    saveIndexOptions(q, options);
    DetailFieldLists lists = loadDetailFields(q);
    EXPECT_TRUE(lists.display.isEmpty());
    saveDetailFields(q, {QStringLiteral("Inquiry Number"), QStringLiteral("Status"), QStringLiteral("Description"), QStringLiteral("Company")});
    EXPECT_EQ(loadDetailFields(q).display.size(), 4);
    const auto lines = loadTemplateFields(q);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.first().prompt, QStringLiteral("Company name shown on every page"));
    // Values are set by variable name, not by the prompt shown to the user; this one is later
    // looked for on the published page.
    setTemplateFieldValue(q, QStringLiteral("COMPANYNAME"), QStringLiteral("Walk-Through Support Desk"));
    q.PublishLocation()->Attributes().SetValue(QStringLiteral("mode"), QStringLiteral("Folder"));
    q.PublishLocation()->Attributes().SetValue(QStringLiteral("folder"), s.siteDir);
    EXPECT_EQ(wizardNextIndex(PublishLocationPage, q), OverviewPage);
    // This mark makes the wizard go from the login straight to the overview the next time, as the
    // last check shows.
    q.settings().RootElement()->Attributes().SetValue(QStringLiteral("completedwizard"), QStringLiteral("true"));
    EXPECT_TRUE(q.ConfigChanged());
    ASSERT_TRUE(q.SaveSettings().ok());
    EXPECT_EQ(wizardNextIndex(LoginPage, q), OverviewPage);
}

} // namespace

TEST(WizardWalk, NavigationFollowsThePageTable)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    TQualifyEditors::Setup setup;
    setup.registry = s.registry.get();
    auto q = TQualifyEditors::create(setup);
    ASSERT_TRUE(q.ok());
    // The options that decide which pages are shown belong to the template, so one is chosen
    // before the navigation is asked.
    ASSERT_TRUE((*q)->SetTemplate(QStringLiteral("Standard")).ok());
    // Both tables are indexed by page, and -1 means that there is no page that way. Page 1 has no
    // previous page either, so nobody goes back to the login.
    const int expectedNext[] = {1, 2, 3, 4, 5, 6, 7, 8, -1};
    const int expectedPrev[] = {-1, -1, 1, 2, 3, 4, 5, 6, 7};
    for (int page = 0; page <= 8; ++page) {
        EXPECT_EQ(wizardNextIndex(page, **q), expectedNext[page]) << page;
        EXPECT_EQ(wizardPrevIndex(page, **q), expectedPrev[page]) << page;
        EXPECT_FALSE(wizardFrameClass(page).isEmpty());
    }
    // Without the field chooser the field page is skipped both ways.
    (*q)->TemplateOptions()->Attributes().SetValue(QStringLiteral("allowfieldchooser"), QStringLiteral("False"));
    EXPECT_EQ(wizardNextIndex(IndexTypesPage, **q), TemplateFieldsPage);
    EXPECT_EQ(wizardPrevIndex(TemplateFieldsPage, **q), IndexTypesPage);
}

TEST(WizardWalk, EveryPageWritesSettingsThatTheGeneratorPublishes)
{
    for (auto engine : {StatusServer::Engine::SQLite, StatusServer::Engine::PostgreSQL}) {
        // The PostgreSQL round is left out when no server is available; the SQLite round has run
        // by then.
        if (engine == StatusServer::Engine::PostgreSQL && !kvtest::pgServer())
            continue;
        StatusServer s;
        ASSERT_EQ(s.setUp(engine), QString());
        walkTheWizard(s);
        // Stops here if the walk was broken off, because the generator would then run on
        // half-finished settings.
        if (HasFatalFailure())
            return;
        // The generator reads what the wizard wrote, sealed passwords and all,
        // through the real contact-manager link.
        auto box = kv::secrets::SecretBox::forServerFolder(s.serverDir);
        ASSERT_TRUE(box.ok());
        QStringList errors;
        RecordingStatus status;
        // openContacts is not replaced here, so the filter is answered by the real link, using the
        // login stored by the wizard.
        auto env = s.environment(&errors);
        env.secretBox = &*box;
        ASSERT_TRUE(RunStatusGeneration(env, status)) << errors.join(QLatin1Char('\n')).toStdString()
                                                      << status.work.join(QLatin1Char('\n')).toStdString();
        QFile search(s.siteDir + QStringLiteral("/searchinquiry.htm"));
        ASSERT_TRUE(search.open(QIODevice::ReadOnly));
        const QByteArray page = search.readAll();
        EXPECT_TRUE(page.contains("Walk-Through Support Desk"));
        EXPECT_TRUE(page.contains("<p>Your inquiry number\r\nis in our e-mail.</p>"));
        EXPECT_TRUE(QFile::exists(s.siteDir + QStringLiteral("/searchphone.htm")));
        // The row written on the contacts page has to take effect in the generator, which leaves
        // this company out.
        EXPECT_FALSE(QFile::exists(s.siteDir + QStringLiteral("/index_contact_BirchDental.htm")));
        const QStringList built = QDir(s.siteDir).entryList({QStringLiteral("inq*.htm")});
        // Shows that the two filters together still let something through; a site without inquiry
        // pages would satisfy the check for the left-out company too.
        EXPECT_FALSE(built.isEmpty());
        EXPECT_TRUE(built.contains(QStringLiteral("inq77-0001SMITH.htm")));
    }
}
