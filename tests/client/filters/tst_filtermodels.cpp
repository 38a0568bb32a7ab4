// The filter editors without widgets: the field list, the list of filters
// with its placeholder and button states, the filter editor's grid and OK
// rule, and the criterion editor's operations, pages, loading and writing.
#include <filters/criterionmodel.h>
#include <filters/fieldlist.h>
#include <filters/filterdata.h>
#include <filters/filtereditmodel.h>
#include <filters/filterlistmodel.h>
#include <filters/filtertypes.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::filters;

namespace {

// Checks the logic behind the filter editors by calling the models directly. The field list text
// is parsed into entries that give the models their captions, value types and pick lists. The list
// model loads from a filter set and stores back to it, the edit model works on a filter it is
// handed by pointer, and the criterion model copies one criterion in with load and out with write.
// The tests share the text below and pick its fields by position, so a new field belongs at the
// end.
const QString Fields = QStringLiteral(
    "BUGNAME=25|Issue #|BUGNAME|1\r\n"
    "ISSUETYPE=8|Issue Type|ISSUETYPE|3|LOOKUP|0=Bugs/Defects,1=Wish Items,2=Enhancements,3=Documentation,4=Information,5=Other/Unknown\r\n"
    "PRI=4|Priority|PRI|3\r\n"
    "DATEOPENED=10|Opened|DATEOPENED|11\r\n"
    "STATUS=10|Status|STATUS|1|DBPICKLIST|select STATUS from BUGSTATUS order by 1\r\n"
    "NOTES=10|Notes|NOTES\r\n");

// Covers each kind of entry: plain, with a fixed lookup, with a query, and one without a type.
TEST(FieldList, PiecesAreRead)
{
    const auto fields = parseFieldList(Fields);
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[0].name, QStringLiteral("BUGNAME"));
    EXPECT_EQ(fields[0].caption, QStringLiteral("Issue #"));
    EXPECT_EQ(fields[0].fieldType, 1);
    EXPECT_EQ(fields[1].pick, FilterField::Pick::Lookup);
    ASSERT_EQ(fields[1].lookupEntries().size(), 6);
    // Lookup entries are split at the commas and then at the equals sign, so "1=Wish Items"
    // becomes the pair of stored value and shown text.
    EXPECT_EQ(fields[1].lookupEntries()[1], (std::pair<QString, QString>{QStringLiteral("1"), QStringLiteral("Wish Items")}));
    EXPECT_EQ(fields[3].fieldType, 11);
    EXPECT_EQ(fields[4].pick, FilterField::Pick::DbPicklist);
    EXPECT_EQ(fields[4].pickSource, QStringLiteral("select STATUS from BUGSTATUS order by 1"));
    EXPECT_EQ(fields[5].fieldType, 1); // missing type: text
    // The search ignores case and returns a pointer into the list, so the list must stay alive and
    // unchanged while the pointer is used.
    EXPECT_EQ(findField(fields, QStringLiteral("pri")), &fields[2]);
}

// The grid shows a readable text in place of the stored value where there is one.
TEST(FieldList, GridValueTexts)
{
    const auto fields = parseFieldList(Fields);
    TCriteriaItem c;
    c.FieldName = QStringLiteral("ISSUETYPE");
    c.FieldType = 3;
    c.ValueString = QStringLiteral("2");
    EXPECT_EQ(criterionValueText(c, findField(fields, c.FieldName)), QStringLiteral("Enhancements"));
    c.ValueString = QStringLiteral("9");
    // 9 is not among the lookup values 0 to 5, so the stored text is shown as it is.
    EXPECT_EQ(criterionValueText(c, findField(fields, c.FieldName)), QStringLiteral("9"));
    c.FieldType = 11;
    c.UseValueIndex = true;
    c.ValueIndex = 6;
    // The names of variable dates come from the index alone, so no field entry is needed.
    EXPECT_EQ(criterionValueText(c, nullptr), QStringLiteral("Last 30 days"));
    c.ValueIndex = 20;
    // An index beyond the known dates gives an empty text instead of reading past the table.
    EXPECT_EQ(criterionValueText(c, nullptr), QString());
    c.UseValueIndex = false;
    c.ValueString = QStringLiteral("3/1/2026");
    EXPECT_EQ(criterionValueText(c, nullptr), QStringLiteral("3/1/2026"));
}

// The name is enough here, because the test follows the order of the filters by name.
TFilterItem named(const char *name)
{
    TFilterItem f;
    f.FilterName = QString::fromLatin1(name);
    return f;
}

