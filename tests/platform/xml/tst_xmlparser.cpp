/*
 * Drives the XML model through parsing, editing and writing and compares the outcome with fixed
 * texts. TXMLParser holds a root TXMLElement; parsing replaces that tree, and XML() writes it with
 * CR LF line ends and two blanks a level. Elements own their children and a list of name=value
 * lines for the attributes. After changes to the tree expectConsistent() is run, because index and
 * parent of an element must match its place among its siblings for Next() and the moving methods
 * to work.
 */
#include <xml/xmlparser.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The writer ends its lines this way on every platform, so the expected texts spell it out.
const QString CRLF = QStringLiteral("\r\n");

// gtest prints a std::string as readable text when a comparison fails, so strings are compared in
// this form.
std::string s(const QString &q) { return q.toStdString(); }

// Parses `doc`; returns the error message, or empty when it parsed.
QString parseError(TXMLParser &p, const QString &doc)
{
    // TryParse reports an error in its result instead of throwing; no message of the parser is
    // empty, so an empty string can stand for success.
    auto r = p.TryParse(doc);
    return r.ok() ? QString() : r.error();
}

// Checks the documented invariants of every element below `e`.
void expectConsistent(const TXMLElement *e)
{
    // Checks what lies below the given element, not the element itself. It calls itself once per
    // level, so it suits shallow trees. A failed ASSERT leaves just the current call; the callers
    // go on with their other children.
    for (int i = 0; i < e->Count(); ++i) {
        const TXMLElement *c = e->GetElementByIndex(i);
        ASSERT_EQ(c->CurrentIndex(), i);
        ASSERT_EQ(c->ParentElement(), e);
        expectConsistent(c);
    }
}

} // namespace

// Whole documents in, written form out: the reading rules and the writing rules
// of the model seen together, one named row per rule.
struct RoundCase {
    const char *name;
    QString input;
    // True is the parser's default; it drops line breaks together with the blanks that follow
    // them.
    bool ignoreLineFeeds;
    // Compared character by character, line ends and indentation included.
    QString written;
};

