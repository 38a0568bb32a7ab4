// The field view tabs' fields without widgets, on both engines: the view's
// list with the validation codes of the configured link module, clearing
// fields, and one field's details read, switched between kinds and written.

#include <configfixture.h>

#include <config/designers/designermodels.h>
#include <config/designers/viewfields.h>
#include <db/connection.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using kv::config::PickerRow;
using kv::config::ViewFieldDetails;
using kv::config::ViewFieldListModel;
using kv::config::ViewFieldRole;
using kv::config::ViewTabFields;

namespace {

// Runs against a real database once per engine. Each test starts with an empty FieldMap table and
// inserts the rows it needs, so row counts and list positions are exact.
class ViewFieldsTest : public kvtest::config::ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // test the code would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(f->database()->execute(QStringLiteral("DELETE FROM FieldMap")).ok());
    }
    // Empty texts are stored as NULL, which is how a field that is not in use looks in the table.
    // Returns the new row's id, or -1 after a failed insert; the test is marked as failed but goes
    // on.
    qint64 addField(int view, int position, const QString &caption, const QString &table, const QString &field, const QString &validator,
                    bool canModify = true)
    {
        auto id = f->database()->insert(QStringLiteral("FieldMap"), QStringLiteral("FIELDMAP_ID"),
                                        {{QStringLiteral("VIEWID"), view},
                                         {QStringLiteral("MAP_POSITION"), position},
                                         {QStringLiteral("CAPTION"), caption.isEmpty() ? QVariant() : QVariant(caption)},
                                         {QStringLiteral("TABLENAME"), table.isEmpty() ? QVariant() : QVariant(table)},
                                         {QStringLiteral("FIELDNAME"), field.isEmpty() ? QVariant() : QVariant(field)},
                                         {QStringLiteral("FIELDVALIDATOR"), validator.isEmpty() ? QVariant() : QVariant(validator)},
                                         {QStringLiteral("CANMODIFY"), canModify}});
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id.ok() ? id.value() : -1;
    }
    QVariant column(qint64 id, const QString &name)
    {
        // A column name cannot be bound as a parameter, so it is put into the statement text,
        // while the id is bound.
        return f->scalar(QStringLiteral("SELECT %1 FROM FieldMap WHERE FIELDMAP_ID = :id").arg(name), {{QStringLiteral(":id"), id}});
    }
};

QStringList codesOf(const kv::config::ValidatorList &list)
{
    QStringList codes;
    for (const auto &v : list)
        codes << v.first;
    return codes;
}

} // namespace

