// The report manager's item models by role: the report tree over the
// manager's groups and reports, and the parameter rows.
#include <admin/reports/reportmanager.h>
#include <admin/reports/reportmodels.h>

#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QAbstractItemModelTester>
#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::reports;

namespace {

// Feeds the models without a login: the manager has no connection and no catalogue, so its groups
// and reports start empty and the test fills them directly with elements from m_doc.
class ReportModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_registry = std::make_unique<kv::registry::IniRegistry>(m_dir.filePath("registry.ini"));
        m_manager = std::make_unique<ReportManager>(m_dir.path(), nullptr, *m_registry, m_prompter);
        // Only "Off" carries an enabled attribute; the other two have to count as enabled by
        // default.
        m_doc.setContent(QByteArray("<r><report name=\"On\"/><report name=\"Off\" enabled=\"False\"/>"
                                    "<report name=\"Sheet\"/></r>"));
    }
    // Takes i steps along the siblings; an index past the last report gives a null element.
    QDomElement report(int i) const
    {
        QDomElement e = m_doc.documentElement().firstChildElement();
        while (i-- > 0)
            e = e.nextSiblingElement();
        return e;
    }

    QTemporaryDir m_dir;
    QDomDocument m_doc;
    std::unique_ptr<kv::registry::IniRegistry> m_registry;
    kv::prompt::ScriptedPrompter m_prompter;
    std::unique_ptr<ReportManager> m_manager;
};

} // namespace

TEST_F(ReportModels, TreeShowsGroupsWithTheirReportsByRole)
{
    ReportTreeModel tree(*m_manager);
    // The tester is attached before the first reload, so it follows the model's signals during
    // both reloads and aborts the run on a breach of the model contract.
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    tree.reload();
    EXPECT_EQ(tree.rowCount(), 0) << "no groups, no rows";

    // The two lists run in parallel: reports()[g] holds the reports of groups()[g]. The model
    // shows changes to them after reload.
    m_manager->groups() = {{true, 0, "Main Menu Reports", {}}, {true, 1, "Single Inquiry Reports", {}}};
    m_manager->reports() = {{{false, 0, "On", report(0)}, {false, 0, "Off", report(1)}}, {{false, 1, "Sheet", report(2)}}};
    tree.reload();
    ASSERT_EQ(tree.rowCount(), 2);

    // A report of -1 stands for the group row itself, both in indexOf and in what position
    // returns.
    struct Row {
        int group, report;
        QString text;
        bool isGroup, enabled;
        int type;
    };
    const QList<Row> rows = {
        {0, -1, "Main Menu Reports", true, true, 0},
        {0, 0, "On", false, true, 0},
        {0, 1, "Off", false, false, 0},
        {1, -1, "Single Inquiry Reports", true, true, 1},
        {1, 0, "Sheet", false, true, 1},
    };
    for (const Row &r : rows) {
        // Checks the mapping both ways: indexOf turns the pair into an index, and position must
        // turn that index back into the same pair.
        const QModelIndex index = tree.indexOf(r.group, r.report);
        ASSERT_TRUE(index.isValid()) << r.text.toStdString();
        EXPECT_EQ(index.data().toString(), r.text);
        EXPECT_EQ(index.data(int(ReportTreeRole::IsGroup)).toBool(), r.isGroup) << r.text.toStdString();
        EXPECT_EQ(index.data(int(ReportTreeRole::Enabled)).toBool(), r.enabled) << r.text.toStdString();
        EXPECT_EQ(index.data(int(ReportTreeRole::SectionType)).toInt(), r.type) << r.text.toStdString();
        EXPECT_EQ(index.data(int(ReportTreeRole::GroupIndex)).toInt(), r.group);
        EXPECT_EQ(index.data(int(ReportTreeRole::ReportIndex)).toInt(), r.report);
        EXPECT_EQ(tree.position(index), std::make_pair(r.group, r.report));
    }
    // An invalid index maps to (-1, -1), which cannot be mistaken for a group row such as (0, -1).
    EXPECT_EQ(tree.position(QModelIndex()), std::make_pair(-1, -1));
    // Group 2 does not exist and group 1 has a single report at index 0, so both lookups are out
    // of range and must give an invalid index.
    EXPECT_FALSE(tree.indexOf(2).isValid());
    EXPECT_FALSE(tree.indexOf(1, 1).isValid());
}

// Columns give the text to display, while roles give the stored values of the row.
TEST_F(ReportModels, ParameterRowsByColumnAndRole)
{
    ParameterListModel params;
    QAbstractItemModelTester tester(&params, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(params.rowCount(), 0);
    ASSERT_EQ(params.columnCount(), 5);
    EXPECT_EQ(params.headerData(2, Qt::Horizontal).toString(), "Data type");
    ReportParameter fixed{"From", "Start date", "Date", "TODAY", true, {}, true, true};
    ReportParameter open{"Who", "Operator", "String", "", false, {"A", "B"}, false, false};
    params.setRows({fixed, open});
    // The type column shows the caption for "Date" rather than the stored word, so the expected
    // text comes from the same function.
    const QStringList first = {"From", "Start date", ReportManager::dataTypeCaption("Date"), "TODAY", "True"};
    for (int c = 0; c < first.size(); ++c)
        EXPECT_EQ(params.index(0, c).data().toString(), first[c]) << c;
    EXPECT_EQ(params.index(1, 4).data().toString(), "False");
    // Asked on column 3, the default value, the Name role still answers "Who": roles depend on the
    // row and not on the column.
    EXPECT_EQ(params.index(1, 3).data(int(ParameterListRole::Name)).toString(), "Who");
    // The role returns the type as stored, unlike the caption in column 2.
    EXPECT_EQ(params.index(0, 0).data(int(ParameterListRole::DataType)).toString(), "Date");
    EXPECT_TRUE(params.index(0, 0).data(int(ParameterListRole::Fixed)).toBool());
    EXPECT_FALSE(params.index(1, 0).data(int(ParameterListRole::Fixed)).toBool());
}
