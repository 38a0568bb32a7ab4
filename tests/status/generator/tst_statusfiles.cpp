// The stored forms the generator reads and writes: passwords (hexadecimal,
// older masked form, sealed), help texts, the uploaded-file list, the theme
// and field files, the inquiry query and the index sort.

#include <generator/indexsorter.h>
#include <generator/inquiryquery.h>
#include <publish/publishedlist.h>
#include <secrets/secretbox.h>
#include <status/settings/statuspasswords.h>
#include <status/settings/statussettings.h>
#include <status/settings/statustheme.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::status;

TEST(StatusPasswords, HexForm)
{
    // Two hex digits are written per character, from its code: a is 61, b is 62 and c is 63.
    EXPECT_EQ(*encodeHexPassword(QStringLiteral("abc")), QStringLiteral("616263"));
    EXPECT_EQ(*decodeHexPassword(QStringLiteral("616263")), QStringLiteral("abc"));
    EXPECT_EQ(*encodeHexPassword(QString()), QString());
    EXPECT_EQ(*decodeHexPassword(QStringLiteral("E9")), QStringLiteral("\u00e9"));
    EXPECT_FALSE(encodeHexPassword(QStringLiteral("\u20ac")).ok()); // would not read back
    // Three digits leave half a pair, and G in the next line is no hex digit. Both are errors, not
    // shortened passwords.
    EXPECT_FALSE(decodeHexPassword(QStringLiteral("616")).ok());
    EXPECT_FALSE(decodeHexPassword(QStringLiteral("6G")).ok());
}

TEST(StatusPasswords, OlderFormStillReads)
{
    const QString stored = encodeLegacyPassword(QStringLiteral("S3cret!"));
    EXPECT_NE(stored, QStringLiteral("S3cret!"));
    EXPECT_EQ(*decodeLegacyPassword(stored), QStringLiteral("S3cret!"));
    // The flags tell readStoredPassword() which form an unsealed text has. With both flags set, as
    // in the next line, the hexadecimal form wins: 616263 reads as abc.
    EXPECT_EQ(*readStoredPassword(stored, LegacyPasswordsFlag, nullptr), QStringLiteral("S3cret!"));
    EXPECT_EQ(*readStoredPassword(QStringLiteral("616263"), HexPasswordsFlag | LegacyPasswordsFlag, nullptr), QStringLiteral("abc"));
}

TEST(StatusPasswords, SealedFormOpensWithTheInstallationKey)
{
    QTemporaryDir dir;
    // The folder is new and has no key file yet, so fromKeyFile() has to create the key for this
    // to succeed.
    auto box = kv::secrets::SecretBox::fromKeyFile(dir.filePath(QStringLiteral("secret.key")));
    ASSERT_TRUE(box.ok()) << box.error().toStdString();
    const QString stored = *storePassword(QStringLiteral("ftp-pass"), &*box);
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("ftp-pass")));
    // The flags still say hexadecimal, yet the sealed text opens: the seal is recognised from the
    // text itself and goes before the flags. Without the box, the next call has to fail instead of
    // returning the sealed text as a password.
    EXPECT_EQ(*readStoredPassword(stored, HexPasswordsFlag, &*box), QStringLiteral("ftp-pass"));
    const auto without = readStoredPassword(stored, HexPasswordsFlag, nullptr);
    ASSERT_FALSE(without.ok());
    EXPECT_FALSE(without.error().contains(QStringLiteral("ftp-pass")));
}

TEST(StatusSettings, HelpTextsSurviveAsBase64)
{
    // The line break, the markup and the accented letter must all come back unchanged, the
    // carriage return included.
    const QString text = QStringLiteral("Type the number\r\n<b>from your e-mail</b> \u00e9");
    EXPECT_EQ(decodeHelpText(encodeHelpText(text)), text);
    // Pins the stored form to standard Base64: the two bytes 48 69 give three characters and one =
    // of padding.
    EXPECT_EQ(encodeHelpText(QStringLiteral("Hi")), QStringLiteral("SGk="));
}

TEST(PublishedList, RoundTripInBlocksOfAtMost4096Bytes)
{
    QStringList names;
    // For i = 123 this gives inq1-0123ACME.htm, 17 characters. 600 such names come to 10200
    // characters, more than twice 4096, so the list needs several blocks.
    for (int i = 0; i < 600; ++i)
        names << QStringLiteral("inq%1-%2ACME.htm").arg(i / 100).arg(i, 4, 10, QLatin1Char('0'));
    const QByteArray stored = compressPublishedList(names);
    EXPECT_EQ(decompressPublishedList(stored), names);
    // Several blocks, each a length and its data.
    const quint32 first = quint32(uchar(stored[0])) | quint32(uchar(stored[1])) << 8 | quint32(uchar(stored[2])) << 16;
    // The length is read low byte first from a 4-byte field, so first + 4 is where the second
    // block starts. If that lies before the end, there is more than one block. The sum leaves out
    // the fourth byte, which is enough for lengths under 16 MB.
    EXPECT_LT(qsizetype(first) + 4, stored.size());
    // An empty list is stored as no bytes at all, without even a zero length, and no bytes read
    // back as an empty list.
    EXPECT_TRUE(compressPublishedList({}).isEmpty());
    EXPECT_TRUE(decompressPublishedList({}).isEmpty());
}

