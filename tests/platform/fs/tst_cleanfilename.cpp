#include <fs/cleanfilename.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::fs::cleanFileName;

// Names from mail never become a path outside the target folder or a hidden/odd name.
TEST(CleanFileName, Table)
{
    struct Row { QString in, out; };
    const Row rows[] = {
        {QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("C:\\Windows\\evil.exe"), QStringLiteral("evil.exe")},
        {QStringLiteral(".."), QStringLiteral("file")},
        {QStringLiteral("..\\.."), QStringLiteral("file")},
        {QStringLiteral(""), QStringLiteral("file")},
        {QStringLiteral("   "), QStringLiteral("file")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("name. . "), QStringLiteral("name")},
        {QStringLiteral("a\tb\nc\x01.txt"), QStringLiteral("abc.txt")},
        {QStringLiteral("what?<>|*\":.doc"), QStringLiteral("what_______.doc")},
        {QStringLiteral("CON"), QStringLiteral("_CON")},
        {QStringLiteral("com1.txt"), QStringLiteral("_com1.txt")},
        {QStringLiteral("console.txt"), QStringLiteral("console.txt")},
        {QString::fromUtf8("Résumé €.doc"), QString::fromUtf8("Résumé €.doc")},
        {QString::fromUtf8("invoice\u202Efdp.exe"), QStringLiteral("invoicefdp.exe")}, // right-to-left override
        {QString(300, QLatin1Char('x')) + QStringLiteral(".pdf"), QString(196, QLatin1Char('x')) + QStringLiteral(".pdf")},
        // The limit also holds for the bytes on disk: two bytes a letter here.
        {QString(300, QChar(0x00E9)) + QStringLiteral(".pdf"), QString(98, QChar(0x00E9)) + QStringLiteral(".pdf")},
        // Characters of two UTF-16 units (four bytes) are never cut in half.
        {QString::fromUtf8("\U0001F600").repeated(150) + QStringLiteral(".txt"),
         QString::fromUtf8("\U0001F600").repeated(49) + QStringLiteral(".txt")},
        // Invisible tag characters beyond the first 65536 are format characters too.
        {QString::fromUtf8("a\U000E0041\U000E0042b.txt"), QStringLiteral("ab.txt")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(cleanFileName(row.in), row.out) << row.in.toStdString();
    EXPECT_EQ(cleanFileName(QStringLiteral("/"), {}, QStringLiteral("attachment.bin")), QStringLiteral("attachment.bin"));
}

TEST(CleanFileName, UniqueInTargetFolderWithoutRegardToCase)
{
    QTemporaryDir dir;
    for (const char *name : {"Report.PDF", "report (2).pdf"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(cleanFileName(QStringLiteral("report.pdf"), dir.path()), QStringLiteral("report (3).pdf"));
    EXPECT_EQ(cleanFileName(QStringLiteral("other.pdf"), dir.path()), QStringLiteral("other.pdf"));
    EXPECT_EQ(cleanFileName(QStringLiteral("../Report.pdf"), dir.path()), QStringLiteral("Report (3).pdf"));
}

// A long name in a script of several bytes a letter still makes a file the
// file system accepts, also with a number added for uniqueness.
TEST(CleanFileName, LongNonLatinNamesCanBeCreated)
{
    QTemporaryDir dir;
    const QString cyrillic = QString(260, QChar(0x0416)) + QStringLiteral(".docx");
    for (int i = 0; i < 3; ++i) {
        const QString name = cleanFileName(cyrillic, dir.path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".docx")));
    }
}
