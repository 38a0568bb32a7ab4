// Replays every saved input in data/: NAME.xml is parsed (UTF-8) and the outcome
// compared with NAME.expected, which holds either "error: <message>" or the
// document as the writer puts it out. Inputs that once broke the parser, or that
// sit on the edges of the reading rules, live there.

#include <xml/xmlparser.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

TEST(XMLParserFixtures, SavedInputsGiveTheirRecordedOutcome)
{
    const QDir dir(QStringLiteral(KV_XMLPARSER_DATA_DIR));
    const QStringList inputs = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty()) << "no fixtures in " << dir.path().toStdString();
    for (const QString &name : inputs) {
        SCOPED_TRACE(name.toStdString());
        const QString input = QString::fromUtf8(readAll(dir.filePath(name)));
        const QString expectedPath = dir.filePath(name.chopped(4) + QStringLiteral(".expected"));
        ASSERT_TRUE(QFile::exists(expectedPath));
        const QString expected = QString::fromUtf8(readAll(expectedPath));

        TXMLParser p;
        auto r = p.TryParse(input);
        const QString outcome = r.ok() ? p.XML() : QStringLiteral("error: ") + r.error();
        EXPECT_EQ(outcome.toStdString(), expected.toStdString());
    }
}
