// The status site as customers with awkward names see it: companies that
// differ only in punctuation, non-Latin companies, private customers without
// a company and odd e-mail addresses. Every customer's pages lead only to
// his own inquiries; an address that cannot be a file name as it stands
// still publishes; a record whose page cannot be written is left out and
// named while the rest publishes.

#include "statusfixture.h"

#include <generator/sitekeys.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <testsupport.h>

#include <gtest/gtest.h>

using namespace kvtest;
using kv::status::RunStatusGeneration;

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Customer {
    const char *contact;
    const char *company;
    const char *email;
    QStringList inquiries;
};

// Longer than a file name may be, still a valid address.
QString longAddress()
{
    return QString(190, QLatin1Char('x')) + QStringLiteral("@long.example");
}
// Longer than any valid address.
QString tooLongAddress()
{
    return QString(290, QLatin1Char('y')) + QStringLiteral("@long.example");
}

// The customers added to the demo help desk, one contact each.
QList<Customer> customers()
{
    return {
        {"acme-1", "Acme Inc", "ann@acme.example", {QStringLiteral("91-0001")}},
        {"acme-2", "Acme, Inc.", "bob@acme-comma.example", {QStringLiteral("91-0002")}},
        {"kvarc", "Кварц Ltd", "kvarc@example.ru", {QStringLiteral("91-0003")}},
        {"omega", "Ωμέγα Ltd", "omega@example.gr", {QStringLiteral("91-0004")}},
        {"priv-1", "", "pat@home.example", {QStringLiteral("91-0005"), QStringLiteral("91-0006")}},
        {"priv-2", "", "quinn@home.example", {QStringLiteral("91-0007")}},
        {"slash", "Slash Co", "a/b@slash.example", {QStringLiteral("91-0008")}},
        {"long", "Long Co", nullptr, {QStringLiteral("91-0009")}},
        {"toolong", "Toolong Co", "", {QStringLiteral("91-0011")}},
        {"odd", "Odd Co", "x<y>#1@odd.example", {QStringLiteral("91-0010")}},
        {"dot-1", "Dot One", "c.d@collide.example", {QStringLiteral("91-0012")}},
        {"dot-2", "Dot Two", "c@d.collide.example", {QStringLiteral("91-0013")}},
    };
}

QString emailOf(const Customer &c)
{
    if (!c.email)
        return longAddress();
    return *c.email ? QString::fromUtf8(c.email) : tooLongAddress();
}

// Addresses longer than the inquiry table's column stay out on PostgreSQL,
// which holds a column to its length.
bool fitsColumn(const Customer &c)
{
    return c.email && *c.email;
}

QString addCustomers(StatusServer &s, bool longAddresses = true)
{
    int phone = 100;
    for (const Customer &c : customers()) {
        if (!longAddresses && !fitsColumn(c)) {
            phone += int(c.inquiries.size());
            continue;
        }
        for (const QString &number : c.inquiries) {
            auto inserted = s.db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                                         {{QStringLiteral("INQNO"), number},
                                          {QStringLiteral("ConID"), QString::fromLatin1(c.contact)},
                                          {QStringLiteral("CONNAME"), QStringLiteral("Contact ") + QString::fromLatin1(c.contact)},
                                          {QStringLiteral("CONCOM"), QString::fromUtf8(c.company)},
                                          {QStringLiteral("CONEMAIL"), emailOf(c)},
                                          {QStringLiteral("CONPHONE"), QStringLiteral("555-01%1").arg(phone++)},
                                          {QStringLiteral("DESCR"), QStringLiteral("Question of ") + QString::fromLatin1(c.contact)},
                                          {QStringLiteral("STATUS"), QStringLiteral("Open")},
                                          {QStringLiteral("STATE"), QStringLiteral("O")},
                                          {QStringLiteral("PRODUCT"), QStringLiteral("Ledger Pro")},
                                          {QStringLiteral("FINISHED"), false},
                                          {QStringLiteral("LDATE"), QDateTime::currentDateTime()}});
            if (!inserted)
                return inserted.error();
        }
    }
    return {};
}