TEST(PublishedList, ABrokenFileGivesWhatItsWholeBlocksHold)
{
    QStringList names;
    for (int i = 0; i < 600; ++i)
        names << QStringLiteral("page%1.htm").arg(i);
    QByteArray stored = compressPublishedList(names);
    const quint32 first = quint32(uchar(stored[0])) | quint32(uchar(stored[1])) << 8;
    // Keeps the first block whole, then 10 bytes of the second: its 4-byte length and 6 bytes of
    // data.
    stored.truncate(qsizetype(first) + 4 + 10);
    bool complete = true;
    const QStringList got = decompressPublishedList(stored, &complete);
    // The flag is how a caller tells a shortened list from a full one, since the names of the
    // whole blocks are returned either way, starting with the first name stored.
    EXPECT_FALSE(complete);
    EXPECT_FALSE(got.isEmpty());
    EXPECT_EQ(got.first(), names.first());
    // Text in no list format may give no names or clear the flag. What must not happen is names
    // reported as a complete list.
    EXPECT_TRUE(decompressPublishedList(QByteArray("not a list at all"), &complete).isEmpty() || !complete);
}

TEST(StatusTheme, ReadsTheShippedThemeAndRefusesPathsInNames)
{
    // Climbs from the test data folder to the theme files in the source tree. The closing slash is
    // part of the root, as in the other readTheme() calls here.
    const QString root = QStringLiteral(KV_STATUS_TEST_DATA "/../../../../status/kvstatusgen/root/");
    auto theme = readTheme(root, QStringLiteral("standard"));
    ASSERT_TRUE(theme.ok()) << theme.error().toStdString();
    EXPECT_EQ(theme->displayName, QStringLiteral("Standard"));
    EXPECT_EQ(theme->templateFile, QStringLiteral("page.htm"));
    EXPECT_TRUE(theme->allowFieldChooser);
    EXPECT_EQ(theme->variables.size(), 2);
    // A theme name becomes part of a path, so one that climbs out of the folder is refused. A
    // plain name without a file is told apart by its NotFound kind.
    EXPECT_FALSE(readTheme(root, QStringLiteral("../x")).ok());
    EXPECT_TRUE(readTheme(root, QStringLiteral("missing")).failedWith(kv::ErrorKind::NotFound));

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("statustemplates")));
    QFile bad(dir.filePath(QStringLiteral("statustemplates/Bad.xml")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The theme's own name is plain here; the climbing path sits in a file entry inside it. One
    // such entry makes readTheme() refuse the whole theme, although the template entry beside it
    // is fine.
    bad.write("<t><files><file filename=\"../../etc/passwd\"/><template filename=\"page.htm\"/></files></t>");
    // Writes to a QFile are buffered, so it has to be closed before readTheme() opens the same
    // file.
    bad.close();
    EXPECT_TRUE(readTheme(dir.path() + QLatin1Char('/'), QStringLiteral("Bad")).failedWith(kv::ErrorKind::InvalidInput));
    EXPECT_FALSE(isPlainFileName(QStringLiteral("a/b.htm")));
    EXPECT_FALSE(isPlainFileName(QStringLiteral("..")));
    EXPECT_TRUE(isPlainFileName(QStringLiteral("inq12-3456ACMEI.htm")));
}

namespace {
// RootElement() gives a raw pointer into the document, so a test keeps the returned parser in a
// variable for as long as it uses the elements.
std::unique_ptr<TXMLParser> filterDocument(const char *xml)
{
    auto p = std::make_unique<TXMLParser>();
    p->Parse(QString::fromLatin1(xml));
    return p;
}
} // namespace

TEST(InquiryQuery, FieldRowsBecomeBoundConditions)
{
    const QDate today(2026, 12, 18);
    // A null filter means no where clause at all, and the view's name is turned to upper case.
    auto none = buildInquiryQuery(QStringLiteral("viewinquiry"), nullptr, today);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->sql, QStringLiteral("select * from VIEWINQUIRY order by CONID, INQNO"));

    // The third row lacks userow, so it adds no condition and uses up no number: PRODUCT gets :v2.
    // Operator 0 compares for equality, 6 finds the value anywhere (%O'Brien%) and 7 finds it at
    // the start (Wid%). The mode is accepted in lower case and the column name is raised to upper
    // case.
    auto three = filterDocument(
        "<inquiryfilter filtermode=\"simple\">"
        "<item userow=\"1\" openparen=\"1\" inquiryfield=\"Status\" fieldname=\"status\" operator=\"0\" value=\"Open\" join=\"1\"/>"
        "<item userow=\"1\" closeparen=\"1\" fieldname=\"CONCOM\" operator=\"6\" value=\"O'Brien\" join=\"0\"/>"
        "<item fieldname=\"DESCR\" operator=\"0\" value=\"ignored\"/>"
        "<item userow=\"1\" fieldname=\"PRODUCT\" operator=\"7\" value=\"Wid\" join=\"1\"/>"
        "</inquiryfilter>");
    auto q = buildInquiryQuery(QStringLiteral("VIEWINQUIRY"), three->RootElement(), today);
    ASSERT_TRUE(q.ok()) << q.error().toStdString();
    EXPECT_EQ(q->sql, QStringLiteral("select * from VIEWINQUIRY where  ( STATUS = :v0 or CONCOM like :v1 )  and PRODUCT like :v2 "
                                     "order by CONID, INQNO"));
    ASSERT_EQ(q->params.size(), 3);
    // Values travel as parameters, so the apostrophe stays single and cannot end a string in the
    // SQL text.
    EXPECT_EQ(q->params[1].second.toString(), QStringLiteral("%O'Brien%"));
    EXPECT_EQ(q->params[2].second.toString(), QStringLiteral("Wid%"));

    // In SCRIPT mode the item rows are ignored and closeddays alone sets the condition: 18
    // December less 7 days gives a cutoff of 11 December at midnight. Unfinished inquiries stay in
    // whatever their date.
    auto closed = filterDocument("<inquiryfilter filtermode=\"SCRIPT\" closeddays=\"7\">"
                                 "<item userow=\"1\" fieldname=\"STATUS\" operator=\"0\" value=\"x\"/></inquiryfilter>");
    auto c = buildInquiryQuery(QStringLiteral("VIEWINQUIRY"), closed->RootElement(), today);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->sql, QStringLiteral("select * from VIEWINQUIRY where ((LDATE >= :cutoff) or (FINISHED = 0) or (FINISHED is null)) "
                                     "order by CONID, INQNO"));
    EXPECT_EQ(c->params.first().second.toDateTime(), QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
    // A closeddays that is no number counts as 0 days, which puts the cutoff at the start of
    // today.
    auto zero = filterDocument("<inquiryfilter closeddays=\"abc\"/>");
    EXPECT_EQ(buildInquiryQuery(QStringLiteral("VIEWINQUIRY"), zero->RootElement(), today)->params.first().second.toDateTime(),
              QDateTime(today, QTime(0, 0)));
}

