/*
 * Checks how stored settings text becomes typed values, from single strings up to a whole database
 * table. Text made of name=value lines goes into a SettingsGroup, the read functions turn a group
 * into fields with defaults, and loadServiceSettings does the same for groups it takes from a
 * table or from memory. The expected values fix the defaults and the edge cases, such as text that
 * is not a number or a row that is not there. The last test covers cutting text to a column width
 * and shares nothing with the others.
 */
#include <services/common/datetimenumber.h>
#include <services/common/servicesettings.h>
#include <services/common/textfit.h>

#include <db/connection.h>
#include <newdb/newdatabase.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::services;

TEST(SettingsValues, BooleanAndIntegerForms)
{
    struct Row { std::optional<QString> value; bool fallback; bool expected; };
    // For a value that can be read, the fallback is the opposite of the expected result: "0" has
    // fallback true and must still give false. Unknown text such as "yes" comes with both
    // fallbacks, since only a result that follows the fallback shows that the text was not read as
    // a value.
    const Row rows[] = {
        {QStringLiteral("-1"), false, true}, {QStringLiteral("1"), false, true}, {QStringLiteral("0"), true, false},
        {QStringLiteral("TRUE"), false, true}, {QStringLiteral("false"), true, false},
        {QStringLiteral("yes"), true, true}, {QStringLiteral("yes"), false, false}, {QString(), true, true},
        {std::nullopt, true, true}, {QStringLiteral(" 2 "), false, true},
        // Only whole numbers are numbers here; anything else gives the default.
        {QStringLiteral("0.5"), false, false}, {QStringLiteral("0.5"), true, true},
        {QStringLiteral("nan"), false, false}, {QStringLiteral("1e3"), false, false},
        {QStringLiteral("0.0"), true, true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(settingBool(r.value, r.fallback), r.expected) << r.value.value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_EQ(settingInt(QStringLiteral("42"), 3), 42);
    // One stray character voids the number: the result is the fallback 3, not the leading 4.
    EXPECT_EQ(settingInt(QStringLiteral("4x"), 3), 3);
    EXPECT_EQ(settingInt(std::nullopt, 3), 3);
}

TEST(SettingsGroup, CaseInsensitiveNamesFirstMatchAndMergeOrder)
{
    // These lines end in CR LF and those of the next group in LF alone. Both must split cleanly,
    // or the 1 expected below would carry a CR.
    const SettingsGroup scheduler(QStringLiteral("ScheduleISP=1\r\nISPCheckStatus=30\r\nisp=x"));
    const SettingsGroup postOffice(QStringLiteral("ScheduleIsp=0\nSENDMETHOD=postoffice\nvalue=a=b\n"));
    // Both groups set ScheduleIsp, in different spellings. The first argument wins, so the
    // scheduler's 1 hides the post office's 0, while a name found only in the second group still
    // comes through.
    const SettingsGroup merged = SettingsGroup::merged(scheduler, postOffice);
    EXPECT_EQ(merged.value(QStringLiteral("scheduleisp")), QStringLiteral("1"));
    // Only the first equals sign splits a line; later ones belong to the value.
    EXPECT_EQ(merged.value(QStringLiteral("VALUE")), QStringLiteral("a=b"));
    EXPECT_EQ(merged.value(QStringLiteral("missing")), std::nullopt);
    EXPECT_TRUE(merged.hasContent());
    EXPECT_FALSE(SettingsGroup(QStringLiteral(" \r\n  \r\n")).hasContent());
}

TEST(ServiceSettings, SchedulerPlansAndHolidays)
{
    const int newYear = dayNumber(QDate(2027, 1, 1));
    // Each arg call fills the lowest place marker left, so %1 becomes New Year's day number and %2
    // that of Christmas.
    const SettingsGroup g(QStringLiteral("ScheduleAdvanced=-1\nAdvSchMon=NNNNNNNNYYYYYYYYYNNNNNNN\nIspSchSun=YN\n"
                                         "ScheduleHolidays=True\nHolidayCount=4\nHoliday1=0;Nothing\n"
                                         "Holiday2=%1;New Year\nHoliday3=abc;Bad\nHoliday4=%2;Christmas; Day\n")
                              .arg(newYear)
                              .arg(dayNumber(QDate(2026, 12, 25))));
    const SchedulerSettings s = SchedulerSettings::read(g);
    EXPECT_TRUE(s.scheduleAdvanced);
    EXPECT_FALSE(s.scheduleIsp);
    EXPECT_EQ(s.ispCheckStatusMinutes, 60);
    // Four holidays are declared and two remain: day 0 and the non-numeric "abc" are dropped and
    // the rest close up, so Holiday2 lands at index 0.
    ASSERT_EQ(s.holidays.size(), 2);
    EXPECT_EQ(s.holidays[0].name, QStringLiteral("New Year"));
    // Only the first semicolon separates the day from the name.
    EXPECT_EQ(s.holidays[1].name, QStringLiteral("Christmas; Day"));
    EXPECT_TRUE(s.isHoliday(QDate(2027, 1, 1)));
    EXPECT_FALSE(s.isHoliday(QDate(2027, 1, 2)));

    // Plans are indexed by weekday with Sunday at 0. 14 December 2026 is a Monday, so this is the
    // AdvSchMon text.
    const auto &monday = s.emailPlans[sundayFirstIndex(QDate(2026, 12, 14))];
    ASSERT_TRUE(monday.has_value());
    // A plan has one letter for each hour from midnight. Here eight N are followed by nine Y, so
    // hours 8 to 16 are on, and the four checks sit on both sides of each change.
    EXPECT_EQ(currentHourLetter(monday, 7), QStringLiteral("N"));
    EXPECT_EQ(currentHourLetter(monday, 8), QStringLiteral("Y"));
    EXPECT_EQ(currentHourLetter(monday, 16), QStringLiteral("Y"));
    EXPECT_EQ(currentHourLetter(monday, 17), QStringLiteral("N"));
    // A missing plan: the current-hour check reads "Y" at midnight only, the search finds nothing.
    EXPECT_FALSE(s.emailPlans[0].has_value());
    EXPECT_EQ(currentHourLetter(s.emailPlans[0], 0), QStringLiteral("Y"));
    EXPECT_EQ(currentHourLetter(s.emailPlans[0], 1), QString());
    EXPECT_EQ(plannedHourLetter(s.emailPlans[0], 0), QString());
    // A short plan: "Y" in the hour just past its end.
    EXPECT_EQ(currentHourLetter(s.ispPlans[0], 2), QStringLiteral("Y"));
    // The same rule as for the missing plan, with length 2 in place of 0: currentHourLetter gives
    // "Y" at the index equal to the length, while plannedHourLetter has no letter there.
    EXPECT_EQ(plannedHourLetter(s.ispPlans[0], 2), QString());
}

TEST(ServiceSettings, PostOfficeDefaultsAndAccounts)
{
    const SettingsGroup g(QStringLiteral(
        "SENDMETHOD=postoffice\nOUTBOX=   \nSENT=\\\\fileserver\\kv\\Sent\nINBOX=/data/in\n"
        "MAILUSER=pop\nMAILPASSWORD=pop-secret\nSmtpServer=smtp.example.com\nSmtpAccount=smtpuser\n"
        "SmtpPassword=smtp-secret\nMultipleSmtp=-1\n"
        "SmtpAccounts={\"sales@example_com\":{\"ManagedEmailAddress\":\"sales@example.com\",\"SmtpServer\":\"s1\","
        "\"SmtpAccount\":\"a1\",\"SmtpPassword\":\"p1\",\"Other\":1}}\n"));
    // The mapper turns the stored share prefix into a local path; that is how SENT becomes
    // /srv/kv/Sent/ below.
    const kv::fs::StoredPathMapper mapper({{QStringLiteral("\\\\fileserver\\kv"), QStringLiteral("/srv/kv")}});
    const PostOfficeSettings s = PostOfficeSettings::read(g, kv::ServerFolder::fromStored(QStringLiteral("/srv/kv"), mapper));
    EXPECT_TRUE(s.postOfficeSends());
    // With no POP3CheckFrequency in the text the two fields take different defaults, so one cannot
    // replace the other.
    EXPECT_EQ(s.pop3CheckFrequency, 3);
    EXPECT_EQ(s.pop3CheckFrequencyDisplay, 15);
    // A value of spaces alone counts as not set and gives the default folder under the server
    // folder.
    EXPECT_EQ(s.outboxDir, QStringLiteral("/srv/kv/PostOfficeBoxes/Out/"));
    EXPECT_EQ(s.sentDir, QStringLiteral("/srv/kv/Sent/"));
    // A path the mapper has no entry for is kept, and gains the closing slash.
    EXPECT_EQ(s.inboxDir, QStringLiteral("/data/in/"));
    EXPECT_EQ(s.deletedDir, QStringLiteral("/srv/kv/PostOfficeBoxes/Deleted/"));
    // UseSmtpLogon missing: the SMTP account logs in.
    EXPECT_TRUE(s.useSmtpLogon);
    EXPECT_EQ(s.sharedSmtpUser(), QStringLiteral("smtpuser"));
    EXPECT_EQ(s.sharedSmtpPasswordStored(), QStringLiteral("smtp-secret"));
    // An empty optional keeps "not set" apart from a stored false.
    EXPECT_EQ(s.deleteMsgsFromServer, std::nullopt);
    ASSERT_TRUE(s.smtpAccountsValid);
    // The JSON key has an underscore where the address has its last dot, yet the lookup takes the
    // plain address. The extra member "Other" does not make the accounts invalid.
    const auto account = s.accountForSender(QStringLiteral("sales@example.com"));
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->smtpServer, QStringLiteral("s1"));
    EXPECT_EQ(account->smtpPasswordStored, QStringLiteral("p1"));
    EXPECT_FALSE(s.accountForSender(QStringLiteral("other@example.com")).has_value());

    // The opposite choices: UseSmtpLogon=0 makes the shared login use the MAILUSER pair, and
    // another SENDMETHOD turns post office sending off. Broken account JSON clears only
    // smtpAccountsValid; the other fields are still read.
    const PostOfficeSettings pop =
        PostOfficeSettings::read(SettingsGroup(QStringLiteral("UseSmtpLogon=0\nMAILUSER=pop\nMAILPASSWORD=pp\n"
                                                              "SENDMETHOD=MAPI\nSmtpAccounts=[broken")),
                                 kv::ServerFolder::fromStored(QStringLiteral("/srv/kv/")));
    EXPECT_FALSE(pop.postOfficeSends());
    EXPECT_EQ(pop.sharedSmtpUser(), QStringLiteral("pop"));
    EXPECT_EQ(pop.sharedSmtpPasswordStored(), QStringLiteral("pp"));
    EXPECT_FALSE(pop.smtpAccountsValid);
    EXPECT_EQ(pop.inboxDir, QStringLiteral("/srv/kv/PostOfficeBoxes/In/"));
}

TEST(ServiceSettings, EscalationAndTimeFile)
{
    struct Row { const char *notification; int expected; };
    // Of the whole numbers tried, those outside 0 to 2 become 2, negative ones too, so 7 does not
    // switch notices off. Text that is no number gives 0.
    for (const Row &r : {Row{"0", 0}, Row{"1", 1}, Row{"2", 2}, Row{"7", 2}, Row{"-3", 2}, Row{"x", 0}}) {
        const auto s = EscalationServerSettings::read(
            SettingsGroup(QStringLiteral("EMailNotification=%1").arg(QLatin1String(r.notification))));
        EXPECT_EQ(s.emailNotification, r.expected) << r.notification;
    }
    const auto s = EscalationServerSettings::read(
        SettingsGroup(QStringLiteral("UseEscSvr=True\nEscSvrSMTPSendAuth=1\nEscSvrSMTPServer=esc")));
    EXPECT_TRUE(s.useEscSvr);
    EXPECT_FALSE(s.sendAuth); // only "-1" switches it on
    EXPECT_EQ(s.escIntervalMinutes, 15);
    EXPECT_EQ(s.escIntervalDisplayMinutes, 10);
    EXPECT_TRUE(TimeFileSettings::read(SettingsGroup(QStringLiteral("TimeLineEvents=-1"))).timeLineEvents);
}

// The groups come from the GlobalSettings table of a real database (read
// through the settings store); group names match in any case, and a missing
// row is an empty group.
TEST(ServiceSettings, ReadFromGlobalSettingsTable)
{
    // Declared first so that it is destroyed last, after the connection has let go of the database
    // file inside it.
    QTemporaryDir dir;
    kv::db::DataLink link;
    link.provider = kv::db::Provider::SQLite;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = dir.filePath(QStringLiteral("kv.db"));
    auto connection = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
    ASSERT_TRUE(connection.ok()) << connection.error().toStdString();
    auto &db = **connection;
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("secret-for-tests");
    ASSERT_TRUE(kv::newdb::createSchema(db, options).ok());
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM GlobalSettings")).ok());
    // No row belongs to the time file settings, so timeLineEvents below must come from its
    // default.
    const std::pair<const char *, const char *> rows[] = {
        {"SCHEDULER", "ScheduleAdvanced=0\r\nISPCheckStatus=45"},
        {"PostOffice", "SENDMETHOD=POSTOFFICE\r\nPOP3CheckFrequency=5"},
        {"EscServer", "UseEscSvr=-1\r\nEscInterval=20"},
    };
    for (const auto &[key, data] : rows)
        ASSERT_TRUE(db.insert(QStringLiteral("GlobalSettings"), QStringLiteral("GlobalSettings_ID"),
                              {{QStringLiteral("DATAKEY"), QString::fromLatin1(key)},
                               {QStringLiteral("DATA"), QString::fromLatin1(data)}})
                        .ok());
    GlobalSettingsTable table(db);
    auto settings = loadServiceSettings(table, kv::ServerFolder::fromStored(dir.path()));
    ASSERT_TRUE(settings.ok()) << settings.error().toStdString();
    EXPECT_TRUE(settings->hasSettings());
    EXPECT_EQ(settings->scheduler.ispCheckStatusMinutes, 45);
    EXPECT_TRUE(settings->postOffice.postOfficeSends());
    EXPECT_EQ(settings->postOffice.pop3CheckFrequency, 5);
    EXPECT_TRUE(settings->escalation.useEscSvr);
    EXPECT_EQ(settings->escalation.escIntervalMinutes, 20);
    EXPECT_FALSE(settings->timeFile.timeLineEvents);
    EXPECT_EQ(settings->merged.value(QStringLiteral("pop3checkfrequency")), QStringLiteral("5"));

    // A missing row is no error: the result is ok and holds an empty optional.
    auto missing = table.groupText(QStringLiteral("NOSUCHGROUP"));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());

    // A table that cannot be read must fail the load and not pass for default settings. The error
    // names the group being read.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE GlobalSettings")).ok());
    auto broken = loadServiceSettings(table, kv::ServerFolder::fromStored(dir.path()));
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error().contains(QStringLiteral("SCHEDULER")));
    EXPECT_EQ(broken.errorKind(), kv::ErrorKind::Database);
}