// Settings without a contact filter, so every contact above qualifies.
std::unique_ptr<TXMLParser> settingsForEveryone(const StatusServer &s)
{
    auto settings = s.defaultSettings();
    for (TXMLElement *row : settings->GetElement(QStringLiteral("contactfilter"))->Elements())
        row->Attributes().SetValue(QStringLiteral("userow"), QStringLiteral("0"));
    return settings;
}

// The index page key of an address: the plain key, or with the address's
// hash where two addresses give the same plain key.
QString emailPageKey(const QString &address)
{
    const QString plain = kv::status::fileSafeKey(kv::status::markerEmailKey(address));
    if (plain == QStringLiteral("c_d_collide_example"))
        return plain + QLatin1Char('~') + kv::status::shortHash(address.toLower());
    return plain;
}

QString pageOf(const QString &number, const Customer &c)
{
    return QStringLiteral("inq") + kv::status::inquiryPageKey(number, QString::fromUtf8(c.company), QString::fromLatin1(c.contact))
           + QStringLiteral(".htm");
}

// The site's pages reached from `start` by following links, search and
// no-result pages left out (they link only to each other).
QSet<QString> reachable(const QString &site, const QStringList &start)
{
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#?]+)\""));
    QSet<QString> seen;
    QStringList queue = start;
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        if (seen.contains(page) || page.startsWith(QLatin1String("search")) || page.startsWith(QLatin1String("no")))
            continue;
        seen.insert(page);
        const QString html = readText(site + QLatin1Char('/') + page);
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (target.endsWith(QLatin1String(".htm")))
                queue.append(target);
        }
    }
    return seen;
}

} // namespace

