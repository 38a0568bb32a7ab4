// The template store on SQLite and PostgreSQL: documents, properties, the
// keyword catalogue, the merge row, styles and the four defaults.
#include "templatesfixture.h"

#include <templates/styletext.h>

using namespace kv::authoring;

namespace kvtest {
namespace {

// Writes documents, styles and defaults through the store and reads them back from a real
// database, while the plain tests at the end cover the style text and colour helpers without one.
// Many reads return a result around an optional: the outer layer says whether the query worked,
// the inner one whether a row was found. Templates and signatures are kept apart, and several
// tests write one kind to check that the other stays as it was. Styles and defaults are rows of
// GLOBALSETTINGS, which some tests count or change with their own SQL.
class TemplateStoreTest : public TemplatesTest {};

TEST_P(TemplateStoreTest, DocumentsRoundTripWithTheirAuthors)
{
    const QDateTime created(QDate(2026, 3, 4), QTime(10, 11, 12));
    const QDateTime modified(QDate(2026, 3, 5), QTime(8, 0, 0));
    // A text with markup, quotes, CR LF and characters outside Latin-1 comes back unchanged.
    const QString html = QStringLiteral("<html>\r\n<body bgcolor=#FFFFFF>'O\"Brien' \u20AC \u00E9 [InqNo]</body></html>\r\n");
    // Author and editor differ, as do the two times, so a mix-up of the created and modified
    // columns would show in the list below.
    auto id = store->insertDocument(DocumentKind::Template, "Sales", "Welcome", html, 901, created, 902, modified);
    ASSERT_TRUE(id.ok()) << id.error().toStdString();
    // This signature is there to survive: the end of the test deletes the template and counts the
    // signatures again.
    auto other = store->insertDocument(DocumentKind::Signature, "Staff", "Short", newSignatureDocument(), 902, created, 902, created);
    ASSERT_TRUE(other.ok());

    auto list = store->documentList(DocumentKind::Template);
    ASSERT_TRUE(list.ok()) << list.error().toStdString();
    ASSERT_EQ(list->size(), 1);
    const DocumentRow &row = list->first();
    EXPECT_EQ(row.id, *id);
    EXPECT_EQ(row.group, "Sales");
    EXPECT_EQ(row.name, "Welcome");
    EXPECT_EQ(row.createdOn, created);
    EXPECT_EQ(row.modifiedOn, modified);
    EXPECT_EQ(row.createdByUser, "ALICE");
    EXPECT_EQ(row.modifiedByUser, "BOB");

    auto data = store->documentData(DocumentKind::Template, *id);
    ASSERT_TRUE(data.ok());
    ASSERT_TRUE(data->has_value());
    // The first star opens the result and the second the optional inside it.
    EXPECT_EQ(**data, html);
    // An id that does not exist is no error: the call succeeds and the optional is empty.
    auto missing = store->documentData(DocumentKind::Template, *id + 1000);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());

    auto sigs = store->documentList(DocumentKind::Signature);
    ASSERT_TRUE(sigs.ok());
    ASSERT_EQ(sigs->size(), 1);
    EXPECT_EQ(sigs->first().createdByUser, "BOB");

    const QDateTime later(QDate(2026, 4, 1), QTime(9, 30, 0));
    // Returns the number of rows changed. The update moves the editor from BOB to ALICE and sets
    // the new time, while the creator stays 901.
    auto updated = store->updateDocument(DocumentKind::Template, *id, "<p>new</p>", 901, later);
    ASSERT_TRUE(updated.ok());
    EXPECT_EQ(*updated, 1);
    auto props = store->documentProperties(DocumentKind::Template, *id);
    ASSERT_TRUE(props.ok() && props->has_value()) << props.error().toStdString();
    EXPECT_EQ((*props)->row.modifiedByUser, "ALICE");
    EXPECT_EQ((*props)->row.createdByUser, "ALICE");
    EXPECT_EQ((*props)->row.modifiedOn, later);
    EXPECT_EQ((*props)->createdBy, 901);

    // Changes the group and name only, also counted in rows; the list is then read again, since
    // the earlier one is a snapshot.
    auto renamed = store->saveProperties(DocumentKind::Template, *id, "Support", "Hello");
    ASSERT_TRUE(renamed.ok());
    EXPECT_EQ(*renamed, 1);
    list = store->documentList(DocumentKind::Template);
    EXPECT_EQ(list->first().group, "Support");
    EXPECT_EQ(list->first().name, "Hello");

