/*
 * Checks reading and setting of XML attributes whose names may be written in any case, which QDom
 * itself treats as different names. The reading test looks up one name in several spellings, and
 * the setting test makes sure that one spelling remains.
 */
#include <xml/domattribute.h>

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// The caller supplies the document, so it lives at least as long as the element taken from it.
QDomElement element(QDomDocument &doc, const QString &text)
{
    EXPECT_TRUE(doc.setContent(text));
    return doc.documentElement();
}

TEST(DomAttribute, NamesAreMatchedWithoutCase)
{
    struct Case {
        const char *xml;
        const char *value;
    };
    const Case cases[] = {
        {R"(<edit height="30"/>)", "30"},
        {R"(<edit Height="30"/>)", "30"},
        {R"(<edit HEIGHT="30"/>)", "30"},
        {R"(<edit hEiGhT="30" width="5"/>)", "30"},
        {R"(<edit width="5"/>)", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        QDomDocument doc;
        const QDomElement e = element(doc, QString::fromLatin1(c.xml));
        EXPECT_EQ(kv::xml::attributeValue(e, QStringLiteral("height")), QString::fromLatin1(c.value));
        // A missing attribute reads as an empty value, so the node is checked as well: it is null
        // in just the row without a height.
        EXPECT_EQ(kv::xml::attributeNode(e, QStringLiteral("HEIGHT")).isNull(), QByteArray(c.value).isEmpty());
    }
}

TEST(DomAttribute, SettingTakesOffTheOtherSpellings)
{
    QDomDocument doc;
    QDomElement e = element(doc, QStringLiteral(R"(<edit Height="30" HEIGHT="31" top="4"/>)"));
    kv::xml::setAttributeValue(e, QStringLiteral("height"), QStringLiteral("40"));
    // QDom read three attributes; two spellings of height give way to one, and top stays.
    EXPECT_EQ(e.attributes().count(), 2);
    EXPECT_EQ(e.attribute(QStringLiteral("height")), QStringLiteral("40"));
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("Height")));
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("HEIGHT")));
    EXPECT_EQ(e.attribute(QStringLiteral("top")), QStringLiteral("4"));
    kv::xml::setAttributeValue(e, QStringLiteral("top"), QStringLiteral("5"));
    EXPECT_EQ(e.attribute(QStringLiteral("top")), QStringLiteral("5"));
}

} // namespace
