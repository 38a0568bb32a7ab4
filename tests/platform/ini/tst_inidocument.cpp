/*
 * Pins down how INI text is parsed into a document, looked up, changed and written back as bytes.
 * Section and key names match without regard to case, and the first of several equal names wins. A
 * change edits the parsed lines in place, so comments, order and spelling last until serialize
 * writes the lines with CRLF. The encoding belongs to the document as a whole: it follows from the
 * parsed bytes, and a later value can move it from Windows-1252 to UTF-8.
 */
#include <ini/inidocument.h>

#include <gtest/gtest.h>

using kv::ini::IniDocument;

// Reading rules of the profile functions, one row a case.
TEST(IniDocument, ReadingRules)
{
    // Blanks around a key, a value or a section name are cut off, while a matching pair of quotes
    // is removed and protects the blanks inside it. A lone opening quote, as in half, stays part
    // of the value.
    const QByteArray text = "; leading comment\r\n"
                            "[JobInfo]\r\n"
                            "  Type = emailsend  \r\n"
                            "quoted=\"  spaced  \"\r\n"
                            "single='x'\r\n"
                            "half=\"open\r\n"
                            ";commented=1\r\n"
                            "no equals sign\r\n"
                            "empty=\r\n"
                            "type=second\r\n"
                            "[ kvsmtp ]\n"
                            "server=mail.example.com\n"
                            "[JOBINFO]\n"
                            "late=1\n";
    const IniDocument doc = IniDocument::parse(text);
    struct Row { const char *section, *key; std::optional<QString> expected; };
    const Row rows[] = {
        {"jobinfo", "TYPE", QStringLiteral("emailsend")},
        {"JobInfo", "quoted", QStringLiteral("  spaced  ")},
        {"JobInfo", "single", QStringLiteral("x")},
        {"JobInfo", "half", QStringLiteral("\"open")},
        {"JobInfo", ";commented", std::nullopt},
        {"JobInfo", "commented", std::nullopt},
        {"JobInfo", "empty", QString()},
        {"KVSMTP", "Server", QStringLiteral("mail.example.com")},
        {"jobinfo", "late", std::nullopt}, // only the first of two equal sections counts
        {"missing", "type", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(doc.value(QString::fromLatin1(row.section), QString::fromLatin1(row.key)), row.expected)
            << row.section << "/" << row.key;
    EXPECT_EQ(doc.sections(), (QStringList{QStringLiteral("JobInfo"), QStringLiteral("kvsmtp")}));
    // The second type, the commented line and the line without an equals sign yield no key; empty
    // does, because its equals sign is there.
    EXPECT_EQ(doc.keys(QStringLiteral("JOBINFO")),
              (QStringList{QStringLiteral("Type"), QStringLiteral("quoted"), QStringLiteral("single"),
                           QStringLiteral("half"), QStringLiteral("empty")}));
}

// Changes keep the original spelling, the comments and the layout, and are written with CRLF.
TEST(IniDocument, WritesKeepSpellingAndLayout)
{
    IniDocument doc = IniDocument::parse("; note\n[email]\nCount=1\nMSG1=abc\n\n[other]\nx=1\n");
    doc.setValue(QStringLiteral("EMAIL"), QStringLiteral("count"), QStringLiteral("2"));
    // The new key goes after MSG1 and before the blank line, so that line still separates the two
    // sections.
    doc.setValue(QStringLiteral("Email"), QStringLiteral("MSG2"), QStringLiteral("def"));
    doc.setValue(QStringLiteral("status"), QStringLiteral("abc"), QStringLiteral("SENT"));
    // A line break inside a value would start a new line in the file. Each CRLF or LF therefore
    // becomes one space: a\r\nb\nc is stored as a b c.
    doc.setValue(QStringLiteral("other"), QStringLiteral("multi"), QStringLiteral("a\r\nb\nc"));
    EXPECT_EQ(doc.serialize(), QByteArray("; note\r\n[email]\r\nCount=2\r\nMSG1=abc\r\nMSG2=def\r\n\r\n"
                                          "[other]\r\nx=1\r\nmulti=a b c\r\n[status]\r\nabc=SENT\r\n"));
    EXPECT_TRUE(doc.deleteKey(QStringLiteral("OTHER"), QStringLiteral("X")));
    EXPECT_FALSE(doc.deleteKey(QStringLiteral("OTHER"), QStringLiteral("X")));
    // Erasing takes the header, the keys and the blank line after them; the note above the header
    // stays.
    EXPECT_TRUE(doc.eraseSection(QStringLiteral("Email")));
    EXPECT_FALSE(doc.hasSection(QStringLiteral("email")));
    EXPECT_EQ(doc.serialize(), QByteArray("; note\r\n[other]\r\nmulti=a b c\r\n[status]\r\nabc=SENT\r\n"));
}

TEST(IniDocument, TextIsWindows1252)
{
    IniDocument doc = IniDocument::parse("[s]\r\nname=Ren\xE9 \x80\r\n");
    EXPECT_EQ(doc.value(QStringLiteral("s"), QStringLiteral("name")), QString::fromUtf8("René €"));
    doc.setValue(QStringLiteral("s"), QStringLiteral("name"), QString::fromUtf8("Zoë"));
    EXPECT_EQ(doc.serialize(), QByteArray("[s]\r\nname=Zo\xEB\r\n"));
}

// Bytes of any kind never crash the reader and survive a rewrite of other keys.
TEST(IniDocument, GarbageIsReadWithoutHarm)
{
    QByteArray junk;
    // 7919 is odd, so i * 7919 runs through all 256 byte values every 256 steps; the junk holds
    // each value 16 times, zero bytes and line breaks included.
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    // The line break in front ends the last junk line, so that [ok] starts a line of its own.
    junk += "\n[ok]\nk=v\n";
    IniDocument doc = IniDocument::parse(junk);
    EXPECT_EQ(doc.value(QStringLiteral("ok"), QStringLiteral("k")), QStringLiteral("v"));
    doc.setValue(QStringLiteral("ok"), QStringLiteral("k2"), QStringLiteral("v2"));
    EXPECT_EQ(IniDocument::parse(doc.serialize()).value(QStringLiteral("ok"), QStringLiteral("k2")),
              QStringLiteral("v2"));
}

// Lookups stay right while lines move: inserts before blank separators,
// deletes, and duplicate keys (the first one counts).
TEST(IniDocument, LookupsFollowChanges)
{
    IniDocument doc = IniDocument::parse("[a]\r\nk1=1\r\nK1=dup\r\n\r\n[b]\r\nx=1\r\n");
    EXPECT_EQ(doc.value(QStringLiteral("a"), QStringLiteral("k1")), QStringLiteral("1"));
    // k2 and k3 go in before the blank line, which moves [b] down by two lines; lookups have to
    // follow that shift.
    doc.setValue(QStringLiteral("a"), QStringLiteral("k2"), QStringLiteral("2"));
    doc.setValue(QStringLiteral("a"), QStringLiteral("k3"), QStringLiteral("3"));
    EXPECT_EQ(doc.value(QStringLiteral("a"), QStringLiteral("K2")), QStringLiteral("2"));
    // Deletes the first match only, so the duplicate K1 now answers for k1.
    EXPECT_TRUE(doc.deleteKey(QStringLiteral("a"), QStringLiteral("k1")));
    EXPECT_EQ(doc.value(QStringLiteral("a"), QStringLiteral("k1")), QStringLiteral("dup"));
    EXPECT_EQ(doc.value(QStringLiteral("a"), QStringLiteral("k3")), QStringLiteral("3"));
    // Finds K1 and replaces its value, so the key keeps its capital and its place ahead of k2.
    doc.setValue(QStringLiteral("a"), QStringLiteral("k1"), QStringLiteral("again"));
    EXPECT_EQ(doc.keys(QStringLiteral("A")),
              (QStringList{QStringLiteral("K1"), QStringLiteral("k2"), QStringLiteral("k3")}));
    EXPECT_EQ(doc.serialize(), QByteArray("[a]\r\nK1=again\r\nk2=2\r\nk3=3\r\n\r\n[b]\r\nx=1\r\n"));
}

// A value Windows-1252 cannot hold makes the document UTF-8 with a byte-order
// mark instead of turning into '?'; such a file reads back as UTF-8 and stays
// UTF-8 when written again, even once every value would fit Windows-1252.
TEST(IniDocument, ValuesOutsideWindows1252MakeTheFileUtf8)
{
    kv::ini::IniDocument doc = kv::ini::IniDocument::parse("[s]\r\nname=Ren\xE9\r\n");
    EXPECT_FALSE(doc.isUtf8());
    EXPECT_EQ(doc.serialize(), QByteArray("[s]\r\nname=Ren\xE9\r\n"));
    doc.setValue(QStringLiteral("s"), QStringLiteral("path"), QString::fromUtf8("/srv/Поддержка/"));
    EXPECT_TRUE(doc.isUtf8());
    const QByteArray written = doc.serialize();
    // The switch re-encodes the whole document: the é that came in as E9 goes out as C3 A9.
    EXPECT_EQ(written, QByteArray("\xEF\xBB\xBF[s]\r\nname=Ren\xC3\xA9\r\npath=/srv/\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xB4\xD0\xB5\xD1\x80\xD0\xB6\xD0\xBA\xD0\xB0/\r\n"));

    kv::ini::IniDocument back = kv::ini::IniDocument::parse(written);
    EXPECT_TRUE(back.isUtf8());
    EXPECT_EQ(back.value(QStringLiteral("s"), QStringLiteral("name")), QString::fromUtf8("René"));
    EXPECT_EQ(back.value(QStringLiteral("S"), QStringLiteral("PATH")), QString::fromUtf8("/srv/Поддержка/"));
    back.setValue(QStringLiteral("s"), QStringLiteral("path"), QStringLiteral("/srv/plain/"));
    EXPECT_TRUE(back.serialize().startsWith("\xEF\xBB\xBF[s]\r\nname=Ren\xC3\xA9\r\n"));
}