TEST(XMLParser, ReadsAndWritesDocumentsAsSpecified)
{
    // An element has one text, so "one<b/>two" becomes "onetwo" ahead of the child and its place
    // around the child is lost. The root stays open to later content after its end tag, which is
    // why "<a></a><b/>" puts b inside a. Text is attached when the next tag comes, so a tail with
    // no tag after it is dropped.
    const RoundCase cases[] = {
        {"empty text gives an unnamed empty root", QString(), true, QStringLiteral("< />") + CRLF},
        {"empty-element tag", QStringLiteral("<a/>"), true, QStringLiteral("<a />") + CRLF},
        {"empty-element tag with blank", QStringLiteral("<a />"), true, QStringLiteral("<a />") + CRLF},
        {"start tag with trailing blank and end tag", QStringLiteral("<a ></a>"), true, QStringLiteral("<a />") + CRLF},
        {"text, empty child, more text: texts joined on their own line",
         QStringLiteral("<a>one<b/>two</a>"), true,
         QStringLiteral("<a>\r\n  onetwo\r\n  <b />\r\n</a>\r\n")},
        {"text only stays on one line", QStringLiteral("<a>hello world</a>"), true, QStringLiteral("<a>hello world</a>\r\n")},
        {"leading blanks of a text are dropped, inner and trailing kept",
         QStringLiteral("<a>   x  y  </a>"), true, QStringLiteral("<a>x  y  </a>\r\n")},
        {"line breaks and the indentation after them are dropped",
         QStringLiteral("<a>line one\r\n      line two</a>"), true, QStringLiteral("<a>line oneline two</a>\r\n")},
        {"line breaks are kept when not ignored",
         QStringLiteral("<a>  line one\r\n  line two</a>"), false, QStringLiteral("<a>line one\r\n  line two</a>\r\n")},
        {"tabs are ordinary characters", QStringLiteral("<a>\tx</a>"), true, QStringLiteral("<a>\tx</a>\r\n")},
        {"a second element after the root's end lands in the root",
         QStringLiteral("<a></a><b/>"), true, QStringLiteral("<a>\r\n  <b />\r\n</a>\r\n")},
        {"text after the root's end lands in the root", QStringLiteral("<a></a>tail<b/>"), true,
         QStringLiteral("<a>\r\n  tail\r\n  <b />\r\n</a>\r\n")},
        {"text at the very end belongs to no tag and is dropped", QStringLiteral("<a></a>tail"), true, QStringLiteral("<a />\r\n")},
        {"open elements at the end are not an error", QStringLiteral("<a><b>"), true,
         QStringLiteral("<a>\r\n  <b />\r\n</a>\r\n")},
        {"entities stay as written", QStringLiteral("<a>&amp;&lt;&#65;</a>"), true, QStringLiteral("<a>&amp;&lt;&#65;</a>\r\n")},
        {"a declaration is read as an element named ?xml",
         QStringLiteral("<?xml version=\"1.0\"?><r/>"), true,
         QStringLiteral("<?xml version=\"1.0\">\r\n  <r />\r\n</?xml>\r\n")},
        {"attributes in document order", QStringLiteral("<a x=\"1\" y=\"two words\"/>"), true,
         QStringLiteral("<a x=\"1\" y=\"two words\" />") + CRLF},
        {"a value may contain =", QStringLiteral("<a z=\"p=q\"/>"), true, QStringLiteral("<a z=\"p=q\" />") + CRLF},
        {"single-quoted attribute is dropped", QStringLiteral("<a x='1'/>"), true, QStringLiteral("<a />") + CRLF},
        // The name is everything before `="`, so a blank before "=" stays in the name.
        {"blank before = stays in the name", QStringLiteral("<a y =\"2\"/>"), true, QStringLiteral("<a y =\"2\" />") + CRLF},
        {"blank after = drops the attribute", QStringLiteral("<a y= \"2\"/>"), true, QStringLiteral("<a />") + CRLF},
        {"repeated attribute names write the first value twice", QStringLiteral("<a n=\"1\" n=\"2\"/>"), true,
         QStringLiteral("<a n=\"1\" n=\"1\" />") + CRLF},
        {"trailing blanks of a value are lost", QStringLiteral("<a v=\"x  \"/>"), true, QStringLiteral("<a v=\"x\" />") + CRLF},
        {"a lone < at the very end ends the document", QStringLiteral("<a>x<"), true, QStringLiteral("<a>x</a>\r\n")},
        {"end tag name is trimmed", QStringLiteral("<a>x</ a \r\n>"), true, QStringLiteral("<a>x</a>\r\n")},
        {"nested document with indentation",
         QStringLiteral("<settings>\r\n  <group name=\"G\">\r\n    <key>v</key>\r\n  </group>\r\n</settings>\r\n"), true,
         QStringLiteral("<settings>\r\n  <group name=\"G\">\r\n    <key>v</key>\r\n  </group>\r\n</settings>\r\n")},
    };
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(c.name);
        TXMLParser p;
        // Has to be set before parsing: line breaks are dropped while reading and cannot be
        // brought back when writing.
        p.SetIgnoreLineFeeds(c.ignoreLineFeeds);
        ASSERT_EQ(s(parseError(p, c.input)), "");
        EXPECT_EQ(s(p.XML()), s(c.written));
        expectConsistent(p.RootElement());
    }
}