TEST_P(ViewFieldsTest, TheListShowsTheViewsFieldsWithTheModulesDescriptions)
{
    // The rows are inserted out of order to show that the list is sorted by MAP_POSITION: Asset at
    // position 1 comes first although it is added second. The row of view 1 must not appear among
    // the three.
    addField(2, 2, QStringLiteral("Since"), QStringLiteral("CONTACT1"), QStringLiteral("SINCE"), QStringLiteral("date"));
    addField(2, 1, QStringLiteral("Asset"), QStringLiteral("INQUIRY"), QStringLiteral("USERFLD_TEXT01"), QStringLiteral("BOOLEAN"), false);
    addField(2, 3, QString(), QString(), QString(), QString(), false);
    addField(1, 1, QStringLiteral("Other view"), QStringLiteral("CONTACT1"), QStringLiteral("CITY"), QStringLiteral("STRING"));

    // What the list offers per module, and so which stored codes show blank.
    struct Case {
        const char *module;
        QStringList codes;
        const char *sinceType; // DATE
        const char *assetType; // BOOLEAN
    };
    // A stored code is shown by its description only if the module offers that code. CMLINK.GM has
    // no DATE, so the Since row shows a single blank; CMLINK.SA has YESNO but no BOOLEAN, so the
    // Asset row does. An empty module name gives the same six codes as CMLINK.ACT.
    const Case cases[] = {
        {"", {"DATE", "DATETIME", "INTEGER", "DECIMALS", "STRING", "BOOLEAN"}, "Date", "TRUE or FALSE"},
        {"CMLINK.GM", {"INTEGER", "DECIMALS", "STRING", "BOOLEAN"}, " ", "TRUE or FALSE"},
        {"CMLINK.SA", {"DATE", "DATETIME", "INTEGER", "STRING", "YESNO"}, "Date", " "},
        {"CMLINK.ADN", {"DATE", "DATETIME", "INTEGER", "DECIMALS", "STRING"}, "Date", " "},
        {"CMLINK.ACT", {"DATE", "DATETIME", "INTEGER", "DECIMALS", "STRING", "BOOLEAN"}, "Date", "TRUE or FALSE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        ViewTabFields view(*f->database(), QString::fromLatin1(c.module));
        EXPECT_TRUE(view.validators().isEmpty()) << "filled by LoadValidators";
        // The codes have to be loaded before the fields here, because the constructor leaves the
        // list empty and the rows take their type descriptions from it.
        view.LoadValidators();
        EXPECT_EQ(codesOf(view.validators()), c.codes);
        ASSERT_TRUE(view.LoadFields(2).ok());
        ASSERT_EQ(view.rows().size(), 3);
        EXPECT_EQ(view.rows().at(0).prompt, QStringLiteral("Asset"));
        EXPECT_EQ(view.rows().at(0).fieldType, QString::fromLatin1(c.assetType));
        EXPECT_EQ(view.rows().at(1).fieldType, QString::fromLatin1(c.sinceType)) << "the code is matched without regard to case";
        // A row without any validator shows the same single blank as one with a code that is not
        // offered.
        EXPECT_EQ(view.rows().at(2).fieldType, QStringLiteral(" "));
    }
    ViewTabFields list(*f->database(), QStringLiteral("CMLINK.GM"));
    list.LoadValidators();
    EXPECT_EQ(list.validatorText(QStringLiteral("DECIMALS")), QStringLiteral("Number (Allow Decimals"));
}

TEST_P(ViewFieldsTest, TheListModelAnswersByRole)
{
    const qint64 asset = addField(2, 1, QStringLiteral("Asset"), QStringLiteral("INQUIRY"), QStringLiteral("USERFLD_TEXT01"), QStringLiteral("STRING"), false);
    addField(2, 2, QString(), QString(), QString(), QString(), true);
    ViewTabFields view(*f->database(), QStringLiteral("CMLINK.SA"));
    view.LoadValidators();
    ASSERT_TRUE(view.LoadFields(2).ok());
    ViewFieldListModel model;
    // The tester is attached before the rows are set, so it also watches the model's signals
    // during setRows. In fatal mode a breach of the model rules ends the program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(view.rows());
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Field #"));
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Can Modify"));
    // Taken after setRows, since an index obtained before the rows were replaced could no longer
    // be relied on.
    const QModelIndex first = model.index(0, 0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("Asset"));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("USERFLD_TEXT01"));
    EXPECT_EQ(model.index(0, 3).data().toString(), QStringLiteral("INQUIRY"));
    EXPECT_EQ(model.index(0, 4).data().toString(), QStringLiteral("String (no validation)"));
    EXPECT_EQ(model.index(0, 5).data().toString(), QStringLiteral("No"));
    // The roles give the raw values behind the displayed texts: the row id, the position as a
    // number, the code STRING in place of its description, and flags in place of Yes or No.
    EXPECT_EQ(first.data(int(ViewFieldRole::FieldMapId)).toLongLong(), asset);
    EXPECT_EQ(first.data(int(ViewFieldRole::Position)).toInt(), 1);
    EXPECT_EQ(first.data(int(ViewFieldRole::Validator)).toString(), QStringLiteral("STRING"));
    EXPECT_FALSE(first.data(int(ViewFieldRole::CanModify)).toBool());
    EXPECT_TRUE(first.data(int(ViewFieldRole::InUse)).toBool());
    // A field without prompt: not in use, no "Can Modify" although the flag is set.
    EXPECT_TRUE(model.index(1, 5).data().toString().isEmpty());
    // The stored flag stays readable through its role even though the column hides it, so display
    // text and role must not be mixed up when deciding whether a field can be edited.
    EXPECT_TRUE(model.index(1, 0).data(int(ViewFieldRole::CanModify)).toBool());
    EXPECT_FALSE(model.index(1, 0).data(int(ViewFieldRole::InUse)).toBool());
}