    auto deleted = store->deleteDocument(DocumentKind::Template, *id);
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(*deleted, 1);
    EXPECT_TRUE(store->documentList(DocumentKind::Template)->isEmpty());
    // The signature table was not touched.
    EXPECT_EQ(store->documentList(DocumentKind::Signature)->size(), 1);
}

TEST_P(TemplateStoreTest, KeywordGroupsDescendAndMergeRowJoinsTheInquiry)
{
    auto groups = store->keywordGroups();
    ASSERT_TRUE(groups.ok()) << groups.error().toStdString();
    EXPECT_EQ(*groups, QStringList({"Product", "Inquiry", "General"}));
    auto keywords = store->keywords("Inquiry");
    ASSERT_TRUE(keywords.ok());
    ASSERT_EQ(keywords->size(), 2);
    EXPECT_EQ(keywords->at(0).keyword, "InqNo");
    EXPECT_EQ(keywords->at(0).field, "INQNO");

    auto numbers = store->inquiryNumbers();
    ASSERT_TRUE(numbers.ok()) << numbers.error().toStdString();
    EXPECT_EQ(*numbers, QStringList({"Q100", "Q101"}));

    auto row = store->mergeRow("Q100");
    ASSERT_TRUE(row.ok()) << row.error().toStdString();
    ASSERT_TRUE(row->has_value());
    // The value comes back raw, with its angle brackets, so escaping it for HTML is left to the
    // code that merges it.
    EXPECT_EQ((*row)->value("CONNAME").toString(), "Ann <Smith>");
    EXPECT_EQ((*row)->value("PRODDESC").toString(), "LaserJet");
    EXPECT_EQ((*row)->value("ESCDESC").toString(), "Urgent");
    EXPECT_EQ((*row)->value("CATNAME").toString(), "Printers");
    // Without a product the left joins still give the inquiry.
    auto noProduct = store->mergeRow("Q101");
    ASSERT_TRUE(noProduct.ok() && noProduct->has_value());
    EXPECT_TRUE((*noProduct)->value("PRODDESC").isNull());
    // If this text became part of the SQL, its quotes would close the literal and the condition
    // would hold for every row. Finding no row shows that it is compared as one value.
    auto none = store->mergeRow("Q999' OR '1'='1");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}

TEST_P(TemplateStoreTest, StyleRowIsCreatedThenUpdatedAndKeepsSpacesInTheFontName)
{
    // A style never saved reads as success with empty fields, while styleText() tells the missing
    // row apart with an empty optional.
    auto missing = store->style(DocumentKind::Template);
    ASSERT_TRUE(missing.ok());
    EXPECT_TRUE(missing->fontFamily.isEmpty());
    EXPECT_TRUE(missing->fontColor.isEmpty());

    auto saved = store->saveStyle(DocumentKind::Template, {"Times New Roman", "12pt", "clNavy"});
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_TRUE(*saved);
    auto text = store->styleText(DocumentKind::Template);
    ASSERT_TRUE(text.ok() && text->has_value());
    // The item with spaces is quoted whole, name and value together, because the reader splits at
    // unquoted spaces. The other two need no quotes, and each item ends with CR LF.
    EXPECT_EQ(**text, "\"fontfamily=Times New Roman\"\r\nfontsize=12pt\r\nfontcolor=clNavy\r\n");

    // The second save has to update the row of the first; the count below would be 2 if it
    // inserted again.
    saved = store->saveStyle(DocumentKind::Template, {"Arial", "8pt", "$00123456"});
    ASSERT_TRUE(saved.ok());
    auto style = store->style(DocumentKind::Template);
    EXPECT_EQ(style->fontFamily, "Arial");
    EXPECT_EQ(style->fontSize, "8pt");
    EXPECT_EQ(style->fontColor, "$00123456");
    // One row only, and the signature style is separate.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GLOBALSETTINGS WHERE UPPER(DataKey) = 'TEMPSTYLE'")->toInt(), 1);
    EXPECT_FALSE(store->styleText(DocumentKind::Signature)->has_value());
}

TEST_P(TemplateStoreTest, DefaultsAreCreatedOnFirstUseAndASpaceMeansNone)
{
    // The second pass also shows that the kinds have separate keys: signatures start without
    // defaults although the first pass has already set those for templates.
    for (DocumentKind kind : {DocumentKind::Template, DocumentKind::Signature}) {
        SCOPED_TRACE(kind == DocumentKind::Template ? "templates" : "signatures");
        EXPECT_FALSE(store->readDefault(kind, DefaultUse::Inquiry)->has_value());
        // Whether a row exists and whether it holds a default are two questions, and they part
        // ways at the end of this loop.
        EXPECT_FALSE(*store->defaultRowExists(kind, DefaultUse::General));

        // The return value is a variant. The outcome alternative is asserted first, because
        // std::get throws when the variant holds another one.
        auto first = store->setInquiryDefault(kind, 12);
        ASSERT_TRUE(std::holds_alternative<DefaultSetOutcome>(first));
        EXPECT_EQ(std::get<DefaultSetOutcome>(first), DefaultSetOutcome::Inserted);
        auto second = store->setInquiryDefault(kind, 13);
        EXPECT_EQ(std::get<DefaultSetOutcome>(second), DefaultSetOutcome::Updated);
        EXPECT_EQ(store->readDefault(kind, DefaultUse::Inquiry)->value(), 13);

        ASSERT_TRUE(store->setGeneralDefault(kind, 21).ok());
        EXPECT_EQ(store->readDefault(kind, DefaultUse::General)->value(), 21);
        ASSERT_TRUE(store->setGeneralDefault(kind, 22).ok());
        EXPECT_EQ(store->readDefault(kind, DefaultUse::General)->value(), 22);
        // Two calls to set the general default must leave a single row, so the second one updated
        // it.
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GLOBALSETTINGS WHERE UPPER(DataKey) = :k",
                             {{":k", Tdm::defaultKey(kind, DefaultUse::General).toUpper()}})->toInt(), 1);

