/*
 * Checks how a text of "Name = value" lines is split into fields, how a value in double square
 * brackets runs over several lines, and what a lookup gives for a repeated or absent name.
 */
#include <maindata/iformdata.h>

#include <gtest/gtest.h>

using kv::maindata::TIFormData;

TEST(IFormData, ParsesNamesValuesAndContinuations)
{
    // In these literals \\n is a backslash and an n in the text itself. The continued value loses
    // its real line break after "first", while the backslash-n on its closing line becomes CR LF.
    const struct {
        const char *name;
        const char *text;
        const char *field;
        const char *value;
    } cases[] = {
        {"plain value", "Name = Joe\r\nNotes = [[first\\nsecond]]", "Name", "Joe\r\n"},
        {"backslash-n of an opening line stays", "Name = Joe\r\nNotes = [[first\\nsecond]]", "Notes", "first\\nsecond\r\n"},
        {"continued value", "Notes = [[first\r\nmore\\nlast]]\r\nAfter = x", "Notes", "firstmore\r\nlast\r\n"},
        {"line after a continued value", "Notes = [[first\r\nmore]]\r\nAfter = x", "after", "x\r\n"},
        {"cut at a second equals sign", "Url = a=b", "Url", "a\r\n"},
        {"absent name", "Name = Joe", "Other", ""},
        {"first of a repeated name", "A = 1\r\nA = 2", "a", "1\r\n"},
        {"open value at the end is dropped", "Notes = [[never closed\r\nstill open", "Notes", ""},
    };
    for (const auto &c : cases) {
        TIFormData data;
        data.Load(QString::fromLatin1(c.text));
        EXPECT_EQ(data.Value(QString::fromLatin1(c.field)), QString::fromLatin1(c.value)) << c.name;
    }
    TIFormData empty;
    empty.Load(QString());
    EXPECT_FALSE(empty.HasData());
}