TEST(InquiryQuery, NamesFromFilesAreCheckedAgainstTheSchema)
{
    const QDate today(2026, 12, 18);
    // View and column names cannot be bound as parameters; they go into the SQL text itself. That
    // is why a name has to match the schema exactly, here and for the fieldname below.
    EXPECT_TRUE(buildInquiryQuery(QStringLiteral("VIEWINQUIRY; drop table USERS"), nullptr, today).failedWith(kv::ErrorKind::InvalidInput));
    auto injected = filterDocument("<inquiryfilter filtermode=\"SIMPLE\">"
                                   "<item userow=\"1\" fieldname=\"1=1) or (STATUS\" operator=\"0\" value=\"x\"/></inquiryfilter>");
    auto q = buildInquiryQuery(QStringLiteral("VIEWINQUIRY"), injected->RootElement(), today);
    ASSERT_FALSE(q.ok());
    EXPECT_TRUE(q.error().contains(QStringLiteral("is not a column")));
}

TEST(IndexSorter, MergesThroughItsFilesInByteOrder)
{
    QTemporaryDir dir;
    QStringList keys;
    {
        IndexSorter sorter(64, dir.path(), QStringLiteral("EML"), 3);
        const char *input[][2] = {{"b@x.com", "3"}, {"B@x.com", "1"}, {"a@x.com", "9"}, {"b@x.com", "2"},
                                  {"  c@x.com  ", "5"}, {"a@x.com", "1"}, {"A@x.com", "4"}};
        for (const auto &r : input)
            ASSERT_TRUE(sorter.add(QString::fromLatin1(r[0]), QString::fromLatin1(r[1])).ok());
        EXPECT_EQ(sorter.count(), 7);
        // The files must already exist before finish(), which shows that records went to disk
        // while they were being added.
        EXPECT_FALSE(QDir(dir.path()).entryList({QStringLiteral("EML*.SRT")}).isEmpty());
        // Records can be read only after finish(); next() then returns one pair per call until it
        // returns false.
        ASSERT_TRUE(sorter.finish().ok());
        QString key, inq;
        while (sorter.next(&key, &inq))
            keys << key + QLatin1Char('/') + inq;
    }
    EXPECT_EQ(keys, QStringList({QStringLiteral("A@x.com/4"), QStringLiteral("B@x.com/1"), QStringLiteral("a@x.com/1"),
                                 QStringLiteral("a@x.com/9"), QStringLiteral("b@x.com/2"), QStringLiteral("b@x.com/3"),
                                 QStringLiteral("c@x.com/5")}));
    // The sorter went out of scope with the block above, and by then its work files have to be
    // gone.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.SRT")}).isEmpty());
}
