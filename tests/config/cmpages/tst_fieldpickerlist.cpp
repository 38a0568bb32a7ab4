// The field picker's list model by role, over the user-defined inquiry
// fields of a real database.

#include "cmpagestest.h"

#include <fieldpicker/fieldpicker.h>
#include <pickfield/fieldpickerlist.h>

#include <QAbstractItemModelTester>

using kv::cmlinks::FieldPickerListModel;
using kv::config::FieldPickerModel;
using kv::cmlinks::FieldPickerRole;
using kv::config::TFieldSource;

namespace {
// Fills a field picker from the test database, hands its rows to the list model through reload,
// and reads them back by header, column and role. Picker and list model are separate objects, so
// the second fill is again followed by a reload before the list is checked.
class FieldPickerListTest : public kvtest::config::CMPagesTest {};
} // namespace

TEST_P(FieldPickerListTest, ShowsThePickersRowsByRole)
{
    FieldPickerModel picker(*f->database());
    ASSERT_TRUE(picker.fill(TFieldSource::fsUserDefinedInquiry).ok());
    ASSERT_FALSE(picker.rows().isEmpty());
    FieldPickerListModel model;
    // Attached while the model is still empty, so the tester also watches the reset or inserts
    // that reload causes; in Fatal mode a broken model contract ends the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.reload(picker);
    ASSERT_EQ(model.rowCount(), picker.rows().size());
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Field Prompt"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Field Name"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Table Name"));
    // Asked in lower case although the column shows upper case, so the lookup ignores case. The
    // row found also indexes picker.rows(), which relies on both keeping the same order.
    const int row = model.rowOfField(QStringLiteral("userfld_date02"));
    ASSERT_GE(row, 0);
    const auto &expected = picker.rows().at(row);
    EXPECT_EQ(model.index(row, 0).data().toString(), expected.prompt);
    EXPECT_EQ(model.index(row, 1).data().toString(), QStringLiteral("USERFLD_DATE02"));
    EXPECT_EQ(model.index(row, 2).data().toString(), QStringLiteral("Inquiry"));
    // A role names its value whatever the column: Prompt is asked of column 2 here, FieldName and
    // TableName of column 0.
    EXPECT_EQ(model.index(row, 2).data(int(FieldPickerRole::Prompt)).toString(), expected.prompt);
    EXPECT_EQ(model.index(row, 0).data(int(FieldPickerRole::FieldName)).toString(), QStringLiteral("USERFLD_DATE02"));
    EXPECT_EQ(model.index(row, 0).data(int(FieldPickerRole::TableName)).toString(), QStringLiteral("Inquiry"));
    EXPECT_EQ(model.index(row, 0).data(int(FieldPickerRole::SelectedField)).toString(), QStringLiteral("Inquiry.USERFLD_DATE02"));
    EXPECT_EQ(model.rowOfField(QStringLiteral("NOSUCH")), -1);
    // Another source replaces the rows.
    ASSERT_TRUE(picker.fill(TFieldSource::fsUserPickSource).ok());
    model.reload(picker);
    // This source has no rows here, so a reload that appended would still show the earlier ones.
    EXPECT_EQ(model.rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, FieldPickerListTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