// Clearing keeps the record and its position and empties its contents: the four text columns
// become NULL and CANMODIFY becomes 0. The third row is there to show that rows not passed in stay
// untouched.
TEST_P(ViewFieldsTest, ClearingEmptiesTheChosenRowsOnly)
{
    const qint64 a = addField(1, 1, QStringLiteral("City"), QStringLiteral("CONTACT1"), QStringLiteral("CITY"), QStringLiteral("STRING"));
    const qint64 b = addField(1, 2, QStringLiteral("Since"), QStringLiteral("CONTACT1"), QStringLiteral("SINCE"), QStringLiteral("DATE"));
    const qint64 c = addField(1, 3, QStringLiteral("Phone"), QStringLiteral("CONTACT1"), QStringLiteral("PHONE1"), QStringLiteral("STRING"));
    ViewTabFields view(*f->database(), QString());
    view.LoadValidators();
    ASSERT_TRUE(view.LoadFields(1).ok());
    ASSERT_TRUE(view.clearFields({a, b}).ok());
    for (qint64 id : {a, b}) {
        EXPECT_TRUE(column(id, QStringLiteral("CAPTION")).isNull());
        EXPECT_TRUE(column(id, QStringLiteral("TABLENAME")).isNull());
        EXPECT_TRUE(column(id, QStringLiteral("FIELDNAME")).isNull());
        EXPECT_TRUE(column(id, QStringLiteral("FIELDVALIDATOR")).isNull());
        EXPECT_EQ(column(id, QStringLiteral("CANMODIFY")).toInt(), 0);
    }
    EXPECT_EQ(column(c, QStringLiteral("CAPTION")).toString(), QStringLiteral("Phone"));
    // No LoadFields call comes in between: clearFields reads the view again itself. The count is
    // still 3 because cleared rows remain in the list.
    ASSERT_EQ(view.rows().size(), 3) << "listed again";
    EXPECT_TRUE(view.rows().at(0).prompt.isEmpty());
    EXPECT_EQ(view.rows().at(2).prompt, QStringLiteral("Phone"));
}

TEST_P(ViewFieldsTest, AMissingFieldIsReportedByItsId)
{
    ViewFieldDetails details(*f->database(), QString());
    // An id that does not exist, an empty one and one that is not a number all end in the same
    // NotFound error, with the text quoted as it was passed in.
    for (const QString &id : {QStringLiteral("987654"), QStringLiteral(""), QStringLiteral("x1")}) {
        const auto loaded = details.load(id);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), QStringLiteral("Unable to locate FieldMap record \"%1\"").arg(id));
        EXPECT_TRUE(loaded.failedWith(kv::ErrorKind::NotFound));
    }
    // A row deleted while the dialog is open is not written again.
    const qint64 id = addField(1, 1, QStringLiteral("City"), QStringLiteral("CONTACT1"), QStringLiteral("CITY"), QStringLiteral("STRING"));
    ASSERT_TRUE(details.load(QString::number(id)).ok());
    ASSERT_TRUE(f->database()->execute(QStringLiteral("DELETE FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), id}}).ok());
    // Saving has to notice that the record has gone and report it in the same words as loading.
    // The count of 0 shows that it is not inserted anew either.
    const auto saved = details.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), QStringLiteral("Unable to locate FieldMap record \"%1\"").arg(id));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM FieldMap")).toInt(), 0);
}

