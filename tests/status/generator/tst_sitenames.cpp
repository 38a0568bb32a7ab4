// The names of the site's files: the documented keys where they are unique
// and fit a file name, safe and distinct names where they are not.

#include <generator/searchforms.h>
#include <generator/sitekeys.h>

#include <QSet>

#include <gtest/gtest.h>

using namespace kv::status;

TEST(SiteNames, FileSafeKeys)
{
    struct Case {
        const char *key;
        const char *expected; // nullptr: a hashed form
    } cases[] = {
        {"a_b_example_com", "a_b_example_com"},
        {"91-0001ACMEI", "91-0001ACMEI"},
        {"john+tag_x_org", "john+tag_x_org"},
        {"", ""},
        {"a/b_x_com", nullptr},        // a folder part
        {"x<y>#1_odd_example", nullptr}, // markup and a fragment mark
        {"кварц_example_ru", nullptr},   // non-Latin letters
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        const QString safe = fileSafeKey(key);
        if (c.expected) {
            EXPECT_EQ(safe, QString::fromUtf8(c.expected)) << c.key;
            continue;
        }
        EXPECT_EQ(safe.size(), key.left(60).size() + 9) << c.key;
        EXPECT_TRUE(safe.contains(QLatin1Char('~'))) << c.key;
        for (QChar ch : safe)
            EXPECT_TRUE(ch.isLetterOrNumber() && ch.unicode() < 128 || QStringLiteral("-_+~").contains(ch)) << c.key;
    }
    // Long keys are bounded and still told apart.
    const QString a = QString(200, QLatin1Char('x')) + QStringLiteral("_a");
    const QString b = QString(200, QLatin1Char('x')) + QStringLiteral("_b");
    EXPECT_EQ(fileSafeKey(a).size(), 69);
    EXPECT_NE(fileSafeKey(a), fileSafeKey(b));
    EXPECT_EQ(fileSafeKey(QString(100, QLatin1Char('y'))), QString(100, QLatin1Char('y')));
    // The hash is FNV-1a over UTF-16 code units, as the search script's kvHash.
    EXPECT_EQ(shortHash(QString()), QStringLiteral("811c9dc5"));
    EXPECT_EQ(shortHash(QStringLiteral("a")), QStringLiteral("e40c292c"));
}

TEST(SiteNames, CompanyPagesAreUniquePerCompany)
{
    const QStringList companies = {QStringLiteral("Acme Inc"), QStringLiteral("Acme, Inc."), QStringLiteral("Кварц Ltd"),
                                   QStringLiteral("Ωμέγα Ltd"), QStringLiteral("Birch Dental"), QStringLiteral("BIRCH DENTAL"),
                                   QStringLiteral("Кварц"), QStringLiteral("Acme Inc")};
    const QHash<QString, QString> pages = companyPageNames(companies);
    // A unique key keeps the documented name; neighbours equal but for letter
    // case share a page, as the index pages group them.
    EXPECT_EQ(pages.value(QStringLiteral("Birch Dental")), QStringLiteral("index_contact_BIRCHDENTAL.htm"));
    EXPECT_EQ(pages.value(QStringLiteral("BIRCH DENTAL")), pages.value(QStringLiteral("Birch Dental")));
    EXPECT_EQ(pages.value(QStringLiteral("Кварц")), QStringLiteral("index_contact_.htm"));
    // Look-alikes get names of their own.
    EXPECT_NE(pages.value(QStringLiteral("Acme Inc")), pages.value(QStringLiteral("Acme, Inc.")));
    EXPECT_TRUE(pages.value(QStringLiteral("Acme Inc")).startsWith(QStringLiteral("index_contact_AcmeInc~")));
    EXPECT_NE(pages.value(QStringLiteral("Кварц Ltd")), pages.value(QStringLiteral("Ωμέγα Ltd")));
    QSet<QString> distinct;
    for (const QString &c : {QStringLiteral("Acme Inc"), QStringLiteral("Acme, Inc."), QStringLiteral("Кварц Ltd"),
                             QStringLiteral("Ωμέγα Ltd"), QStringLiteral("Birch Dental"), QStringLiteral("Кварц")})
        distinct.insert(pages.value(c).toLower());
    EXPECT_EQ(distinct.size(), 6);
}

TEST(SiteNames, PrivateCustomersGetPagesOfTheirOwn)
{
    // With a company: the key the inquiry search computes.
    EXPECT_EQ(inquiryPageKey(QStringLiteral("12-3456"), QStringLiteral("acme inc"), QStringLiteral("c1")), QStringLiteral("12-3456ACMEI"));
    // Without: never the empty key, and different per contact and number.
    const QString p1 = inquiryPageKey(QStringLiteral("1-0005"), QString(), QStringLiteral("priv-1"));
    const QString p2 = inquiryPageKey(QStringLiteral("1-0005"), QStringLiteral("  "), QStringLiteral("priv-2"));
    const QString p3 = inquiryPageKey(QStringLiteral("1-0006"), QString(), QStringLiteral("priv-1"));
    EXPECT_TRUE(p1.startsWith(QStringLiteral("1-0005~")));
    EXPECT_NE(p1, p2);
    EXPECT_NE(p1, p3);
    EXPECT_EQ(p1, inquiryPageKey(QStringLiteral("1-0005"), QString(), QStringLiteral("priv-1")));
}

TEST(SiteNames, TheInquirySearchPutsTheHyphenBeforeTheLastFourDigits)
{
    const QString form = inquirySearchForm();
    EXPECT_TRUE(form.contains(QStringLiteral("digits.length - 4")));
    EXPECT_FALSE(form.contains(QStringLiteral("length - 5")));
    // Letters are taken before upper-casing, as the server does ("ß" is no letter A-Z).
    EXPECT_TRUE(form.contains(QStringLiteral("company.replace(/[^0-9A-Za-z]/g, '').substring(0, 5).toUpperCase()")));
}

TEST(SiteNames, LookAlikeAddressesGetKeysOfTheirOwn)
{
    const QHash<QString, QString> keys = emailPageKeys({QStringLiteral("ann@acme.example"), QStringLiteral("c.d@x.example"),
                                                        QStringLiteral("c@d.x.example"), QStringLiteral("ANN@acme.example")});
    // A unique address keeps the key the search computes first; the same
    // address in other letters shares it.
    EXPECT_EQ(keys.value(QStringLiteral("ANN@acme.example")), QStringLiteral("ANN_acme_example"));
    EXPECT_EQ(keys.value(QStringLiteral("ann@acme.example")), keys.value(QStringLiteral("ANN@acme.example")));
    // Two addresses with one plain key: each gets the key with its own hash,
    // which the search tries second.
    EXPECT_EQ(keys.value(QStringLiteral("c.d@x.example")), QStringLiteral("c_d_x_example~") + shortHash(QStringLiteral("c.d@x.example")));
    EXPECT_EQ(keys.value(QStringLiteral("c@d.x.example")), QStringLiteral("c_d_x_example~") + shortHash(QStringLiteral("c@d.x.example")));
    EXPECT_TRUE(emailSearchForm().contains(QStringLiteral("key + '~' + kvHash(typed.toLowerCase())")));
}