TEST(XMLParser, MalformedInputRaisesTheFixedMessages)
{
    // The message quotes the attribute name as it was read, with the blank before it, hence "(
    // long-name)". A cut inside quotes is an unterminated value; a cut after the closing quote is
    // an unclosed start tag.
    const struct {
        const char *name;
        QString input;
        QString message;
    } cases[] = {
        {"unterminated attribute value", QStringLiteral("<a x=\"1/>"), QStringLiteral("Attribute value not terminated (x)")},
        {"attribute name as found", QStringLiteral("<a x=\"1\" long-name=\"v>"), QStringLiteral("Attribute value not terminated ( long-name)")},
        {"text before the first tag", QStringLiteral("hello<a/>"), QStringLiteral("Text outside of any element")},
        {"end tag without >", QStringLiteral("<a>text</a"), QStringLiteral("End Element not closed")},
        {"end tag before any start tag", QStringLiteral("</a>"), QStringLiteral("XML not well-formed")},
        {"end tag of another element", QStringLiteral("<a><b></a>"), QStringLiteral("Element close attempt outside parent")},
        {"end tag differing only in case", QStringLiteral("<a></A>"), QStringLiteral("Element close attempt outside parent")},
        {"text cut inside an attribute value", QStringLiteral("<r a=\"vvvv"), QStringLiteral("Attribute value not terminated (a)")},
        {"text cut inside a start tag", QStringLiteral("<r><b x=\"1\""), QStringLiteral("Start Element not closed")},
        {"text cut after a start tag's name", QStringLiteral("<r"), QStringLiteral("Start Element not closed")},
        {"text cut after an attribute", QStringLiteral("<a>x<b c=\"1\""), QStringLiteral("Start Element not closed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXMLParser p;
        EXPECT_EQ(s(parseError(p, c.input)), s(c.message));
        // Parse itself raises the same text.
        try {
            // The same parser is used again after its failure, so a failed run must not disturb
            // the next one.
            p.Parse(c.input);
            ADD_FAILURE() << "no exception";
        } catch (const EXMLError &e) {
            EXPECT_EQ(s(e.message()), s(c.message));
            // what() carries the same text, so handlers that know nothing but std::exception see
            // it too.
            EXPECT_EQ(std::string(e.what()), s(c.message));
        }
    }
}

TEST(XMLParser, TreeBuiltBeforeAnErrorRemains)
{
    TXMLParser p;
    // "</d>" does not match the open c, but a with its children b and c has been built by then.
    // After a failure a caller therefore finds a partial tree, not the former one.
    EXPECT_FALSE(p.TryParse(QStringLiteral("<a><b/><c></d>")).ok());
    ASSERT_EQ(p.RootElement()->Name(), QStringLiteral("a"));
    EXPECT_EQ(p.RootElement()->Count(), 2);
}

TEST(XMLParser, AttributeJunkBeforeAValidAttributeJoinsItsName)
{
    // The attribute reader takes everything before the next `="` as the name, so a
    // malformed attribute in front of a good one is kept as part of its line.
    TXMLParser p;
    // x='1' contains no `="`, so the name runs on to the next one and becomes "x='1' z".
    p.Parse(QStringLiteral("<a x='1' z=\"v\"/>"));
    const TXMLAttributes &attrs = p.RootElement()->Attributes();
    ASSERT_EQ(attrs.Count(), 1);
    // A line holds name and value joined by "=" without the double quotes of the document.
    EXPECT_EQ(s(attrs.Strings(0)), "x='1' z=v");
}

TEST(XMLParser, ElementsAreFoundByNameIgnoringCase)
{
    TXMLParser p;
    p.Parse(QStringLiteral("<Root><Item n=\"1\"/><other/><ITEM n=\"2\"/><item n=\"3\"/></Root>"));
    // Finds the first match among the root's children; Next() then goes to the following sibling
    // of the same name and skips others.
    TXMLElement *first = p.GetElement(QStringLiteral("item"));
    ASSERT_NE(first, nullptr);
    QStringList seen;
    for (TXMLElement *e = first; e; e = e->Next())
        seen << e->Attributes().Values(QStringLiteral("N"));
    EXPECT_EQ(seen, QStringList({"1", "2", "3"}));
    EXPECT_EQ(p.GetElement(QStringLiteral("missing")), nullptr);
    // The root has no siblings, so the walk ends at once.
    EXPECT_EQ(p.RootElement()->Next(), nullptr);
}

TEST(XMLParser, GetElementByIndexChecksTheRange)
{
    TXMLParser p;
    p.Parse(QStringLiteral("<a><b/><c/><d/></a>"));
    TXMLElement *a = p.RootElement();
    EXPECT_EQ(a->GetElementByIndex(2)->Name(), QStringLiteral("d"));
    try {
        a->GetElementByIndex(3);
        ADD_FAILURE();
    } catch (const EXMLError &e) {
        // The upper bound is the count less one: three children give 0..2.
        EXPECT_EQ(s(e.message()), "GetElementByIndex Index (3) outside range 0..2");
    }
    try {
        a->GetElementByIndex(0)->GetElementByIndex(0);
        ADD_FAILURE();
    } catch (const EXMLError &e) {
        // An element without children gives 0..-1, so index 0 is refused as well.
        EXPECT_EQ(s(e.message()), "GetElementByIndex Index (0) outside range 0..-1");
    }
    EXPECT_THROW(a->GetElementByIndex(-1), EXMLError);
}

TEST(XMLParser, PromoteDemoteDeleteKeepPositionsInStep)
{
    TXMLParser p;
    p.Parse(QStringLiteral("<a><x i=\"0\"/><y/><x i=\"2\"/><z/></a>"));
    TXMLElement *a = p.RootElement();
    // The first child cannot go up, the last cannot go down, and the root can do neither. The
    // calls return false and leave the order alone.
    EXPECT_FALSE(a->GetElementByIndex(0)->Promote());
    EXPECT_FALSE(a->GetElementByIndex(3)->Demote());
    EXPECT_FALSE(a->Promote());
    EXPECT_FALSE(a->Demote());

    // Swaps index 3 with index 2, so z passes the second x.
    EXPECT_TRUE(a->GetElementByIndex(3)->Promote()); // x y z x
    EXPECT_EQ(s(a->XML()), "<a>\r\n  <x i=\"0\" />\r\n  <y />\r\n  <z />\r\n  <x i=\"2\" />\r\n</a>\r\n");
    EXPECT_TRUE(a->GetElementByIndex(0)->Demote()); // y x z x
    expectConsistent(a);

    // Delete() takes the element out of its parent and hands it to the caller, who then owns it;
    // the siblings behind it move up by one.
    std::unique_ptr<TXMLElement> y = a->GetElementByIndex(0)->Delete();
    EXPECT_EQ(y->Name(), QStringLiteral("y"));
    EXPECT_EQ(y->ParentElement(), nullptr);
    expectConsistent(a);
    TXMLElement *x0 = a->GetElementByIndex(0);
    EXPECT_EQ(x0->Attributes().Values(QStringLiteral("i")), QStringLiteral("0"));
    // The children now are x, z, x: Next() passes z at index 1 and reaches the x at index 2.
    ASSERT_NE(x0->Next(), nullptr);
    EXPECT_EQ(x0->Next()->Attributes().Values(QStringLiteral("i")), QStringLiteral("2"));
    EXPECT_EQ(a->GetElementByIndex(1)->Name(), QStringLiteral("z"));

    // The root has no parent to be taken out of, so this raises an error instead of returning an
    // element.
    try {
        (void)a->Delete();
        ADD_FAILURE();
    } catch (const EXMLError &e) {
        EXPECT_EQ(s(e.message()), "Attempt to delete root element failed.");
    }
}

TEST(XMLParser, SortingRenumbersSoNextFollowsTheNewOrder)
{
    TXMLParser p;
    p.Parse(QStringLiteral("<a><b n=\"3\"/><C/><b n=\"1\"/><A/><b n=\"2\"/></a>"));
    TXMLElement *a = p.RootElement();
    a->SortByName();
    QStringList names;
    for (TXMLElement *e : a->Elements())
        names << e->Name();
    // Case is ignored: compared by character code, C would come before b.
    EXPECT_EQ(names, QStringList({"A", "b", "b", "b", "C"}));
    expectConsistent(a);
    TXMLElement *b = a->GetElement(QStringLiteral("b"));
    EXPECT_EQ(b->CurrentIndex(), 1);
    // Next() searches from the element's own index, so an index left over from before the sort
    // would lead to the wrong sibling.
    EXPECT_EQ(b->Next(), a->GetElementByIndex(2));

    TXMLParser q;
    q.Parse(QStringLiteral("<l><i name=\"beta\"/><i/><i name=\"Alpha\"/><i name=\"gamma\"/></l>"));
    q.RootElement()->SortByAttributeName();
    QStringList values;
    for (TXMLElement *e : q.RootElement()->Elements())
        values << e->Attributes().Values(QStringLiteral("name"));
    // An element without the attribute counts as having an empty value and comes first.
    EXPECT_EQ(values, QStringList({"", "Alpha", "beta", "gamma"}));
    expectConsistent(q.RootElement());
}

TEST(XMLParser, BuiltTreesWriteAndReadBack)
{
    TXMLParser p;
    // A new parser already has an unnamed root, so a tree can be built without parsing anything.
    TXMLElement *root = p.RootElement();
    root->SetName(QStringLiteral("THEME"));
    root->Attributes().SetValue(QStringLiteral("version"), QStringLiteral("2"));
    TXMLElement *colours = root->AddElement(QStringLiteral("Colours"));
    // AddElement returns the new child, which stays owned by its parent, so the text can be set in
    // the same statement.
    colours->AddElement(QStringLiteral("Back"))->SetText(QStringLiteral("#ffffff"));
    colours->AddElement(QStringLiteral("Fore"))->SetText(QStringLiteral("#000000"));
    root->AddElement(QStringLiteral("Empty"));
    const QString written = p.XML();

    TXMLParser q;
    q.Parse(written);
    // Written, read and written again, the text must not change.
    EXPECT_EQ(s(q.XML()), s(written));
    EXPECT_EQ(q.GetElement(QStringLiteral("colours"))->GetElement(QStringLiteral("FORE"))->Text(), QStringLiteral("#000000"));
    // The parser's own Attributes() are those of its root.
    EXPECT_EQ(q.Attributes().Values(QStringLiteral("VERSION")), QStringLiteral("2"));
}

TEST(XMLParser, ComponentDefaultsAndRootReplacement)
{
    TXMLParser p;
    // Fixes the settings of a parser that nobody has configured; the tests that set no options
    // rely on them.
    EXPECT_FALSE(p.PreserveWhitespace());
    EXPECT_TRUE(p.IgnoreLineFeeds());
    EXPECT_EQ(p.TreeOptions(), TTreeOptions(TTreeOption::trAttributes) | TTreeOption::trText);
    EXPECT_EQ(TXMLParser::Version(), QStringLiteral("1.6"));

    p.Parse(QStringLiteral("<old/>"));
    auto replacement = std::make_unique<TXMLElement>(QStringLiteral("new"), &p);
    // The parser takes over the new root and returns the old tree to the caller instead of
    // destroying it.
    std::unique_ptr<TXMLElement> old = p.SetRootElement(std::move(replacement));
    EXPECT_EQ(old->Name(), QStringLiteral("old"));
    EXPECT_EQ(p.RootElement()->Name(), QStringLiteral("new"));
}

TEST(XMLParser, AttributeListFollowsTheStringListConventions)
{
    TXMLAttributes a;
    a.SetValue(QStringLiteral("Key"), QStringLiteral("one"));
    a.SetValue(QStringLiteral("other"), QStringLiteral("x=y"));
    a.SetValue(QStringLiteral("KEY"), QStringLiteral("two"));
    // Setting a name that exists in another case replaces that line where it stands and takes the
    // new spelling. A line is split at its first "=", so "other=x=y" has the value "x=y".
    EXPECT_EQ(a.Lines(), QStringList({"KEY=two", "other=x=y"}));
    EXPECT_EQ(a.Values(QStringLiteral("OTHER")), QStringLiteral("x=y"));
    EXPECT_EQ(a.Names(1), QStringLiteral("other"));
    // An empty value removes the line instead of storing an empty one.
    a.SetValue(QStringLiteral("key"), QString());
    EXPECT_EQ(a.Lines(), QStringList({"other=x=y"}));
}

TEST(XMLParser, DeepNestingIsHandledWithoutRecursion)
{
    // A million nested elements: parsing and destroying must not use the call
    // stack per level.
    const int depth = 1000000;
    QString doc;
    // Three characters for each level, plus a little room.
    doc.reserve(depth * 3 + 8);
    for (int i = 0; i < depth; ++i)
        doc += QLatin1String("<a>");
    TXMLParser p;
    // The end tags are left out on purpose; elements still open at the end are no error.
    p.Parse(doc);
    EXPECT_EQ(p.RootElement()->Count(), 1);
    p.Parse(QString()); // destroys the deep tree
    // Empty text leaves an unnamed root without children.
    EXPECT_EQ(p.RootElement()->Count(), 0);

    // 3 * 3000 characters cut off exactly 3000 start tags, so the text does not end inside a tag.
    p.Parse(doc.left(3 * 3000));
    const QString written = p.XML();
    EXPECT_TRUE(written.startsWith(QLatin1String("<a>\r\n  <a>\r\n    <a>")));
    // The line break in front makes the count exact: level 99 is indented by 198 blanks, not by
    // more.
    EXPECT_TRUE(written.contains(QLatin1String("\r\n") + QString(2 * 99, QLatin1Char(' ')) + QLatin1String("<a>\r\n")));
    EXPECT_TRUE(written.endsWith(QLatin1String("  </a>\r\n</a>\r\n")));
}

// Indentation stops growing at 100 levels, so the written form of a deep
// tree grows in step with its depth (30,000 levels: about 13 million
// characters instead of about 1,800 million) and reads back the same tree.
TEST(XMLParser, DeepTreesAreWrittenInSizeLinearInTheirDepth)
{
    // Far deeper than the 100 levels at which indentation stops growing.
    const int depth = 30000;
    QString doc;
    for (int i = 0; i < depth; ++i)
        doc += QLatin1String("<a k=\"v\">");
    TXMLParser p;
    p.Parse(doc);
    const QString written = p.XML();
    // Every level writes at most two lines, each with up to 200 blanks and about 20 other
    // characters: 30000 * 2 * 220 = 13,200,000.
    EXPECT_LT(written.size(), qsizetype(depth) * 2 * (2 * 100 + 20));
    EXPECT_TRUE(written.contains(QString(2 * 100, QLatin1Char(' ')) + QLatin1String("<a k=\"v\">\r\n")));
    // 202 blanks in a row would mean that indentation had grown past level 100.
    EXPECT_FALSE(written.contains(QString(2 * 101, QLatin1Char(' '))));
    EXPECT_TRUE(written.endsWith(QLatin1String("</a>\r\n")));

    TXMLParser again;
    ASSERT_TRUE(again.TryParse(written).ok());
    // The reader drops line breaks and indentation, so the blanks of the first writing do not turn
    // into text.
    EXPECT_EQ(again.XML(), written);
    int levels = 1;
    // Goes down in a loop, since a function calling itself for each of 30,000 levels could exhaust
    // the call stack. Counting starts at 1 for the root.
    for (const TXMLElement *e = again.RootElement(); e->Count() > 0; e = e->GetElementByIndex(0))
        ++levels;
    EXPECT_EQ(levels, depth);
}

// An element with 20,000 attributes, a few of them repeating a name in
// another case: every line writes the value of the first line of its name,
// as with a handful of attributes.
TEST(XMLParser, ManyAttributesWriteTheFirstValueOfTheirName)
{
    TXMLParser p;
    TXMLElement *root = p.RootElement();
    root->SetName(QStringLiteral("r"));
    // Add() appends a raw line and does not look for an existing name, unlike SetValue(); that is
    // how repeated names get into the list.
    for (int i = 0; i < 20000; ++i)
        root->Attributes().Add(QStringLiteral("a%1=v%1").arg(i));
    root->Attributes().Add(QStringLiteral("A7=later"));
    root->Attributes().Add(QStringLiteral("novalue"));
    const QString written = p.XML();
    EXPECT_TRUE(written.startsWith(QLatin1String("<r a0=\"v0\" a1=\"v1\"")));
    // A7 gets the value of a7, the first line of that name when case is ignored. The line without
    // "=" has neither name nor value to write and comes out as =\"\".
    EXPECT_TRUE(written.contains(QLatin1String(" a19999=\"v19999\" A7=\"v7\" =\"\" />")));

    TXMLParser back;
    ASSERT_TRUE(back.TryParse(written).ok());
    // 20000 numbered lines and the two odd ones; the nameless attribute is read back as well.
    EXPECT_EQ(back.RootElement()->Attributes().Count(), 20002);
    EXPECT_EQ(back.RootElement()->Attributes().Values(QStringLiteral("a12345")), QStringLiteral("v12345"));

    // The same rule on an element with two attributes that is not part of any tree.
    TXMLElement small(QStringLiteral("s"), &p);
    small.Attributes().Add(QStringLiteral("x=1"));
    small.Attributes().Add(QStringLiteral("X=2"));
    EXPECT_EQ(small.XML(), QStringLiteral("<s x=\"1\" X=\"1\" />\r\n"));
}

// Parsed elements share blocks of memory; one taken out of its tree, one
// added by hand among them, and the tree replaced or the parser gone must each
// still be whole (the sanitizer build would report any early release).
TEST(XMLParser, ElementsTakenOutOfAParsedTreeOutliveTheTreeAndTheParser)
{
    // Declared outside the inner scope, so it outlives the parser that made the element.
    std::unique_ptr<TXMLElement> kept;
    {
        TXMLParser p;
        QString doc = QStringLiteral("<r>");
        for (int i = 0; i < 300; ++i) // more elements than one block holds
            doc += QStringLiteral("<e i=\"%1\">t%1<c/></e>").arg(i);
        doc += QStringLiteral("</r>");
        p.Parse(doc);
        TXMLElement *r = p.RootElement();
        ASSERT_EQ(r->Count(), 300);
        expectConsistent(r);
        // Puts an element made by hand below a parsed one, so the two kinds are later released
        // together.
        r->GetElementByIndex(7)->AddElement(QStringLiteral("added"))->SetText(QStringLiteral("by hand"));
        // The siblings move up, so index 8 in the next statement means the element written with
        // i="9".
        kept = r->GetElementByIndex(7)->Delete();
        (void)r->GetElementByIndex(8)->Delete(); // freed at once, its block stays for the rest
        // Destroys the remaining elements while the one taken out is still held.
        p.Parse(QStringLiteral("<other/>"));
        EXPECT_EQ(p.RootElement()->Name(), QStringLiteral("other"));
    }
    ASSERT_TRUE(kept);
    // Text, parsed child and added child are all intact although tree and parser are gone.
    EXPECT_EQ(s(kept->XML()), "<e i=\"7\">\r\n  t7\r\n  <c />\r\n  <added>by hand</added>\r\n</e>\r\n");
    // Frees the parsed child c after the parser's end; the element added by hand remains.
    kept->GetElementByIndex(0)->Delete().reset();
    EXPECT_EQ(kept->Count(), 1);
}