TEST_P(ViewFieldsTest, AContactManagerFieldReadsSwitchesKindAndIsWritten)
{
    // The code is stored in lower case and comes back as YESNO, so it is matched without regard to
    // case. CANMODIFY is false, which gives the later switch back from inquiry field something to
    // restore.
    const qint64 id = addField(1, 1, QStringLiteral("City"), QStringLiteral("CONTACT1"), QStringLiteral("CITY"), QStringLiteral("yesno"), false);
    ViewFieldDetails details(*f->database(), QStringLiteral("CMLINK.SA"));
    ASSERT_TRUE(details.load(QString::number(id)).ok());
    EXPECT_FALSE(details.inquiryField());
    // For a contact manager field the mapping is table and field joined by a dot.
    EXPECT_EQ(details.mapping(), QStringLiteral("CONTACT1.CITY"));
    EXPECT_EQ(details.prompt(), QStringLiteral("City"));
    EXPECT_TRUE(details.allowEditEnabled());
    EXPECT_FALSE(details.allowEdit());
    EXPECT_EQ(codesOf(details.validators()), (QStringList{"DATE", "DATETIME", "INTEGER", "STRING", "YESNO"}));
    EXPECT_EQ(details.validatorCode(), QStringLiteral("YESNO"));

    // An inquiry field can always be edited; its codes are the inquiry's.
    details.setInquiryField(true);
    // The list differs from the contact manager's by one code: DECIMALS is offered as well.
    EXPECT_EQ(codesOf(details.validators()), (QStringList{"DATE", "DATETIME", "INTEGER", "DECIMALS", "STRING", "YESNO"}));
    EXPECT_TRUE(details.allowEdit());
    EXPECT_FALSE(details.allowEditEnabled());
    // Without effect while the field is an inquiry field: the value stays true, in line with the
    // disabled box.
    details.setAllowEdit(false);
    EXPECT_TRUE(details.allowEdit());
    EXPECT_EQ(details.mapping(), QStringLiteral("CONTACT1.CITY")) << "the mapping box keeps its text";
    EXPECT_EQ(details.pickMode(), kv::config::TFieldSource::fsUserDefinedInquiry);

    // Back to the contact manager: editing and validation from the row again.
    details.setInquiryField(false);
    // The forced true of the inquiry field has not overwritten the row's own value, so false
    // returns together with the YESNO code.
    EXPECT_FALSE(details.allowEdit());
    EXPECT_EQ(details.validatorCode(), QStringLiteral("YESNO"));
    EXPECT_EQ(details.pickMode(), kv::config::TFieldSource::fsContactManager);
    // The picker row holds prompt, field and table in that order; the mapping puts the table
    // first. The prompt is replaced along with the mapping.
    details.picked(PickerRow{QStringLiteral("Account No"), QStringLiteral("ACCOUNTNO"), QStringLiteral("Contacts.Main")});
    EXPECT_EQ(details.mapping(), QStringLiteral("Contacts.Main.ACCOUNTNO"));
    EXPECT_EQ(details.prompt(), QStringLiteral("Account No"));
    details.setAllowEdit(true);
    // Index 2 counts from zero in the contact manager list DATE, DATETIME, INTEGER, and so stores
    // INTEGER. The same index could mean another code under a module with a different list.
    details.setValidatorIndex(2);
    ASSERT_TRUE(details.save().ok());
    // The mapping is split again on saving. The table name has a dot of its own, so the cut comes
    // after Contacts.Main and not at the first dot.
    EXPECT_EQ(column(id, QStringLiteral("TABLENAME")).toString(), QStringLiteral("Contacts.Main"));
    EXPECT_EQ(column(id, QStringLiteral("FIELDNAME")).toString(), QStringLiteral("ACCOUNTNO"));
    EXPECT_EQ(column(id, QStringLiteral("CAPTION")).toString(), QStringLiteral("Account No"));
    EXPECT_EQ(column(id, QStringLiteral("FIELDVALIDATOR")).toString(), QStringLiteral("INTEGER"));
    EXPECT_TRUE(column(id, QStringLiteral("CANMODIFY")).toBool());

    // A pick with neither table nor field clears mapping and prompt.
    details.picked(PickerRow{});
    EXPECT_TRUE(details.mapping().isEmpty());
    EXPECT_TRUE(details.prompt().isEmpty());
}

