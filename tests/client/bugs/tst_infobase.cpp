// The info base's tree on both engines: categories, products, the tips and
// issues of each product in folders, sorted at every level; what has no
// product (or no category) is left out.
#include "bugsfixture.h"

#include <bugs/bugsroles.h>
#include <bugs/infobase.h>

#include <QAbstractItemModelTester>

using namespace kv::bugs;

namespace kvtest {
namespace {

using InfoBaseDb = BugsDb;

// Takes the captions of one level and keeps their order, so comparing the result checks the
// sorting along with the content. Children are not visited; the test calls it again for each
// deeper level.
QStringList texts(const QList<InfoBaseNode> &nodes)
{
    QStringList out;
    for (const InfoBaseNode &n : nodes)
        out << n.text;
    return out;
}

TEST_P(InfoBaseDb, CategoriesProductsTipsAndIssues)
{
    // Accounting is inserted after the fixture's categories but expected first, so the order must
    // come from the name. It has no product and still belongs in the tree, as a node without
    // children.
    exec("INSERT INTO CATEGORY (CATEGORY_ID, CATNAME) VALUES (3, 'Accounting')");
    exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODCODE, PRODDESC) VALUES (11, 1, 'INK', 'Inkjet')");
    // Product 12 hangs on no category, so neither it nor issue 9, which is tied to it, may turn up
    // in the lists compared below.
    exec("INSERT INTO PROD (PROD_ID, PRODCODE, PRODDESC) VALUES (12, 'LOOSE', 'No category')");
    exec("INSERT INTO HOTTIPS (HOTTIPS_ID, TIPID, TIPDESC, PROD_ID) VALUES (5, 'TIP0000005', 'Clear a jam', 10)");
    exec("INSERT INTO HOTTIPS (HOTTIPS_ID, TIPID, TIPDESC) VALUES (6, 'TIP0000006', 'No product')");
    exec("INSERT INTO BUGS (BUGS_ID, BUGNAME, DESCR, ISSUETYPE, PROD_ID) VALUES (8, '0000300', 'Another laser issue', 7, 10)");
    exec("INSERT INTO BUGS (BUGS_ID, BUGNAME, DESCR, PROD_ID) VALUES (9, '0000301', 'Loose product issue', 12)");
    auto tree = loadInfoBase(*db);
    ASSERT_TRUE(tree.ok()) << tree.failure().message.toStdString();
    EXPECT_EQ(texts(*tree), (QStringList{"Accounting", "Network", "Printers"}));
    EXPECT_TRUE((*tree)[0].children.isEmpty());
    const InfoBaseNode &printers = (*tree)[2];
    EXPECT_EQ(printers.kind, InfoBaseNode::Category);
    EXPECT_EQ(texts(printers.children), (QStringList{"INK - Inkjet", "LASER - Laser printer"}));
    EXPECT_TRUE(printers.children[0].children.isEmpty()) << "no tips, no issues: no folders";
    const InfoBaseNode &laser = printers.children[1];
    EXPECT_EQ(laser.key, "10");
    // Stops on a mismatch, because the lines below index folders 0 and 1 directly.
    ASSERT_EQ(texts(laser.children), (QStringList{"Hot Tips", "Known Issues"}));
    EXPECT_EQ(texts(laser.children[0].children), QStringList{"TIP0000005 - Clear a jam"});
    // A tip's key is its TIPID, not HOTTIPS_ID 5, while a product or an issue carries its numeric
    // row key as text ("10", "1").
    EXPECT_EQ(laser.children[0].children[0].key, "TIP0000005");
    EXPECT_TRUE(laser.children[0].children[0].opens());
    const auto &issues = laser.children[1].children;
    ASSERT_EQ(texts(issues), (QStringList{"Another laser issue", "Paper jam on tray two"}));
    EXPECT_EQ(issues[0].image, -1) << "type 7 has no picture";
    EXPECT_EQ(issues[1].image, 4);
    EXPECT_EQ(issues[1].key, "1");
    EXPECT_EQ(issues[1].kind, InfoBaseNode::KnownIssue);
    EXPECT_FALSE(laser.opens());

    // The same tree as the window's model, by role.
    InfoBaseTreeModel model;
    // Attached before the nodes are set, so it follows both the filling and the emptying of the
    // model. In Warning mode it logs a broken model rule instead of aborting.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setNodes(*tree);
    ASSERT_EQ(model.rowCount(), 3);
    // Read from the inside out: top row 2 is Printers, and its row 1 is LASER, after INK.
    const QModelIndex laserIndex = model.index(1, 0, model.index(2, 0));
    EXPECT_EQ(laserIndex.data().toString(), QStringLiteral("LASER - Laser printer"));
    EXPECT_EQ(laserIndex.data(InfoBaseKindRole).toInt(), int(InfoBaseNode::Product));
    EXPECT_EQ(laserIndex.data(InfoBaseKeyRole).toString(), QStringLiteral("10"));
    ASSERT_EQ(model.rowCount(laserIndex), 2);
    // Row 1 under LASER is Known Issues; row 1 in that folder is the paper jam, sorted after
    // "Another laser issue".
    const QModelIndex issue = model.index(1, 0, model.index(1, 0, laserIndex));
    EXPECT_EQ(issue.data().toString(), QStringLiteral("Paper jam on tray two"));
    EXPECT_EQ(issue.data(InfoBaseKindRole).toInt(), int(InfoBaseNode::KnownIssue));
    EXPECT_EQ(issue.data(InfoBaseKeyRole).toString(), QStringLiteral("1"));
    model.setNodes({});
    EXPECT_EQ(model.rowCount(), 0);
}

// Supplies the engines as parameters; a TEST_P body has nothing to run with until its suite is
// instantiated.
KV_DB_INSTANTIATE(InfoBaseDb);

} // namespace
} // namespace kvtest
