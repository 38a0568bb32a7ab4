// Addresses taken from HYPERLINK field instructions as Word, WordPad and
// our own writer spell them.

#include <richtext/rtffields_p.h>

#include <gtest/gtest.h>

using kv::richtext::detail::hyperlinkTarget;

namespace {

// An empty target means that the instruction yields no address.
struct Case {
    const char *instruction;
    const char *target;
};

// The value of \l is joined with '#', so "file.htm" and "part" give "file.htm#part", and without a
// file only "#bookmark" is left. The values of \o and \t belong to their switches and must not be
// taken for the address, even when \t comes first.
const Case cases[] = {
    {"HYPERLINK \"http://host/page\"", "http://host/page"},
    {"  HYPERLINK \"http://host/a b\" ", "http://host/a b"},
    {"HYPERLINK http://host/unquoted", "http://host/unquoted"},
    {"HYPERLINK \"http://host/\" \\o \"a tip with spaces\"", "http://host/"},
    {"HYPERLINK \\l \"bookmark\"", "#bookmark"},
    {"HYPERLINK \"file.htm\" \\l \"part\"", "file.htm#part"},
    {"HYPERLINK \\t \"_blank\" \"http://x/\"", "http://x/"},
    {"hyperlink \"mailto:help@example.com\"", "mailto:help@example.com"},
    {"HYPERLINK \"unterminated", "unterminated"},
    {"HYPERLINK", ""},
    {"PAGE \\* MERGEFORMAT", ""},
    {"", ""},
};

class HyperlinkTarget : public ::testing::TestWithParam<Case> {};

TEST_P(HyperlinkTarget, readsTheAddress)
{
    // Comparing as std::string compares contents, not pointers.
    EXPECT_EQ(hyperlinkTarget(QString::fromUtf8(GetParam().instruction)).toStdString(), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Instructions, HyperlinkTarget, ::testing::ValuesIn(cases));

} // namespace