TEST(ServiceSettings, NoRowsMeansDefaults)
{
    MemorySettingsGroups groups;
    auto settings = loadServiceSettings(groups, kv::ServerFolder::fromStored(QStringLiteral("/srv/kv")));
    ASSERT_TRUE(settings.ok());
    // The load succeeds and the fields hold defaults, so hasSettings is what tells a caller that
    // nothing was stored.
    EXPECT_FALSE(settings->hasSettings());
    EXPECT_FALSE(settings->scheduler.scheduleAdvanced);
    EXPECT_EQ(settings->postOffice.outboxDir, QStringLiteral("/srv/kv/PostOfficeBoxes/Out/"));
}

TEST(TextFit, CutToWidthKeepsWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Row { QString text; int width; QString expected; };
    // Widths count UTF-16 units. For "ab" plus the emoji, width 3 would end between the halves of
    // the pair, so only "ab" stays; width 4 takes it all. Width 0 means no limit.
    const Row rows[] = {
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abc"), 0, QStringLiteral("abc")},
        {QStringLiteral("ab") + emoji, 3, QStringLiteral("ab")},
        {QStringLiteral("ab") + emoji, 4, QStringLiteral("ab") + emoji},
        {emoji + QStringLiteral("x"), 2, emoji},
    };
    for (const Row &r : rows)
        EXPECT_EQ(cutToWidth(r.text, r.width), r.expected) << r.text.toStdString() << " " << r.width;
}
