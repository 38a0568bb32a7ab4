// One generator run over a demo help desk: the pages, the contact filter's
// effect, escaping, the report files beside the status root, folder
// publishing, and the published site checked in headless Chromium.

#include "statusfixture.h"

#include <generator/sitekeys.h>
#include <status/settings/statussettings.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <testsupport.h>

#include <gtest/gtest.h>

using namespace kvtest;
using kv::status::RunStatusGeneration;

namespace {

// Gives empty text for a missing file. A check that some text is absent would then pass by itself,
// so such a check needs another one showing that the file was read.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(StatusRun, BuildsThePagesAndPublishesThemToAFolder)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    s.saveSettings(*s.defaultSettings());
    QStringList errors;
    RecordingStatus status;
    // On failure the message shows both the reported errors and the work log, since the errors
    // alone may not tell how far the run got.
    ASSERT_TRUE(RunStatusGeneration(s.environment(&errors), status)) << errors.join(QLatin1Char('\n')).toStdString()
                                                                     << status.work.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(status.steps.first(), QStringLiteral("=== BEGIN INQUIRY STATUS GENERATION ==="));
    EXPECT_TRUE(status.steps.contains(QStringLiteral("Evaluating Contacts/Building Pages")));
    // The closing line is followed by one empty line, so it stands second from the end.
    EXPECT_EQ(status.lines.at(status.lines.size() - 2), QStringLiteral("=== END INQUIRY STATUS GENERATION ==="));
    EXPECT_TRUE(status.lines.last().isEmpty());

    const QString build = s.rootDir + QStringLiteral("build/");
    for (const char *name : {"searchinquiry.htm", "searchemail.htm", "searchphone.htm", "nocompanyinquiries.htm",
                             "noemailinquiries.htm", "nophoneinquiries.htm", "blank.gif", "status.css"})
        EXPECT_TRUE(QFile::exists(build + QString::fromLatin1(name))) << name;

    // The contact filter left out every inquiry of one company.
    const QStringList birch = s.inquiriesOfCompany(QStringLiteral("Birch Dental"));
    // Without this check a demo database with no inquiries for the company would leave the loop
    // below with nothing to test.
    ASSERT_FALSE(birch.isEmpty());
    const QString generated = readText(s.rootDir + QStringLiteral("generated.lst"));
    for (const QString &n : birch) {
        // The line end is part of the search, so a number that is only the beginning of a longer
        // one does not count as a match.
        EXPECT_FALSE(generated.contains(n + QStringLiteral("\r\n"))) << n.toStdString();
        // Inquiry pages are named "inq", then the key made from number and company, then ".htm",
        // as in inq77-0001SMITH.htm.
        EXPECT_FALSE(QFile::exists(build + QStringLiteral("inq") + kv::status::inquiryKey(n, QStringLiteral("Birch Dental")) + QStringLiteral(".htm")));
    }
    // Company index names drop blanks and punctuation: "Birch Dental" becomes BirchDental, and
    // "Smith & <Sons>" becomes SmithSons further down.
    EXPECT_FALSE(QFile::exists(build + QStringLiteral("index_contact_BirchDental.htm")));
    const auto sample = s.sampleInquiry();
    ASSERT_FALSE(sample.number.isEmpty());
    EXPECT_TRUE(generated.contains(sample.number + QStringLiteral("\r\n")));

