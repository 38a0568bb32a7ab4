// What the viewer proxy reads from a message, as tables of cases: inquiry
// numbers in subjects, sender domains, reply subjects and recipients, and
// the quoted bodies.
#include <proxy/messagequote.h>

#include <gtest/gtest.h>

using namespace kv::mail;

// The number is a dash followed by exactly four digits, plus any digits directly before it. In
// "part 5-x of 1234-0007" the first dash has no digits after it, so the search goes on to the
// second. "99-12345" gives "99-1234", and "ab12-34" gives nothing because only two digits follow
// the dash.
TEST(MessageQuote, InquiryNumbersInSubjects)
{
    struct Case {
        const char *subject;
        const char *number;
    } cases[] = {
        {"RE: Inquiry 1234-0007 closed", "1234-0007"},
        {"Re: part 5-x of 1234-0007", "1234-0007"},
        {"no number here", ""},
        {"dash at the end -", ""},
        {"-0042 without digits before", "-0042"},
        {"1-0001", "1-0001"},
        {"ab12-34", ""},
        {"x 99-12345", "99-1234"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractInquiryNumber(QString::fromUtf8(c.subject)), QString::fromUtf8(c.number)) << c.subject;
}

// The two functions cut differently. The search form keeps the @ and stops before a closing
// bracket, while senderDomain starts after the @ and keeps the bracket. Both stop at a second @,
// and without an address the search form is still "@", not empty.
TEST(MessageQuote, SenderDomains)
{
    struct Case {
        const char *from;
        const char *search;
        const char *domain;
    } cases[] = {
        {"Ann Baker <ann@customer.example>", "@customer.example", "customer.example>"},
        {"ann@customer.example", "@customer.example", "customer.example"},
        {"no address", "@", ""},
        {"a@b@c", "@b", "b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(senderSearchDomain(QString::fromUtf8(c.from)), QString::fromUtf8(c.search)) << c.from;
        EXPECT_EQ(senderDomain(QString::fromUtf8(c.from)), QString::fromUtf8(c.domain)) << c.from;
    }
}

TEST(MessageQuote, ReplySubjectsAndRecipients)
{
    // An existing prefix is recognised in any letter case and left as typed.
    EXPECT_EQ(replySubject(QStringLiteral("re: printer")), QStringLiteral("re: printer"));
    EXPECT_EQ(replySubject(QStringLiteral("printer")), QStringLiteral("RE: printer"));
    EXPECT_EQ(forwardSubject(QStringLiteral("Fw: x")), QStringLiteral("Fw: x"));
    // Forwarding looks only for its own prefix, so a reply's RE: stays and FW: goes in front.
    EXPECT_EQ(forwardSubject(QStringLiteral("RE: x")), QStringLiteral("FW: RE: x"));
    // The arguments are the sender, the To list, the Cc list and the user's own address. The own
    // address is dropped from both lists whatever its letter case, so a reply to all does not come
    // back to the mailbox that sends it.
    const ReplyAddresses all = replyAllAddresses(QStringLiteral("ann@c.example"),
                                                 {QStringLiteral("Support@Helpdesk.example"), QStringLiteral("bob@c.example")},
                                                 {QStringLiteral("support@helpdesk.example"), QStringLiteral("Dan D <dan@c.example>")},
                                                 QStringLiteral("support@helpdesk.example"));
    EXPECT_EQ(all.to, QStringLiteral("ann@c.example, bob@c.example"));
    EXPECT_EQ(all.cc, QStringLiteral("Dan D <dan@c.example>"));
    EXPECT_EQ(replyAllAddresses(QStringLiteral("ann@c.example"), {}, {}, QString()).to, QStringLiteral("ann@c.example"));
}

TEST(MessageQuote, QuotedBodies)
{
    // The quote header goes in directly after the whole body tag, attributes included, so the
    // result stays one HTML document.
    const QString html = quoteHtml(QStringLiteral("<html><body class=x><p>hi</p></body></html>"), QStringLiteral("a@b"),
                                   QStringLiteral("Ann <ann@c>"), QStringLiteral("S"), QStringLiteral("3/10/2026"));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><body class=x><br/><br/><hr/><div style=\"background-color: #DCDCDC;\tborder: 1px solid gray;\">")));
    // The sender has to be escaped, or a browser would take <ann@c> for a tag and show only the
    // name.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td width=65><b>From:</b></td><td>Ann &lt;ann@c&gt;</td></tr>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</td></tr></table></div><br/><p>hi</p></body></html>")));
    // Without a body tag the header goes in front of the whole text.
    EXPECT_TRUE(quoteHtml(QStringLiteral("<p>no body</p>"), {}, {}, {}, {}).endsWith(QStringLiteral("<br/><p>no body</p>")));
    const QStringList plain = quotePlain(QStringLiteral("text"), QStringLiteral("a@b"), QStringLiteral("c@d"), QStringLiteral("S"),
                                         QStringLiteral("D"))
                                  .split(QStringLiteral("\r\n"));
    // An assertion, because the at() calls below reach index 9 and must not run on a shorter list.
    ASSERT_EQ(plain.size(), 10);
    EXPECT_EQ(plain.at(2), QString(41, QLatin1Char('-')));
    EXPECT_EQ(plain.at(3), QStringLiteral("To:      a@b"));
    EXPECT_EQ(plain.at(6), QStringLiteral("Date:    D"));
    EXPECT_EQ(plain.at(7), QString(41, QLatin1Char('=')));
    EXPECT_EQ(plain.at(9), QStringLiteral("text"));
}