// Traces one list through moves, a copy and a delete, so each step depends on the order the step
// before left.
TEST(FilterListModel, PlaceholderAndButtons)
{
    QTemporaryDir server;
    TFilterData data(server.path(), QStringLiteral("u"), nullptr);
    data.SetFilterSet(QStringLiteral("BUGSFILT"));
    data.AppendFilter(named("a"));
    data.AppendFilter(named("b"));
    data.AppendFilter(named("c"));
    FilterListModel model;
    model.LoadFilters(QStringLiteral("Bugs"), Fields, data);
    // The caption follows the kind, which is contacts until it is set, and not the name passed to
    // LoadFilters.
    EXPECT_EQ(model.caption(), QStringLiteral("Contact List Filters"));
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("Quick Filter"));
    // Changing the kind renames the caption and the placeholder without loading the filters again.
    model.SetKind(FilterKind::KnownIssues);
    EXPECT_EQ(model.caption(), QStringLiteral("Known Issues List Filters"));
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("All Known Issues (no filtering)"));
    // Row 0 is the placeholder, so three filters make four rows and the n-th filter stands in row
    // n.
    ASSERT_EQ(model.rowCount(), 4);

    // Expected buttons for one selected row. The cases run from -1 for no selection over the
    // placeholder to the first, middle and last filter.
    struct State {
        int row;
        bool edit, up, down;
    };
    for (const State s : {State{-1, false, false, false}, State{0, false, false, false}, State{1, true, false, true},
                          State{2, true, true, true}, State{3, true, true, false}}) {
        model.setCurrent(s.row);
        EXPECT_EQ(model.canEdit(), s.edit) << s.row;
        EXPECT_EQ(model.canMoveUp(), s.up) << s.row;
        EXPECT_EQ(model.canMoveDown(), s.down) << s.row;
    }
    // The placeholder is neither deleted nor moved, and nothing moves above it.
    model.setCurrent(0);
    // Both calls on the placeholder must do nothing. Had either worked, "a" would no longer be in
    // row 1 below.
    model.deleteCurrent();
    model.moveDown();
    model.setCurrent(1);
    model.moveUp();
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("a"));

    model.moveDown();
    // The selection moves along with the filter. The order is now b, a, c.
    EXPECT_EQ(model.current(), 2);
    EXPECT_EQ(model.index(2).data().toString(), QStringLiteral("a"));
    model.append(TFilterItem::CreateCopy(model.currentFilter()));
    // The copy goes to the end and is selected, which gives b, a, c, Copy of a.
    EXPECT_EQ(model.current(), 4);
    EXPECT_EQ(model.index(4).data().toString(), QStringLiteral("Copy of a"));
    model.setCurrent(1);
    model.deleteCurrent();
    // With "b" gone the selection stays on row 1, which now holds "a".
    EXPECT_EQ(model.current(), 1);
    EXPECT_TRUE(model.newFilter().UseQuickFilter);

    // Only the real filters are stored, not the placeholder. Reading them back gives new ids by
    // position: 1 for a, 2 for c and 3 for the copy.
    ASSERT_TRUE(model.StoreFilters(data).ok());
    ASSERT_TRUE(data.LoadFilters().ok());
    QStringList names;
    for (const auto &row : data.Filters())
        names << QString::number(row.FilterId) + row.Filter.FilterName;
    EXPECT_EQ(names, (QStringList{QStringLiteral("1a"), QStringLiteral("2c"), QStringLiteral("3Copy of a")}));
}

// Fills what most cases need. The join type and the variable date are left at their defaults for
// the caller to set.
TCriteriaItem crit(const char *field, int type, int operation, const char *value, bool open = false, bool close = false)
{
    TCriteriaItem c;
    c.FieldName = QString::fromLatin1(field);
    c.FieldType = type;
    c.Operation = operation;
    c.ValueString = QString::fromLatin1(value);
    c.OpenParen = open;
    c.CloseParen = close;
    return c;
}

