// Links of hot tips are judged as a browser reads them: hostile spellings of
// script and data addresses are refused, web, mail and relative ones kept.
#include <data/hottips/tiplinks.h>

#include <gtest/gtest.h>

using namespace kv::hottips;

namespace {

// Both checks are run on the same links where it matters, since they differ on relative ones: one
// keeps page.htm, the other refuses it.
TEST(TipLinks, HostileLinksAreRefused)
{
    // The name goes into the failure message, as several of the links hold control or invisible
    // characters.
    const struct {
        const char *name;
        QString link;
    } hostile[] = {
        {"plain", "javascript:alert(1)"},
        {"upper case", "JavaScript:alert(1)"},
        {"tab inside the scheme", "java\tscript:alert(1)"},
        {"line break inside the scheme", "java\nscript:alert(1)"},
        {"carriage return inside the scheme", "java\rscript:alert(1)"},
        {"leading blanks and controls", QStringLiteral(" \x01\x1f javascript:alert(1)")},
        {"NUL inside", QString::fromUtf16(u"java\u0000script:alert(1)", 22)},
        {"zero-width space inside", QString::fromUtf16(u"java\u200bscript:alert(1)")},
        {"no-break space before", QString::fromUtf16(u"\u00a0javascript:alert(1)")},
        {"decimal reference", "&#106;avascript:alert(1)"},
        {"decimal reference without semicolon", "&#0000106avascript:alert(1)"},
        {"hex reference", "&#x6A;avascript:alert(1)"},
        {"named tab reference", "java&Tab;script:alert(1)"},
        {"named colon reference", "javascript&colon;alert(1)"},
        {"encoded colon", "javascript&#58;alert(1)"},
        {"unknown named reference before the colon", "java&shy;script:alert(1)"},
        {"vbscript", "vbscript:msgbox(1)"},
        {"data", "data:text/html;base64,PHNjcmlwdD4="},
        {"file", "file:///etc/passwd"},
        {"drive letter path", "C:\\Windows\\calc.exe"},
        {"unknown scheme", "intent://x#Intent;end"},
    };
    for (const auto &h : hostile) {
        // A hidden scheme must not pass for a relative path here, which this check would otherwise
        // keep.
        EXPECT_FALSE(isSafeTipLink(h.link)) << h.name;
        EXPECT_FALSE(isAllowedWebLink(h.link)) << h.name;
    }
}

TEST(TipLinks, WebMailAndRelativeLinksAreKept)
{
    // Links without a scheme, such as #top or ?q=1, are kept. The last link is kept because the
    // tab inside its scheme is dropped, which leaves http.
    for (const char *link : {"http://example.test/a", "HTTPS://example.test/a?x=1&y=2", "ftp://files.test/x",
                             "ftps://files.test/x", "mailto:help@example.test", "news:comp.lang", "page.htm",
                             "#top", "files/guide.pdf", "/kb/TIP0000001.htm", "?q=1", "ht\ttp://example.test/"}) {
        EXPECT_TRUE(isSafeTipLink(QString::fromUtf8(link))) << link;
    }
    EXPECT_TRUE(isAllowedWebLink("ht\ttp://example.test/"));
    EXPECT_FALSE(isAllowedWebLink("page.htm"));
    // The leading blank and the tab are dropped and the letters lowered, so a scheme can be
    // compared with a lower-case name.
    EXPECT_EQ(linkScheme(" Java\tScript:x"), "javascript");
    // The slash comes before the colon, so the colon is part of a path and the scheme is empty.
    EXPECT_EQ(linkScheme("a/b:c"), "");
}

TEST(TipLinks, UnsafeAttributesBecomeAnAnchor)
{
    // The values stand in double quotes, in single quotes and bare with blanks around the equals
    // sign; src is judged as well as href.
    const QString html = "<a href=\"java\tscript:alert(1)\">a</a><a href='&#106;avascript:x'>b</a>"
                         "<a HREF = javascript:x>c</a><img src=\"data:image/svg+xml,x\">"
                         "<a href=\"http://example.test/\">d</a><a href=\"#top\">e</a>";
    // HREF and its blanks stay as written, but the new # gets double quotes even where the old
    // value had single ones or none.
    EXPECT_EQ(withSafeTipLinks(html), "<a href=\"#\">a</a><a href=\"#\">b</a><a HREF = \"#\">c</a><img src=\"#\">"
                                      "<a href=\"http://example.test/\">d</a><a href=\"#top\">e</a>");
}

} // namespace