        // Written with plain SQL to get a row whose data is one space. It reads as no default, yet
        // the row still counts as existing.
        exec("UPDATE GLOBALSETTINGS SET Data = ' ' WHERE UPPER(DataKey) = :k",
             {{":k", Tdm::defaultKey(kind, DefaultUse::Inquiry).toUpper()}});
        EXPECT_FALSE(store->readDefault(kind, DefaultUse::Inquiry)->has_value());
        EXPECT_TRUE(*store->defaultRowExists(kind, DefaultUse::Inquiry));
    }
    // Keys are found whatever their case.
    exec("UPDATE GLOBALSETTINGS SET DataKey = 'tempdefault', Data = '44' WHERE UPPER(DataKey) = 'TEMPDEFAULT'");
    // The loop left a space in this row, so 44 can only come from the row whose key is now in
    // lower case.
    EXPECT_EQ(store->readDefault(DocumentKind::Template, DefaultUse::Inquiry)->value(), 44);
}

KV_DB_INSTANTIATE(TemplateStoreTest);

// One stored text and the style it should parse to; a field that the text does not name stays
// empty.
struct StyleCase {
    const char *name;
    QString stored;
    TemplateStyle expected;
};

TEST(StyleText, ReadsTheDelimitedForms)
{
    // Without quotes, the fourth text splits into fontfamily=Times, New and Roman, and the last
    // two have no name and are dropped. In the fifth, the outer quotes go and the doubled one
    // inside becomes a single quote, which gives A"B.
    const StyleCase cases[] = {
        {"as written", "\"fontfamily=Times New Roman\"\r\nfontsize=10pt\r\nfontcolor=clRed\r\n",
         {"Times New Roman", "10pt", "clRed"}},
        {"commas and names in another case", "FontFamily=Arial,FONTSIZE=8pt,fontcolor=$000000FF",
         {"Arial", "8pt", "$000000FF"}},
        {"missing row", "", {}},
        {"unquoted spaces split the name", "fontfamily=Times New Roman", {"Times", "", ""}},
        {"doubled quote inside quotes", "\"fontfamily=A\"\"B\"", {"A\"B", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TemplateStyle s = parseStyleText(c.stored);
        EXPECT_EQ(s.fontFamily, c.expected.fontFamily);
        EXPECT_EQ(s.fontSize, c.expected.fontSize);
        EXPECT_EQ(s.fontColor, c.expected.fontColor);
    }
    // An empty text gives one empty item, not an empty list.
    EXPECT_EQ(splitDelimitedText(""), QStringList({""}));
}

TEST(StyleText, ColoursAndNewDocuments)
{
    ColorValue v = 0;
    ASSERT_TRUE(colorFromIdentifier("clNavy", &v));
    // Blue is the high byte, so 800000 has blue 80 and no red; the web form turns the bytes round
    // to 000080.
    EXPECT_EQ(v, 0x800000u); // 00BBGGRR
    EXPECT_EQ(webColor(v), "000080");
    // Names are found whatever their case.
    ASSERT_TRUE(colorFromIdentifier("clskyblue", &v));
    EXPECT_EQ(webColor(v), "A6CAF0");
    EXPECT_EQ(colorToIdentifier(0x0000FF), "clRed");
    // A value without a name is written as a dollar sign and eight hex digits, a form that reads
    // back below: blue 12, green 34 and red 56 become 563412.
    EXPECT_EQ(colorToIdentifier(0x00123456), "$00123456");
    ASSERT_TRUE(colorFromIdentifier("$00123456", &v));
    EXPECT_EQ(webColor(v), "563412");
    // A colour name without the cl prefix is refused through the return value.
    EXPECT_FALSE(colorFromIdentifier("red", &v));

    const QString plain = newTemplateDocument({});
    // An empty style leaves the two font values blank, but the colour line still gets a value.
    EXPECT_TRUE(plain.contains("  font-family:;\r\n  font-size:;\r\n  color:#000100;\r\n"));
    // Together with the checks of the start and the end, the line count catches a line added or
    // lost in between.
    EXPECT_EQ(plain.count("\r\n"), 15);
    EXPECT_TRUE(plain.startsWith("<html>\r\n  <head>\r\n  <title></title>\r\n  <meta http-equiv=\"Content-Type\""));
    EXPECT_TRUE(plain.endsWith("  </head>\r\n<body>\r\n</body>\r\n</html>\r\n"));
    const QString styled = newTemplateDocument({"Times New Roman", "12pt", "clTeal"});
    EXPECT_TRUE(styled.contains("  font-family:Times New Roman;\r\n  font-size:12pt;\r\n  color:#008080;\r\n"));
    EXPECT_EQ(newSignatureDocument(), "<html>\r\n  <head>\r\n  <title></title>\r\n<body>\r\n</body></html>\r\n");
}

} // namespace
} // namespace kvtest
