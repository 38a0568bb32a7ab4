/*
 * Checks how XML text gets from stored bytes to a string and back to disk. Decoding is tested on
 * bytes in memory. The file test writes what a TXMLParser produced, looks at the raw bytes, then
 * reads and parses the text again, so that writer, reader and parser have to agree.
 */
#include <xml/xmldocumentfile.h>
#include <xml/xmlparser.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Which encoding a stored document is read in: the mark decides, else UTF-8 when
// the bytes are valid UTF-8, else the old ANSI code page.
TEST(XMLDocumentFile, EncodingIsChosenByMarkThenByContent)
{
    // In UTF-8 the two special characters are C3 A9 and E2 82 AC, in Windows-1252 E9 and 80. E9
    // followed by a blank is not valid UTF-8, which sends the third row to the code page.
    const QString expected = QStringLiteral("<a>Caf\u00e9 \u20ac</a>");
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF<a>Caf\xC3\xA9 \xE2\x82\xAC</a>")},
        {"UTF-8 without mark", QByteArray("<a>Caf\xC3\xA9 \xE2\x82\xAC</a>")},
        {"Windows-1252", QByteArray("<a>Caf\xE9 \x80</a>")},
        {"UTF-16 LE with mark", QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(expected.utf16()),
                                                                       expected.size() * 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text starts at "<a>", so a mark must not survive as a character.
        EXPECT_EQ(DecodeXMLDocumentText(c.bytes).toStdString(), expected.toStdString());
    }
}

TEST(XMLDocumentFile, WrittenDocumentReadsBackAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theme.xml"));
    TXMLParser p;
    p.Parse(QStringLiteral("<theme name=\"Gr\u00fcn\"><colour>#00ff00</colour></theme>"));
    ASSERT_TRUE(WriteXMLDocumentText(path, p.XML()).ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The mark is followed directly by the root; no XML declaration is put in front.
    EXPECT_TRUE(f.readAll().startsWith("\xEF\xBB\xBF<theme"));
    auto text = ReadXMLDocumentText(path);
    ASSERT_TRUE(text.ok());
    TXMLParser q;
    q.Parse(*text);
    EXPECT_EQ(q.Attributes().Values(QStringLiteral("name")), QStringLiteral("Gr\u00fcn"));
    // Hidden files are listed too, so a temporary file left beside the target would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"theme.xml"}));
    auto missing = ReadXMLDocumentText(dir.filePath(QStringLiteral("none.xml")));
    ASSERT_FALSE(missing.ok());
    // The message names the file, so a caller can pass it on as it is.
    EXPECT_TRUE(missing.error().contains(QStringLiteral("none.xml")));
}