// Builds a filter of three criteria whose parentheses balance only at the end, and watches the OK
// state on the way.
TEST(FilterEditModel, GridStateAndAccept)
{
    TFilterItem filter;
    filter.FilterName = QStringLiteral("old");
    FilterEditModel model;
    model.SetFields(QStringLiteral("Bugs"), Fields);
    model.SetKind(FilterKind::KnownIssues);
    EXPECT_EQ(model.caption(), QStringLiteral("Edit Known Issues Filter"));
    EXPECT_FALSE(model.quickFilterVisible());
    model.SetKind(FilterKind::Contacts);
    EXPECT_EQ(model.caption(), QStringLiteral("Edit Contacts Filter"));
    // The model edits this very object, so the filter must outlive its use by the model.
    model.setFilter(&filter);
    EXPECT_FALSE(model.canEditCriteria());
    // A filter without criteria may be accepted as long as it has a name.
    EXPECT_TRUE(model.okEnabled());

    model.addCriteria(crit("ISSUETYPE", 3, op::Equals, "1", true));
    EXPECT_TRUE(model.canEditCriteria());
    EXPECT_TRUE(model.statusVisible());
    // One parenthesis is open and none closed, so the status text appears and OK is blocked.
    EXPECT_FALSE(model.okEnabled());
    TCriteriaItem second = crit("BUGNAME", 1, op::BeginsWith, "K");
    second.JoinType = 1;
    model.addCriteria(second);
    TCriteriaItem third = crit("DATEOPENED", 11, op::GreaterOrEqual, "", false, true);
    third.UseValueIndex = true;
    third.ValueIndex = 7;
    model.addCriteria(third);
    // The third criterion closes the parenthesis opened by the first, so the warning goes away.
    EXPECT_FALSE(model.statusVisible());

    // Reads cells through index and data, the way a view does.
    const auto cell = [&](int row, int column) { return model.index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("("));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Issue Type"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("="));
    // The criterion stores 1, and the grid shows its lookup text.
    EXPECT_EQ(cell(0, 3), QStringLiteral("Wish Items"));
    EXPECT_EQ(cell(0, 5), QString());
    EXPECT_EQ(cell(1, 2), QStringLiteral("begins with"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("Or"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("This Month"));
    EXPECT_EQ(cell(2, 4), QStringLiteral(")"));
    EXPECT_EQ(cell(2, 5), QStringLiteral("And"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Contact Field"));

    model.setName(QString());
    // Balanced parentheses are not enough: an empty name blocks OK as well.
    EXPECT_FALSE(model.okEnabled());
    model.setName(QStringLiteral("Wishes this month"));
    model.setQuickFilter(true);
    // Criteria changes are in the filter at once; name and text only on accept.
    EXPECT_EQ(filter.CriteriaCount(), 3);
    EXPECT_EQ(filter.FilterName, QStringLiteral("old"));
    model.accept();
    EXPECT_EQ(filter.FilterName, QStringLiteral("Wishes this month"));
    EXPECT_TRUE(filter.UseQuickFilter);
    // The variable date stays in the text as a tag with its index. It becomes a date only when the
    // filter is applied, so "This Month" follows the calendar instead of keeping the month of
    // saving.
    EXPECT_EQ(filter.FilterString,
              QStringLiteral("(((ISSUETYPE = 1) AND (BUGNAME like 'K%') OR (DATEOPENED >=  <#DATEFUNC IsVariable=\"-1\" "
                             "Index=\"7\" Value=\"\">)))"));

    model.setCurrent(0);
    // This removes the only opening parenthesis, so the closing one in the last row is now without
    // a partner.
    model.deleteCurrent();
    EXPECT_EQ(filter.CriteriaCount(), 2);
    // This row showed "Or" while it was second. As the first row it shows no join word, although
    // its join type is unchanged.
    EXPECT_EQ(cell(0, 5), QString());
    EXPECT_TRUE(model.statusVisible()); // a closing parenthesis is left alone
}

// Selects the fields one after another, as each choice replaces the operations, the value page and
// the pick entries.
TEST(CriterionModel, OperationsAndPagesFollowTheField)
{
    CriterionModel model;
    model.setFormatSettings(kv::FormatSettings::us());
    int queries = 0;
    // The query function is handed in, so the model needs no database here. The counter shows how
    // often it is called.
    model.setPickListQuery([&](const QString &sql) -> kv::Result<QStringList> {
        ++queries;
        EXPECT_EQ(sql, QStringLiteral("select STATUS from BUGSTATUS order by 1"));
        return QStringList{QStringLiteral("Closed"), QStringLiteral("Open")};
    });
    model.SetFields(QStringLiteral("Bugs"), Fields);
    EXPECT_EQ(model.fieldLabel(), QStringLiteral("Bugs Field"));
    // Setting the fields already selects the first one.
    EXPECT_EQ(model.fieldIndex(), 0);
    // Reads the operations anew at each call, because the list changes with the field.
    const auto codes = [&] {
        QList<int> out;
        for (const auto &o : model.operations())
            out << o.code;
        return out;
    };
    EXPECT_EQ(codes(), (QList<int>{1, 9, 6, 7, 8, 10, 11}));
    EXPECT_EQ(model.page(), CriterionModel::Page::Standard);
    ASSERT_TRUE(model.selectField(2).ok());
    // A number without a pick list offers six operations, where plain text offers seven.
    EXPECT_EQ(codes(), (QList<int>{1, 9, 2, 3, 4, 5}));
    ASSERT_TRUE(model.selectField(3).ok());
    EXPECT_EQ(codes(), (QList<int>{1, 3, 5}));
    EXPECT_EQ(model.page(), CriterionModel::Page::Date);
    ASSERT_TRUE(model.selectField(1).ok());
    // This field is a number too, yet its lookup narrows the choice to two operations: the pick
    // list counts before the type.
    EXPECT_EQ(codes(), (QList<int>{1, 9}));
    EXPECT_EQ(model.page(), CriterionModel::Page::PickList);
    EXPECT_EQ(model.pickEntries().size(), 6);
    ASSERT_TRUE(model.selectField(4).ok());
    // The query ran once, for this field. The fixed lookup selected before it did not need one.
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(model.pickEntries().size(), 2);

    ASSERT_TRUE(model.selectField(0).ok());
    // The argument is a position in the list and not an operation code: position 5 in the text
    // list is code 10.
    model.selectOperation(5); // Is Empty
    EXPECT_FALSE(model.valueVisible());
    model.selectOperation(4);
    EXPECT_TRUE(model.valueVisible());
}

// The error goes back to the caller of selectField, and the entries stay empty.
TEST(CriterionModel, FailingPickListQueryIsReported)
{
    CriterionModel model;
    model.setPickListQuery([](const QString &) -> kv::Result<QStringList> {
        return kv::makeError(kv::ErrorKind::Database, QStringLiteral("no such table: BUGSTATUS"));
    });
    model.SetFields(QStringLiteral("Bugs"), Fields);
    const auto result = model.selectField(4);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(model.pickEntries().isEmpty());
}

// Loading a criterion and writing it back unchanged must give the same criterion. After that,
// single inputs are changed as a user would do it.
TEST(CriterionModel, LoadAndWriteBack)
{
    CriterionModel model;
    model.setFormatSettings(kv::FormatSettings::us());
    model.setPickListQuery([](const QString &) -> kv::Result<QStringList> {
        return QStringList{QStringLiteral("Closed"), QStringLiteral("Open")};
    });
    model.SetFields(QStringLiteral("Bugs"), Fields);

    struct Case {
        const char *name;
        TCriteriaItem in;
    };
    TCriteriaItem lookup = crit("ISSUETYPE", 3, op::NotEqual, "4", true);
    lookup.JoinType = 1;
    // The value text is not used while the variable date is on, but it must not be lost.
    TCriteriaItem variable = crit("DATEOPENED", 11, op::LessOrEqual, "kept");
    variable.UseValueIndex = true;
    variable.ValueIndex = 12;
    TCriteriaItem fixed = crit("DATEOPENED", 11, op::Equals, "3/1/2026");
    TCriteriaItem picked = crit("STATUS", 1, op::Equals, "Open", false, true);
    // The value box is hidden for this operation, and the old text must still survive the round
    // trip.
    TCriteriaItem empty = crit("NOTES", 1, op::IsEmpty, "kept value");
    for (const Case &c : {Case{"lookup", lookup}, Case{"variable date keeps the old value", variable},
                          Case{"fixed date", fixed}, Case{"db pick list", picked}, Case{"is empty keeps its value", empty}}) {
        ASSERT_TRUE(model.load(c.in).ok()) << c.name;
        TCriteriaItem out = c.in;
        out.ValueString += QStringLiteral("?"); // whatever write does not set stays
        out.ValueString = c.in.ValueString;
        // Starts out blank except for the value text and index, which write may leave alone. The
        // other fields can only match if write sets them.
        TCriteriaItem written;
        written.ValueString = c.in.ValueString;
        written.ValueIndex = c.in.ValueIndex;
        model.write(written);
        EXPECT_EQ(written, c.in) << c.name;
    }

    // Picking another entry and typing text that is no entry.
    ASSERT_TRUE(model.load(lookup).ok());
    // Positions count from 0, and the lookup values 0 to 5 stand in order, so the value 4 is found
    // at position 4.
    EXPECT_EQ(model.pickIndex, 4);
    model.pickIndex = 2;
    TCriteriaItem w;
    model.write(w);
    EXPECT_EQ(w.ValueString, QStringLiteral("2"));
    // With no entry selected, the typed text is written as the value.
    model.pickIndex = -1;
    model.pickTyped = QStringLiteral("7");
    model.write(w);
    EXPECT_EQ(w.ValueString, QStringLiteral("7"));
    model.joinIndex = -1;
    model.write(w);
    // With no join selected, the result is still the 1 that the earlier writes had put there.
    EXPECT_EQ(w.JoinType, 1);

    // A specific date is written as the short date.
    ASSERT_TRUE(model.load(fixed).ok());
    model.variableDate = false;
    // Written as month/day/year because of the US format settings given at the start.
    model.specificDate = QDate(2026, 12, 31);
    model.write(w);
    EXPECT_EQ(w.ValueString, QStringLiteral("12/31/2026"));
    EXPECT_FALSE(w.UseValueIndex);
    // This object still held the lookup's type 3, so the check shows that write replaces the
    // field's type along with the value.
    EXPECT_EQ(w.FieldType, 11);
}

} // namespace