TEST(StatusCustomers, EveryCustomerReachesOnlyHisOwnInquiries)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    ASSERT_EQ(addCustomers(s), QString());
    s.saveSettings(*settingsForEveryone(s));
    QStringList errors;
    RecordingStatus status;
    ASSERT_TRUE(RunStatusGeneration(s.environment(&errors), status)) << errors.join(QLatin1Char('\n')).toStdString()
                                                                     << status.work.join(QLatin1Char('\n')).toStdString();
    const QString site = s.siteDir;
    const QStringList files = QDir(site).entryList(QDir::Files);

    // Every inquiry has a page of its own; no private customer's page is "inq.htm".
    QSet<QString> pages;
    for (const Customer &c : customers())
        for (const QString &n : c.inquiries) {
            const QString page = pageOf(n, c);
            EXPECT_TRUE(files.contains(page)) << page.toStdString();
            EXPECT_FALSE(pages.contains(page)) << page.toStdString();
            pages.insert(page);
        }
    EXPECT_FALSE(files.contains(QStringLiteral("inq.htm")));

    // Companies that differ only in punctuation or in non-Latin letters get
    // pages of their own, headed with their names in full.
    const QString acme = readText(site + QLatin1Char('/') + pageOf(QStringLiteral("91-0001"), customers()[0]));
    const QString acmeComma = readText(site + QLatin1Char('/') + pageOf(QStringLiteral("91-0002"), customers()[1]));
    static const QRegularExpression companyLink(QStringLiteral("href=\"(index_contact_[^\"]+)\""));
    const QString acmePage = companyLink.match(acme).captured(1);
    const QString acmeCommaPage = companyLink.match(acmeComma).captured(1);
    ASSERT_FALSE(acmePage.isEmpty());
    EXPECT_NE(acmePage, acmeCommaPage);
    const QString kvarc = readText(site + QLatin1Char('/') + pageOf(QStringLiteral("91-0003"), customers()[2]));
    const QString omega = readText(site + QLatin1Char('/') + pageOf(QStringLiteral("91-0004"), customers()[3]));
    const QString kvarcPage = companyLink.match(kvarc).captured(1);
    const QString omegaPage = companyLink.match(omega).captured(1);
    ASSERT_FALSE(kvarcPage.isEmpty());
    EXPECT_NE(kvarcPage, omegaPage);
    EXPECT_TRUE(readText(site + QLatin1Char('/') + kvarcPage).contains(QStringLiteral("<h3>Inquiry Status for Кварц Ltd</h3>")));
    EXPECT_TRUE(readText(site + QLatin1Char('/') + omegaPage).contains(QStringLiteral("<h3>Inquiry Status for Ωμέγα Ltd</h3>")));
    EXPECT_TRUE(kvarc.contains(QStringLiteral("Inquiry Status for Кварц Ltd")));
    // A company whose name is unique keeps the plain name.
    EXPECT_TRUE(files.contains(QStringLiteral("index_contact_SlashCo.htm")));

    // Crawled from each customer's own pages (his inquiry pages and his
    // e-mail index), no inquiry page of anyone else is reachable.
    for (const Customer &c : customers()) {
        QStringList start;
        for (const QString &n : c.inquiries)
            start << pageOf(n, c);
        const QString emailIndex = QStringLiteral("index") + emailPageKey(emailOf(c)) + QStringLiteral(".htm");
        if (emailOf(c) == tooLongAddress()) {
            EXPECT_FALSE(files.contains(emailIndex));
        } else {
            start << emailIndex;
            EXPECT_TRUE(files.contains(emailIndex)) << emailIndex.toStdString();
        }
        for (const QString &page : reachable(site, start)) {
            if (!page.startsWith(QLatin1String("inq")))
                continue;
            EXPECT_TRUE(start.contains(page)) << c.contact << " reaches " << page.toStdString();
        }
    }

    // Addresses that are no file names as they stand give short, plain names.
    for (const QString &name : files) {
        EXPECT_LE(name.toUtf8().size(), 120) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('#')) || name.contains(QLatin1Char('<')))
            << name.toStdString();
    }
    // Look-alike addresses get index pages of their own.
    EXPECT_FALSE(files.contains(QStringLiteral("indexc_d_collide_example.htm")));
    const QString oddKey = kv::status::fileSafeKey(kv::status::markerEmailKey(QStringLiteral("x<y>#1@odd.example")));
    EXPECT_TRUE(readText(site + QStringLiteral("/e") + oddKey + QStringLiteral(".htm")).contains(QStringLiteral("<title>") + oddKey));

    // An address longer than any valid one is left out of the e-mail
    // search, and the report says so; its inquiry is published.
    EXPECT_TRUE(status.lines.join(QLatin1Char('\n')).contains(QStringLiteral("Inquiry 91-0011: its e-mail address is longer than")));
    EXPECT_TRUE(pdfText(s.rootDir + QStringLiteral("StatusGenReport.pdf")).contains(QStringLiteral("Inquiry 91-0011: its e-mail")));

    // The published site in a real browser: no dead link, every page titled,
    // the searches (the number also without its hyphen, the odd addresses)
    // land on their pages.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(KV_STATUS_TEST_DIR "/sitecheck.py"), QStringLiteral("--site"), site, QStringLiteral("--inquiry"),
                 QStringLiteral("91-0003"), QStringLiteral("--company"), QStringLiteral("Кварц Ltd"), QStringLiteral("--email"),
                 QStringLiteral("kvarc@example.ru"), QStringLiteral("--phone"), QStringLiteral("555-01102"),
                 QStringLiteral("--also-email"), QStringLiteral("a/b@slash.example"), QStringLiteral("--also-email"), longAddress(),
                 QStringLiteral("--look-alike-email"), QStringLiteral("c.d@collide.example"), QStringLiteral("--look-alike-email"),
                 QStringLiteral("c@d.collide.example")});
    ASSERT_TRUE(check.waitForFinished(300000));
    const QString output = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
}