    // Data values are escaped wherever they appear.
    const QString markup = readText(build + QStringLiteral("inq") + kv::status::inquiryKey(s.markupInquiry, QStringLiteral("Smith & <Sons>"))
                                    + QStringLiteral(".htm"));
    // The page must have been read before the check for a missing script tag below means anything.
    ASSERT_FALSE(markup.isEmpty());
    EXPECT_TRUE(markup.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more")));
    EXPECT_TRUE(markup.contains(QStringLiteral("Inquiry Status for Smith &amp; &lt;Sons&gt;")));
    EXPECT_TRUE(markup.contains(QStringLiteral("Sam &lt;b&gt;Smith&lt;/b&gt;")));
    // Complements the check for the escaped form: the same value must not also appear raw in
    // another place on the page.
    EXPECT_FALSE(markup.contains(QStringLiteral("<script>alert")));
    EXPECT_TRUE(markup.contains(QStringLiteral("\r\n")));
    const QString companyIndex = readText(build + QStringLiteral("index_contact_SmithSons.htm"));
    EXPECT_TRUE(companyIndex.contains(QStringLiteral("<h3>Inquiry Status for Smith &amp; &lt;Sons&gt;</h3>")));
    EXPECT_TRUE(companyIndex.contains(QStringLiteral("&lt;script&gt;")));
    // The marker images of the three lookups.
    EXPECT_TRUE(QFile::exists(build + QStringLiteral("sam_smith-sons_example.gif")));
    EXPECT_TRUE(QFile::exists(build + QStringLiteral("5550107788.gif")));
    EXPECT_TRUE(QFile::exists(build + QStringLiteral("77-0001SMITH.gif")));
    // A phone number gets an index page as well as its marker image, both named by the digits
    // alone.
    EXPECT_TRUE(QFile::exists(build + QStringLiteral("index5550107788.htm")));

    // Report files go beside the status root.
    EXPECT_TRUE(readText(s.rootDir + QStringLiteral("StatusGenReport.pdf")).startsWith(QStringLiteral("%PDF")));
    EXPECT_TRUE(readText(s.rootDir + QStringLiteral("stacklog.txt")).contains(QStringLiteral("FINAL RESULT")));
    // A report path taken as relative would end up in the working directory instead of beside the
    // status root.
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/generated.lst")));

    // The folder holds exactly the built site.
    EXPECT_EQ(buildFileList(s.siteDir), buildFileList(build));

    // The published site works in a real browser.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // The script receives the values of one sample inquiry to look up by number, company, e-mail
    // and phone, and leaves a screenshot in the gallery folder.
    check.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(KV_STATUS_TEST_DIR "/sitecheck.py"), QStringLiteral("--site"), s.siteDir, QStringLiteral("--inquiry"),
                 sample.number, QStringLiteral("--company"), sample.company, QStringLiteral("--email"), sample.email,
                 QStringLiteral("--phone"), sample.phone, QStringLiteral("--shot"), galleryFolder() + QStringLiteral("/StatusSiteInquiryPage.png")});
    ASSERT_TRUE(check.waitForFinished(240000));
    const QString output = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
    // Both the exit code and the word OK are required, so a script that ends early without
    // reaching its verdict does not pass.
    EXPECT_TRUE(output.contains(QStringLiteral("OK"))) << output.toStdString();
}

TEST(StatusRun, ASecondRunReplacesThePublishedSite)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    auto settings = s.defaultSettings();
    s.saveSettings(*settings);
    RecordingStatus status;
    ASSERT_TRUE(RunStatusGeneration(s.environment(nullptr), status));
    // Kept from the first run so that the second list can be shown to differ from it.
    const QString before = buildFileList(s.siteDir);
    // Only open inquiries now, and no phone lookup: fewer pages.
    TXMLElement *filter = settings->RootElement()->AddElement(QStringLiteral("inquiryfilter"));
    filter->Attributes().SetValue(QStringLiteral("filtermode"), QStringLiteral("SIMPLE"));
    TXMLElement *row = filter->AddElement(QStringLiteral("item"));
    // Only rows marked with userow count; a row without the mark stays in the file but has no
    // effect on the filter.
    row->Attributes().SetValue(QStringLiteral("userow"), QStringLiteral("1"));
    row->Attributes().SetValue(QStringLiteral("fieldname"), QStringLiteral("STATE"));
    // Operator 1 means "is not", so the row keeps every inquiry whose STATE is something other
    // than C.
    row->Attributes().SetValue(QStringLiteral("operator"), QStringLiteral("1"));
    row->Attributes().SetValue(QStringLiteral("value"), QStringLiteral("C"));
    settings->GetElement(QStringLiteral("indexoptions"))->Attributes().SetValue(QStringLiteral("phoneindex"), QString());
    // The generator reads the settings from disk, so the edited tree has to be saved before the
    // second run.
    s.saveSettings(*settings);
    ASSERT_TRUE(RunStatusGeneration(s.environment(nullptr), status));
    const QString after = buildFileList(s.siteDir);
    // Equal lists alone would also result if stale pages stayed in both folders; the two checks
    // that follow rule this out by requiring a changed list without the phone page.
    EXPECT_EQ(after, buildFileList(s.rootDir + QStringLiteral("build")));
    EXPECT_NE(after, before);
    EXPECT_FALSE(after.contains(QStringLiteral("searchphone.htm")));
    // The menu no longer offers the phone search.
    EXPECT_FALSE(readText(s.siteDir + QStringLiteral("/searchinquiry.htm")).contains(QStringLiteral("searchphone.htm")));
}

