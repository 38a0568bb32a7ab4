#include <xml/tree/xmlparsertree.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "tst_platform_xml_tree";
    static char *argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

// "name[kind]" for a node and its children, depth first, e.g. "a[0](x[1],t[2])".
QString dump(const QTreeWidgetItem *n)
{
    QString s = n->text(0) + QLatin1Char('[') + QString::number(n->data(0, xmltree::kXmlNodeImageRole).toInt()) +
                QLatin1Char(']');
    if (n->childCount() > 0) {
        QStringList parts;
        for (int i = 0; i < n->childCount(); ++i)
            parts << dump(n->child(i));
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
    QTreeWidget view;

    p.SetTreeOptions(TTreeOption::trElements | TTreeOption::trAttributes | TTreeOption::trText);
    QTreeWidgetItem *top = xmltree::CreateTree(p.RootElement(), &view, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(dump(top).toStdString(),
              "root[0](lead[2],v[1],a[0](x[1],y[1],b[0](deep[2],c[0])),d[0](text[2]))");
    EXPECT_EQ(xmltree::ElementOfNode(top), p.RootElement());

    // The default options show no child elements.
    view.clear();
    p.SetTreeOptions(TTreeOptions(TTreeOption::trAttributes) | TTreeOption::trText);
    top = xmltree::CreateTree(p.RootElement(), &view, nullptr);
    EXPECT_EQ(dump(top).toStdString(), "root[0](lead[2],v[1])");
}

TEST(XMLParserTree, VetoedChildIsSkippedWithItsContent)
{
    app();
    TXMLParser p;
    p.Parse(kDoc);
    p.SetTreeOptions(TTreeOption::trElements | TTreeOption::trText);
    p.OnAddNode = [](TXMLElement *e, bool &add) { add = e->Name() != QLatin1String("a"); };
    QTreeWidget view;
    auto *parent = new QTreeWidgetItem(&view, {QStringLiteral("given")});
    EXPECT_EQ(xmltree::CreateTree(p.RootElement(), &view, parent), parent);
    EXPECT_EQ(dump(parent).toStdString(), "given[0](lead[2],d[0](text[2]))");
}

TEST(XMLParserTree, CreateTreeExBuildsLevelsOnDemand)
{
    app();
    TXMLParser p;
    p.Parse(kDoc);
    p.SetTreeOptions(TTreeOption::trElements | TTreeOption::trAttributes | TTreeOption::trText);
    int told = 0;
    p.OnAfterAdd = [&](void *) { ++told; };
    QTreeWidget view;
    xmltree::CreateTreeEx(p.RootElement(), &view, nullptr, 1, true);
    ASSERT_EQ(view.topLevelItemCount(), 1);
    QTreeWidgetItem *top = view.topLevelItem(0);
    // One level: the root's content; "a" has children, so it waits behind a placeholder;
    // "d" has none, so it gets no node for its text.
    EXPECT_EQ(dump(top).toStdString(), "root[0](lead[2],v[1],a[0]((placeholder)[0]),d[0])");
    EXPECT_EQ(told, 6);

    QTreeWidgetItem *a = top->child(2);
    a->setExpanded(true);
    EXPECT_EQ(dump(a).toStdString(), "a[0](x[1],y[1],b[0]((placeholder)[0]))");
    a->child(2)->setExpanded(true);
    EXPECT_EQ(dump(a->child(2)).toStdString(), "b[0](deep[2],c[0])");
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}