TEST(StatusCustomers, ARecordWhosePageCannotBeWrittenIsLeftOutAndNamed)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    s.saveSettings(*s.defaultSettings());
    const auto sample = s.sampleInquiry();
    ASSERT_FALSE(sample.number.isEmpty());
    // A folder where the page should go (as an address with "/" once left
    // behind): the page cannot be written.
    const QString blocked = QStringLiteral("inq") + sample.key + QStringLiteral(".htm");
    ASSERT_TRUE(QDir().mkpath(s.rootDir + QStringLiteral("build/") + blocked));
    QStringList errors;
    RecordingStatus status;
    ASSERT_TRUE(RunStatusGeneration(s.environment(&errors), status)) << errors.join(QLatin1Char('\n')).toStdString();
    const QString said = status.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(QStringLiteral("Inquiry %1 was not published").arg(sample.number))) << said.toStdString();
    // The rest of the site is published; the left-out inquiry is neither
    // listed nor linked.
    EXPECT_TRUE(QFile::exists(s.siteDir + QStringLiteral("/searchinquiry.htm")));
    EXPECT_FALSE(QFileInfo(s.siteDir + QLatin1Char('/') + blocked).exists());
    EXPECT_FALSE(readText(s.rootDir + QStringLiteral("generated.lst")).contains(sample.number + QStringLiteral("\r\n")));
    for (const QString &name : QDir(s.siteDir).entryList({QStringLiteral("index*.htm")}, QDir::Files))
        EXPECT_FALSE(readText(s.siteDir + QLatin1Char('/') + name).contains(blocked)) << name.toStdString();
    const QString report = pdfText(s.rootDir + QStringLiteral("StatusGenReport.pdf"));
    EXPECT_TRUE(report.contains(QStringLiteral("Inquiries not published:"))) << report.toStdString();
    EXPECT_TRUE(report.contains(sample.number + QStringLiteral(": Cannot write"))) << report.toStdString();
}

TEST(StatusCustomers, PostgreSQLNamesAndSeparatesThePagesAsSQLite)
{
    KV_REQUIRE_PG();
    StatusServer lite;
    ASSERT_EQ(lite.setUp(), QString());
    StatusServer pg;
    ASSERT_EQ(pg.setUp(StatusServer::Engine::PostgreSQL), QString());
    for (StatusServer *s : {&lite, &pg}) {
        ASSERT_EQ(addCustomers(*s, false), QString());
        s->saveSettings(*settingsForEveryone(*s));
        QStringList errors;
        RecordingStatus status;
        ASSERT_TRUE(RunStatusGeneration(s->environment(&errors), status)) << errors.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(buildFileList(pg.siteDir), buildFileList(lite.siteDir));
    const QStringList files = QDir(pg.siteDir).entryList(QDir::Files);
    for (const Customer &c : customers()) {
        if (!fitsColumn(c))
            continue;
        QStringList start;
        for (const QString &n : c.inquiries)
            start << pageOf(n, c);
        start << QStringLiteral("index") + emailPageKey(emailOf(c)) + QStringLiteral(".htm");
        for (const QString &page : start)
            EXPECT_TRUE(files.contains(page)) << page.toStdString();
        for (const QString &page : reachable(pg.siteDir, start))
            if (page.startsWith(QLatin1String("inq")))
                EXPECT_TRUE(start.contains(page)) << c.contact << " reaches " << page.toStdString();
    }
}

TEST(StatusCustomers, ANumberWrittenTwoWaysHasOnePageWithAllItsInquiries)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    const char *written[][2] = {{"92-0001", "(555) 010-4242"}, {"92-0002", "555-010-4242"}, {"92-0003", "1 555 010 4242"}};
    for (const auto &w : written) {
        auto inserted = s.db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                                     {{QStringLiteral("INQNO"), QString::fromLatin1(w[0])},
                                      {QStringLiteral("ConID"), QStringLiteral("phone-") + QString::fromLatin1(w[0])},
                                      {QStringLiteral("CONNAME"), QStringLiteral("Front Desk")},
                                      {QStringLiteral("CONCOM"), QStringLiteral("Zed Clinic")},
                                      {QStringLiteral("CONPHONE"), QString::fromLatin1(w[1])},
                                      {QStringLiteral("STATE"), QStringLiteral("O")},
                                      {QStringLiteral("FINISHED"), false},
                                      {QStringLiteral("LDATE"), QDateTime::currentDateTime()}});
        ASSERT_TRUE(inserted) << inserted.error().toStdString();
    }
    s.saveSettings(*settingsForEveryone(s));
    RecordingStatus status;
    ASSERT_TRUE(RunStatusGeneration(s.environment(nullptr), status));
    const QString page = readText(s.siteDir + QStringLiteral("/index5550104242.htm"));
    for (const auto &w : written)
        EXPECT_TRUE(page.contains(QStringLiteral(">%1</a>").arg(QString::fromLatin1(w[0])))) << w[0];
}