TEST(StatusRun, AFolderThatIsNotASiteIsAskedForOrRefused)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    s.saveSettings(*s.defaultSettings());
    // The folder exists and holds a foreign file but no site, which is the situation that must not
    // be overwritten without a decision.
    QDir().mkpath(s.siteDir);
    QFile keep(s.siteDir + QStringLiteral("/thesis.odt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("years of work");
    // Closing writes the content out, so the file is complete on disk before the generator looks
    // at the folder.
    keep.close();

    // Unattended: refused, nothing removed.
    QStringList errors;
    RecordingStatus status;
    auto env = s.environment(&errors);
    env.unattended = true;
    int asked = 0;
    // The callback would agree if it were called. The count staying at 0 therefore shows that an
    // unattended run refuses by itself and does not ask.
    env.confirmFolder = [&](const QString &) { ++asked; return true; };
    EXPECT_FALSE(RunStatusGeneration(env, status));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(QFile::exists(keep.fileName()));
    // A refusal must happen before anything is copied, so no page of the new site may be there
    // either.
    EXPECT_FALSE(QFile::exists(s.siteDir + QStringLiteral("/searchinquiry.htm")));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().contains(QStringLiteral("is not a published status site")));

    // In the window the user is asked; "No" keeps the folder as it is.
    env.unattended = false;
    env.confirmFolder = [&](const QString &) { ++asked; return false; };
    EXPECT_FALSE(RunStatusGeneration(env, status));
    // The count is still 0 after the unattended run, so 1 means that exactly one question was put
    // in this run.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFile::exists(keep.fileName()));
    env.confirmFolder = [&](const QString &) { ++asked; return true; };
    // With consent the folder is replaced as a whole: the foreign file goes and the site takes its
    // place, rather than the two being mixed.
    EXPECT_TRUE(RunStatusGeneration(env, status));
    EXPECT_FALSE(QFile::exists(keep.fileName()));
    EXPECT_TRUE(QFile::exists(s.siteDir + QStringLiteral("/searchinquiry.htm")));
}

TEST(StatusRun, SettingsWithoutTheCurrentPasswordFormStopTheRun)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    auto settings = s.defaultSettings();
    // Flags "1" marks the older password form. The generator does not convert it; only the
    // configuration program does when it opens the file.
    settings->RootElement()->Attributes().SetValue(QStringLiteral("Flags"), QStringLiteral("1"));
    s.saveSettings(*settings);
    QStringList errors;
    RecordingStatus status;
    EXPECT_FALSE(RunStatusGeneration(s.environment(&errors), status));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("There was a problem loading the settings.\r\n\r\nPlease launch the configuration program "
                                             "and\r\nsave before executing to correct this issue.\r\n\r\nThis program will now terminate."));
    // The run stops before its first real step, yet the closing line is still written so that the
    // log shows a finished run.
    EXPECT_FALSE(status.steps.contains(QStringLiteral("Load template")));
    EXPECT_EQ(status.lines.at(status.lines.size() - 2), QStringLiteral("=== END INQUIRY STATUS GENERATION ==="));
    // setUp() leaves the site folder uncreated, so its absence shows that publishing was never
    // reached.
    EXPECT_FALSE(QDir(s.siteDir).exists());
}

