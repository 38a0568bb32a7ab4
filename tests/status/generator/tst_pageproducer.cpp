// The page producer, the tags' escaping and the keys the site's file names are
// made of, checked against saved pages and tables of cases.

#include <generator/pageproducer.h>
#include <generator/searchforms.h>
#include <generator/sitekeys.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace kv::status;

namespace {

// A missing file records a failure but does not stop the test. This matters because two unreadable
// files would both give empty text and compare as equal.
QString readData(const char *name)
{
    QFile f(QStringLiteral(KV_STATUS_TEST_DATA "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// A handler that shows what the producer handed it.
QString echo(const QString &tag, const PageProducer::Params &params)
{
    // Tag names are compared without regard to letter case, so <#BODY> and <#Body> reach the same
    // branch.
    if (tag.compare(QLatin1String("body"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("[BODY]");
    // The lookup asks for NAME while the templates write name, so the case also covers parameter
    // names in other letters.
    if (tag.compare(QLatin1String("field"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("[field:") + PageProducer::param(params, QStringLiteral("NAME")) + QLatin1Char(']');
    if (tag.compare(QLatin1String("topmenu"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("[menu:%1/%2]").arg(PageProducer::param(params, QStringLiteral("linkclass")),
                                                   PageProducer::param(params, QStringLiteral("sepclass")));
    // An unknown tag gives empty text and vanishes from the page: "<#unknown x=1>|" renders as
    // "|".
    return {};
}

} // namespace

TEST(PageProducer, RendersTheSavedTemplateAsTheSavedPage)
{
    PageProducer producer;
    producer.setTemplate(readData("producer-template.htm"));
    EXPECT_EQ(producer.render(echo), readData("producer-expected.htm"));
}

TEST(PageProducer, TagsAndTextCases)
{
    // A tag without its closing bracket is kept as plain text. Quotes around a parameter value are
    // dropped while the spaces inside them stay, and extra spaces around parameters are ignored.
    struct Case {
        const char *templ;
        const char *expected;
    } cases[] = {
        {"plain text", "plain text"},
        {"<#body>", "[BODY]"},
        {"a<#BODY>b<#Body>c", "a[BODY]b[BODY]c"},
        {"<#unknown x=1>|", "|"},
        {"<#field name=A>", "[field:A]"},
        {"<#field name=\"two words\">", "[field:two words]"},
        {"<#field   name=B   >", "[field:B]"},
        {"<#TOPMENU LinkClass=l SepClass=\"s\">", "[menu:l/s]"},
        {"<# unterminated", "<# unterminated"},
        {"<p>no tag</p>", "<p>no tag</p>"},
        {"", ""},
    };
    for (const Case &c : cases) {
        PageProducer producer;
        producer.setTemplate(QString::fromUtf8(c.templ));
        EXPECT_EQ(producer.render(echo), QString::fromUtf8(c.expected)) << c.templ;
    }
}

TEST(PageProducer, EscapesDataValues)
{
    // A carriage return with its line feed gives one <br>, not two.
    EXPECT_EQ(escapeHtml(QStringLiteral("A & B <b>\"x\"</b>\r\nline 2\nline 3")),
              QStringLiteral("A &amp; B &lt;b&gt;&quot;x&quot;&lt;/b&gt;<br>line 2<br>line 3"));
    // Text that is already escaped is escaped again, so a value must pass through here once only.
    EXPECT_EQ(escapeHtml(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
}

TEST(SiteKeys, InquiryKeys)
{
    // The company part is its first five ASCII letters and digits in upper case: "Ünïcode GmbH"
    // loses Ü and ï and gives NCODE. A number without a hyphen gets one in front, so 123 with X
    // gives -123X. If either the number or the company is empty, the whole key is empty.
    struct Case {
        const char *number;
        const char *company;
        const char *key;
    } cases[] = {
        {"12-3456", "acme inc", "12-3456ACMEI"},
        {"12345", "Acme", "-12345ACME"},
        {"123", "X", "-123X"},
        {"12-3456", "", ""},
        {"", "Acme", ""},
        {"98-7654", "O'Brien & Sons, Ltd.", "98-7654OBRIE"},
        {"98-7654", "Ünïcode GmbH", "98-7654NCODE"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inquiryKey(QString::fromUtf8(c.number), QString::fromUtf8(c.company)), QString::fromUtf8(c.key)) << c.number << c.company;
}

TEST(SiteKeys, EmailPhoneAndCompanyKeys)
{
    EXPECT_EQ(emailKey(QStringLiteral("a.b@c.com")), QStringLiteral("a_b_c_com"));
    // Each replaced character gives its own underscore, so the neighbouring * and @ become two.
    EXPECT_EQ(emailKey(QStringLiteral("x/y\\z?w*@q")), QStringLiteral("x_y_z_w__q"));
    // The marker key keeps the slash that emailKey replaces, so the two cannot stand in for each
    // other.
    EXPECT_EQ(markerEmailKey(QStringLiteral("x/y@q.com")), QStringLiteral("x/y_q_com"));
    // Leading 0 and 1 digits are dropped here, then a domestic number stops at ten digits: 1 555
    // 123 4567 89 becomes 5551234567. Extension digits fill up a shorter number, as in 55512345.
    // For numbers starting with 011 the spacing matters: the same digits give 44207946 in spaced
    // groups but 442079460018 with a single space.
    struct Case {
        const char *phone;
        const char *key;
    } phones[] = {
        {"1 (555) 123-4567 x 89", "5551234567"},
        {"(555) 123-4567", "5551234567"},
        {"555-1234 ext 5", "55512345"},
        {"011 44 20 7946 0018", "44207946"},
        {"0114420 79460018", "442079460018"},
        {"11-555", "555"},
        {"", ""},
    };
    for (const Case &c : phones)
        EXPECT_EQ(phoneKey(QString::fromLatin1(c.phone)), QString::fromLatin1(c.key)) << c.phone;
    // Hyphens, underscores and letter case are kept; spaces and other punctuation are dropped.
    EXPECT_EQ(companyKey(QStringLiteral("Acme-Tools_Ltd. & Co")), QStringLiteral("Acme-Tools_LtdCo"));
}

TEST(SearchForms, CarryTheFixedNamesAndTargets)
{
    // The markup is matched as exact text, so even a harmless change of quotes, letter case or
    // attribute order fails here. The phone form is named loginform, unlike the logon of the other
    // two.
    const QString inquiry = inquirySearchForm();
    EXPECT_TRUE(inquiry.contains(QStringLiteral("<FORM NAME=\"logon\" action=\"nocompanyinquiries.htm\"></FORM>")));
    EXPECT_TRUE(inquiry.contains(QStringLiteral("name=\"inqnum\" id=\"inqnum\" size=\"10\" maxlength=\"10\"")));
    EXPECT_TRUE(inquiry.contains(QStringLiteral("name=\"compname\" id=\"compname\" size=\"30\"")));
    EXPECT_TRUE(inquiry.contains(QStringLiteral("Inquiry Number:")));
    EXPECT_TRUE(emailSearchForm().contains(QStringLiteral("<FORM NAME=\"logon\" action=\"noemailinquiries.htm\"></FORM>")));
    EXPECT_TRUE(emailSearchForm().contains(QStringLiteral("name=\"emailaddr\" id=\"emailaddr\" size=\"50\"")));
    EXPECT_TRUE(phoneSearchForm().contains(
        QStringLiteral("<form action=\"nophoneinquiries.htm\" name=\"loginform\" id=\"loginform\"></form>")));
    EXPECT_TRUE(phoneSearchForm().contains(QStringLiteral("Phone Number:&nbsp;")));
}