TEST_P(ViewFieldsTest, AnInquiryFieldIsReadWithoutRegardToCaseAndStoredEditable)
{
    // The table name decides the kind of field and is compared without regard to case, so lower
    // case inquiry is enough. The unknown validator and the false CANMODIFY are there to be
    // replaced on reading.
    const qint64 id = addField(3, 1, QStringLiteral("Asset"), QStringLiteral("inquiry"), QStringLiteral("USERFLD_TEXT01"), QStringLiteral("odd"), false);
    ViewFieldDetails details(*f->database(), QStringLiteral("CMLINK.GM"));
    ASSERT_TRUE(details.load(QString::number(id)).ok());
    EXPECT_TRUE(details.inquiryField());
    // An inquiry field's mapping is the field name alone, without the table.
    EXPECT_EQ(details.mapping(), QStringLiteral("USERFLD_TEXT01"));
    EXPECT_TRUE(details.allowEdit());
    EXPECT_EQ(details.validatorCode(), QStringLiteral("STRING")) << "an unknown code falls back to STRING";
    details.picked(PickerRow{QStringLiteral("User Text 2"), QStringLiteral("USERFLD_TEXT02"), QStringLiteral("Inquiry")});
    EXPECT_EQ(details.mapping(), QStringLiteral("USERFLD_TEXT02"));
    ASSERT_TRUE(details.save().ok());
    // The table is written as INQUIRY, whatever spelling the row had before or the picker
    // supplied.
    EXPECT_EQ(column(id, QStringLiteral("TABLENAME")).toString(), QStringLiteral("INQUIRY"));
    EXPECT_EQ(column(id, QStringLiteral("FIELDNAME")).toString(), QStringLiteral("USERFLD_TEXT02"));
    EXPECT_EQ(column(id, QStringLiteral("CAPTION")).toString(), QStringLiteral("User Text 2"));
    // Saving stores the values as they were read, so the fallback STRING takes the place of the
    // unknown code, and the flag below becomes true.
    EXPECT_EQ(column(id, QStringLiteral("FIELDVALIDATOR")).toString(), QStringLiteral("STRING"));
    EXPECT_TRUE(column(id, QStringLiteral("CANMODIFY")).toBool());
}

// Each TEST_P above runs once per engine listed here. The mapping test below needs no database and
// is a plain TEST, so it runs once.
INSTANTIATE_TEST_SUITE_P(Engines, ViewFieldsTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

TEST(ViewFieldMapping, IsSplitIntoTableAndField)
{
    struct Case {
        const char *mapping;
        bool inquiry;
        const char *table;
        const char *field;
    };
    // For a contact manager field the last part is the field. Two parts give the first as table,
    // three give the first two joined, and four give just the first, so a.b.c.d loses b and c. A
    // name without a dot serves as both. An inquiry mapping is not split at all: odd.name stays
    // whole and the table is INQUIRY.
    const Case cases[] = {
        {"CONTACT1.CITY", false, "CONTACT1", "CITY"},
        {"Contacts.Main.ACCOUNTNO", false, "Contacts.Main", "ACCOUNTNO"},
        {"NAME", false, "NAME", "NAME"},
        {"a.b.c.d", false, "a", "d"},
        {"", false, "", ""},
        {"USERFLD_TEXT01", true, "INQUIRY", "USERFLD_TEXT01"},
        {"odd.name", true, "INQUIRY", "odd.name"},
    };
    for (const Case &c : cases) {
        // Names the mapping in a failure message, as all cases share the same two checks.
        SCOPED_TRACE(c.mapping);
        const auto [table, field] = ViewFieldDetails::splitMapping(QString::fromLatin1(c.mapping), c.inquiry);
        EXPECT_EQ(table, QString::fromLatin1(c.table));
        EXPECT_EQ(field, QString::fromLatin1(c.field));
    }
}