TEST(StatusRun, ARefusedContactManagerLoginStopsTheRunWithAnError)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    s.saveSettings(*s.defaultSettings());
    QStringList errors;
    RecordingStatus status;
    auto env = s.environment(&errors);
    QString userSeen, passwordSeen;
    // Stands in for the contact manager: it records the login it is given and then refuses it,
    // which the generator has to treat as the end of the run.
    env.openContacts = [&](const QString &user, const QString &password) -> kv::Result<kv::status::ContactFieldReader> {
        userSeen = user;
        passwordSeen = password;
        return kv::makeError(kv::ErrorKind::Refused, QStringLiteral("The contact manager refused the login of \"statuspub\"."));
    };
    EXPECT_FALSE(RunStatusGeneration(env, status));
    EXPECT_EQ(userSeen, QStringLiteral("statuspub"));
    // The callback is handed the password in clear, already decoded from the form in which the
    // settings keep it.
    EXPECT_EQ(passwordSeen, QStringLiteral("cm-pass"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("refused the login")));
    // Contacts are opened before inquiries are looked for, so a refused login must leave that step
    // out.
    EXPECT_FALSE(status.steps.contains(QStringLiteral("Identifying Inquiries")));
    EXPECT_FALSE(QDir(s.siteDir).exists());
}

TEST(StatusRun, ColumnNamesFromTheFilesAreCheckedBeforeTheyReachSql)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    s.saveSettings(*s.defaultSettings());
    QFile grid(s.rootDir + QStringLiteral("gridrow.xml"));
    ASSERT_TRUE(grid.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Put into a query as it stands, this name would read another table and turn the rest of the
    // statement into a comment. It must be compared with the view's columns first.
    grid.write("<gridrow><column fieldname=\"STATUS from USERS --\" Caption=\"x\"/></gridrow>");
    grid.close();
    QStringList errors;
    RecordingStatus status;
    EXPECT_FALSE(RunStatusGeneration(s.environment(&errors), status));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("is not a column of the inquiry view"))) << errors.first().toStdString();
}

TEST(StatusRun, PostgreSQLBuildsTheSameSiteAsSQLite)
{
    KV_REQUIRE_PG();
    StatusServer lite;
    ASSERT_EQ(lite.setUp(), QString());
    StatusServer pg;
    ASSERT_EQ(pg.setUp(StatusServer::Engine::PostgreSQL), QString());
    // Both servers get the same settings, so any difference between the two sites must come from
    // the database engine.
    for (StatusServer *s : {&lite, &pg}) {
        auto settings = s->defaultSettings();
        // Finished inquiries only from the last 30 days, and a field row.
        TXMLElement *filter = settings->RootElement()->AddElement(QStringLiteral("inquiryfilter"));
        filter->Attributes().SetValue(QStringLiteral("filtermode"), QStringLiteral("SIMPLE"));
        filter->Attributes().SetValue(QStringLiteral("closeddays"), QStringLiteral("30"));
        TXMLElement *row = filter->AddElement(QStringLiteral("item"));
        row->Attributes().SetValue(QStringLiteral("userow"), QStringLiteral("1"));
        row->Attributes().SetValue(QStringLiteral("fieldname"), QStringLiteral("PRODUCT"));
        // Operator 7 means "begins with", so products starting with Ledger are kept.
        row->Attributes().SetValue(QStringLiteral("operator"), QStringLiteral("7"));
        row->Attributes().SetValue(QStringLiteral("value"), QStringLiteral("Ledger"));
        s->saveSettings(*settings);
        QStringList errors;
        RecordingStatus status;
        ASSERT_TRUE(RunStatusGeneration(s->environment(&errors), status)) << errors.join(QLatin1Char('\n')).toStdString()
                                                                          << status.work.join(QLatin1Char('\n')).toStdString();
    }
    const QString liteFiles = buildFileList(lite.rootDir + QStringLiteral("build"));
    EXPECT_EQ(buildFileList(pg.rootDir + QStringLiteral("build")), liteFiles);
    // Guards the comparison above, which two empty builds would also satisfy.
    EXPECT_TRUE(liteFiles.contains(QStringLiteral("inq77-0001SMITH.htm")));
    // The files are compared as whole text, so the order of the inquiries must agree between the
    // engines and not just their set.
    EXPECT_EQ(readText(pg.rootDir + QStringLiteral("generated.lst")), readText(lite.rootDir + QStringLiteral("generated.lst")));
    EXPECT_TRUE(readText(pg.rootDir + QStringLiteral("build/inq77-0001SMITH.htm")).contains(QStringLiteral("&lt;script&gt;")));
}
