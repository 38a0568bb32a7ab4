#include <xml/tree/xmlparsertree.h>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <QTreeView>

namespace {

// Made once and never destroyed: the views shown here must not outlive a
// QApplication torn down among the program's static objects.
void app()
{
    static int argc = 1;
    static char name[] = "tst_platform_xml_tree";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// "name[kind]" for a node and its children, depth first, e.g. "a[0](x[1],t[2])".
QString dump(const QModelIndex &n)
{
    const QAbstractItemModel *model = n.model();
    QString s = n.data().toString() + QLatin1Char('[') + QString::number(n.data(xmltree::kXmlNodeImageRole).toInt()) +
                QLatin1Char(']');
    if (model->rowCount(n) > 0) {
        QStringList parts;
        for (int i = 0; i < model->rowCount(n); ++i)
            parts << dump(model->index(i, 0, n));
        s += QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return s;
}

const QString kDoc = QStringLiteral(
    "<root v=\"1\">lead<a x=\"1\" y=\"2\"><b>deep<c/></b></a><d>text</d></root>");

} // namespace

TEST(XMLParserTree, CreateTreeFollowsTheTreeOptions)
{
    app();
    TXMLParser p;
    p.Parse(kDoc);
    xmltree::XmlTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    p.SetTreeOptions(TTreeOption::trElements | TTreeOption::trAttributes | TTreeOption::trText);
    QModelIndex top = xmltree::CreateTree(p.RootElement(), &model, {});
    ASSERT_TRUE(top.isValid());
    EXPECT_EQ(dump(top).toStdString(),
              "root[0](lead[2],v[1],a[0](x[1],y[1],b[0](deep[2],c[0])),d[0](text[2]))");
    EXPECT_EQ(xmltree::ElementOfNode(top), p.RootElement());
    EXPECT_EQ(xmltree::ElementOfNode(model.index(1, 0, top)), p.RootElement()) << "an attribute node's element is its owner";
    EXPECT_EQ(xmltree::ElementOfNode(QModelIndex()), nullptr);

    // The default options show no child elements.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    p.SetTreeOptions(TTreeOptions(TTreeOption::trAttributes) | TTreeOption::trText);
    top = xmltree::CreateTree(p.RootElement(), &model, {});
    EXPECT_EQ(dump(top).toStdString(), "root[0](lead[2],v[1])");
}

TEST(XMLParserTree, VetoedChildIsSkippedWithItsContent)
{
    app();
    TXMLParser p;
    p.Parse(kDoc);
    p.SetTreeOptions(TTreeOption::trElements | TTreeOption::trText);
    p.OnAddNode = [](TXMLElement *e, bool &add) { add = e->Name() != QLatin1String("a"); };
    xmltree::XmlTreeModel model;
    const QModelIndex parent = model.addNode({}, QStringLiteral("given"), nullptr, xmltree::kImageElement);
    EXPECT_EQ(xmltree::CreateTree(p.RootElement(), &model, parent), parent);
    EXPECT_EQ(dump(parent).toStdString(), "given[0](lead[2],d[0](text[2]))");
    // A vetoed element of its own gets no node at all.
    p.OnAddNode = [](TXMLElement *, bool &add) { add = false; };
    EXPECT_FALSE(xmltree::CreateTree(p.RootElement(), &model, {}).isValid());
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(XMLParserTree, CreateTreeExBuildsLevelsOnDemand)
{
    app();
    TXMLParser p;
    p.Parse(kDoc);
    p.SetTreeOptions(TTreeOption::trElements | TTreeOption::trAttributes | TTreeOption::trText);
    int told = 0;
    p.OnAfterAdd = [&](void *node) {
        EXPECT_NE(node, nullptr);
        ++told;
    };
    // (No model tester here: it fetches every lazy level itself.)
    xmltree::XmlTreeModel model;
    QTreeView view;
    view.setModel(&model);
    xmltree::CreateTreeEx(p.RootElement(), &model, {}, 1, true);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex top = model.index(0, 0);
    // One level: the root's content; "a" has children, so it waits behind a placeholder;
    // "d" has none, so it gets no node for its text.
    EXPECT_EQ(dump(top).toStdString(), "root[0](lead[2],v[1],a[0]((placeholder)[0]),d[0])");
    EXPECT_EQ(told, 6);
    EXPECT_FALSE(model.canFetchMore(top));

    // Expanding a node in the view builds its next level in the placeholder's place.
    const QModelIndex a = model.index(2, 0, top);
    EXPECT_TRUE(model.canFetchMore(a));
    view.show();
    view.expand(top);
    view.expand(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.canFetchMore(a); }, 2000));
    EXPECT_EQ(dump(a).toStdString(), "a[0](x[1],y[1],b[0]((placeholder)[0]))");
    const QModelIndex b = model.index(2, 0, a);
    model.buildChildren(b);
    EXPECT_EQ(dump(b).toStdString(), "b[0](deep[2],c[0])");
    model.buildChildren(b); // nothing left to build
    EXPECT_EQ(dump(b).toStdString(), "b[0](deep[2],c[0])");

    // A text that reads like the placeholder is an ordinary node.
    TXMLParser q;
    q.Parse(QStringLiteral("<r><x>(placeholder)</x></r>"));
    q.SetTreeOptions(TTreeOption::trElements | TTreeOption::trText);
    xmltree::XmlTreeModel plain;
    const QModelIndex xNode = plain.index(0, 0, xmltree::CreateTree(q.RootElement(), &plain, {}));
    EXPECT_EQ(dump(xNode).toStdString(), "x[0]((placeholder)[2])");
    EXPECT_FALSE(plain.canFetchMore(xNode));
}
