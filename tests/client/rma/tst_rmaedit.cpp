// The RMA dialog's model and the making of new returns, over the demo help
// desk on SQLite and PostgreSQL: the category-to-product cascade, the
// two-pass check of OK against the pick lists, the record's values, the
// printed values, and numbers that are never handed out twice.

#include "rmafixture.h"

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <rma/rmaedit.h>
#include <rma/rmatab.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <foundation/exceptionclasses.h>

#include <gtest/gtest.h>

using kv::rma::PickField;
using kv::rma::RmaEditModel;

namespace kvtest {
namespace {

// Each test gets its own demo database on the engine under test, with a valid number mask already
// set.
class RmaEdit : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // inquiry and the product without checking them again.
        ASSERT_TRUE(demo->ready());
        ASSERT_GT(demo->productId, 0);
        // Making a return throws when the mask is empty, so a usable one is set here. Tests about
        // masks replace it.
        demo->setSetting(QStringLiteral("RMA_Mask"), QStringLiteral("RMA-<RID5>"));
    }
    // Returns a new record that the tests save themselves when they need the row. It uses EXPECT
    // because ASSERT works only in functions returning void, so callers must assert that the
    // result is not null. On failure the prompter's texts give the reason.
    std::shared_ptr<kv::data::IRMA> newRma()
    {
        auto rma = kv::rma::NewRmaForInquiry(demo->services, demo->inquiry, QStringLiteral("Pat Doyle"), demo->productId);
        EXPECT_NE(rma, nullptr) << demo->prompter.texts().join(QLatin1Char('|')).toStdString();
        return rma;
    }
    std::unique_ptr<RmaDemo> demo;
};

TEST_P(RmaEdit, ANewReturnGetsTheMaskedNumberTheProductAndTheListDefaults)
{
    auto rma = newRma();
    ASSERT_NE(rma, nullptr);
    EXPECT_TRUE(rma->RMANO().AsString().startsWith(QLatin1String("RMA-"))) << rma->RMANO().AsString().toStdString();
    // Four characters of "RMA-" and five digits make nine: number 42 becomes "RMA-00042".
    EXPECT_EQ(rma->RMANO().AsString().size(), 9);
    // A new return carries the product's code here, while OK in the dialog writes the chosen
    // product's description. Code that reads PRODUCT must expect both.
    EXPECT_EQ(rma->PRODUCT().AsString(), demo->productCode);
    EXPECT_EQ(rma->CATEGORY().AsString(), demo->categoryName);
    EXPECT_EQ(rma->CUSTNAME().AsString(), QStringLiteral("Pat Doyle"));
    EXPECT_EQ(rma->INQUIRY_ID().AsInteger(), demo->inquiry->INQUIRY_ID().AsInteger());
    EXPECT_EQ(rma->RMAUSER().AsString(), QStringLiteral("ADMIN"));
}

// The two refusals differ. A missing mask is a configuration error and throws; a missing product
// is the user's to mend, so it gives a message and a null result.
TEST_P(RmaEdit, WithoutAMaskOrAProductNoReturnIsMade)
{
    demo->setSetting(QStringLiteral("RMA_Mask"), QString());
    EXPECT_THROW(kv::rma::NewRmaForInquiry(demo->services, demo->inquiry, QStringLiteral("X"), demo->productId), kv::EKelvaroConfiguration);
    // A working mask is put back so that the product id of -1 is the one reason left for refusing.
    demo->setSetting(QStringLiteral("RMA_Mask"), QStringLiteral("<RID>"));
    EXPECT_EQ(kv::rma::NewRmaForInquiry(demo->services, demo->inquiry, QStringLiteral("X"), -1), nullptr);
    EXPECT_EQ(demo->prompter.texts(), QStringList{QStringLiteral("You must select a product before creating an RMA")});
}

// A number an existing return already carries is passed over; a mask that
// can only give used numbers is refused instead of repeating one.
TEST_P(RmaEdit, ANumberInUseIsPassedOverAndAMaskWithoutFreeNumbersIsRefused)
{
    // The counter holds the number before the next one. If NEXTNUM is 41, next is 42 and the
    // inserted row occupies "RMA-00042", so the new return must come out as "RMA-00043". The
    // padding to five digits has to match the mask set in SetUp.
    const int next = demo->count(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'RMA'")) + 1;
    demo->insertRma({{QStringLiteral("RMANO"), QStringLiteral("RMA-%1").arg(next, 5, 10, QLatin1Char('0'))}});
    auto rma = newRma();
    ASSERT_NE(rma, nullptr);
    EXPECT_EQ(rma->RMANO().AsString(), QStringLiteral("RMA-%1").arg(next + 1, 5, 10, QLatin1Char('0')));

    // This mask has no counter part, so each attempt gives the same text. With that text taken,
    // the search for a free number has to end in an exception instead of going on for ever.
    demo->setSetting(QStringLiteral("RMA_Mask"), QStringLiteral("FIXED"));
    demo->insertRma({{QStringLiteral("RMANO"), QStringLiteral("FIXED")}});
    EXPECT_THROW(kv::rma::NewRmaForInquiry(demo->services, demo->inquiry, QStringLiteral("X"), demo->productId), kv::EKelvaroConfiguration);
}

TEST_P(RmaEdit, ChoosingACategoryFillsItsProductsAndKeepsAProductOfTheSameName)
{
    RmaEditModel model(demo->services);
    ASSERT_FALSE(model.Categories().isEmpty());
    model.SetCategoryProduct(demo->categoryId, demo->productId);
    EXPECT_EQ(model.CategoryText(), demo->categoryName);
    EXPECT_EQ(model.ProductText(), demo->productDesc);
    // Each product offered is looked up in the database, which shows that the list is limited to
    // the chosen category.
    for (const auto &p : model.Products())
        EXPECT_EQ(demo->count(QStringLiteral("SELECT CATEGORY_ID FROM PROD WHERE PROD_ID = %1").arg(p.id)), demo->categoryId);
    // Another category: its product of the same description stays chosen, else none.
    for (int i = 0; i < model.Categories().size(); ++i)
        if (model.Categories()[i].id != demo->categoryId) {
            model.SelectCategory(i);
            bool holds = false;
            for (const auto &p : model.Products())
                holds = holds || p.text == demo->productDesc;
            // Whether the other category has a product with this description depends on the demo
            // data, so the expected text is worked out from its list.
            EXPECT_EQ(model.ProductText(), holds ? demo->productDesc : QString());
            // Index -1 stands for no category. It must empty the product list and the selection
            // too, or a product without its category would remain chosen.
            model.SelectCategory(-1);
            EXPECT_TRUE(model.Products().isEmpty());
            EXPECT_EQ(model.ProductText(), QString());
            break;
        }
}

// An RMA whose product is no description of its category's products opens
// with no product chosen, and OK leaves its PRODUCT as it was.
TEST_P(RmaEdit, AnUnknownProductStaysAsItWas)
{
    auto rma = newRma();
    ASSERT_NE(rma, nullptr);
    // This text is set on the record alone, so that no product offered by the dialog matches it.
    rma->PRODUCT().SetAsString(QStringLiteral("Gadget of old"));
    RmaEditModel model(demo->services);
    model.SetRma(rma);
    EXPECT_EQ(model.ProductText(), QString());
    ASSERT_TRUE(model.Ok()) << demo->prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rma->PRODUCT().AsString(), QStringLiteral("Gadget of old"));
    // A product chosen: its description.
    model.SetCategoryProduct(demo->categoryId, demo->productId);
    // The same model can be confirmed again after a change. This time a product is chosen, so its
    // description replaces the old text.
    ASSERT_TRUE(model.Ok());
    EXPECT_EQ(rma->PRODUCT().AsString(), demo->productDesc);
}

// One row of the table below: the list to set up, the value typed into one field and the expected
// outcome. An accepted case leaves message and focus empty, since they are compared only after a
// refusal.
struct OkCase {
    const char *name;
    const char *list;       // the list made
    bool allowBlank, validEntry;
    PickField field;         // the value typed
    const char *value;
    bool accepted;
    const char *message;     // the error shown
    const char *focus;
};


// The table of the OK rules: a list that takes only its own values refuses
// other texts (first pass, before the record changes); a list that refuses
// blanks refuses an empty field (third pass, after the record took the values).
TEST_P(RmaEdit, OkChecksTheListsInTwoPasses)
{
    // Each case isolates one rule. "Lost" is tried on a list that allows blanks, so just the check
    // for unknown values can refuse it, and the same text passes once validEntry is off.
    // "received" matches "Received" because case is ignored. The messages use the field's label,
    // such as "Received by", not the column name REC_BY.
    const OkCase cases[] = {
        {"value of the list", "STATUS", false, true, PickField::Status, "Received", true, "", ""},
        {"value in another case", "STATUS", false, true, PickField::Status, "received", true, "", ""},
        {"not in the list", "STATUS", true, true, PickField::Status, "Lost", false, "The field Status has an invalid value.", "orvledStatus"},
        {"free list takes anything", "STATUS", false, false, PickField::Status, "Lost", true, "", ""},
        {"blank refused", "RMA_TYPE", false, true, PickField::RmaType, "", false,
         "Your current Kelvaro settings prevent the \"RMA Type\" field from containing a blank entry", "orvledRmaType"},
        {"blank allowed", "RMA_TYPE", true, true, PickField::RmaType, "", true, "", ""},
        {"apostrophe in a value", "SHIP_BY", false, true, PickField::ShipBy, "O'Neill's Freight", true, "", ""},
        {"received by not in list", "REC_BY", true, true, PickField::RecBy, "Nobody", false, "The field Received by has an invalid value.",
         "orvledRecBy"},
    };
    int n = 0;
    for (const OkCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the lists of the previous case, items first because they refer to their list.
        // Afterwards the list made below is the only one for table RMA.
        demo->db->execute(QStringLiteral("DELETE FROM LISTITEM"));
        demo->db->execute(QStringLiteral("DELETE FROM LISTS WHERE TABLE_NAME = 'RMA'"));
        demo->makeList(QLatin1String(c.list), {QStringLiteral("Received"), QStringLiteral("Shipped"), QStringLiteral("O'Neill's Freight")},
                       c.allowBlank, c.validEntry);
        auto rma = newRma();
        ASSERT_NE(rma, nullptr);
        RmaEditModel model(demo->services);
        model.SetRma(rma);
        // A name that differs in each round shows whether OK reached the record, which starts out
        // with "Pat Doyle".
        model.Values().custName = QStringLiteral("Customer %1").arg(++n);
        // "Shipped" is in the list of each case, so the other pick fields pass and just the field
        // under test can cause a refusal.
        for (int f = 0; f < kv::rma::kPickFields; ++f)
            model.Values().picks[f] = QStringLiteral("Shipped");
        model.Values().pick(c.field) = QLatin1String(c.value);
        // Texts from making the return or loading it into the model must not count as messages
        // from OK.
        demo->prompter.clear();
        EXPECT_EQ(model.Ok(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(demo->prompter.texts().isEmpty()) << demo->prompter.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(rma->CUSTNAME().AsString(), model.Values().custName);
        } else {
            EXPECT_EQ(demo->prompter.texts(), QStringList{QLatin1String(c.message)});
            EXPECT_EQ(model.FocusControl(), QLatin1String(c.focus));
            // The first pass stops before the record changes; the blank check comes after.
            const bool secondPass = QLatin1String(c.value).isEmpty();
            // For "Lost" the record must still say "Pat Doyle". The refused blank is the fifth
            // case, and there the record already says "Customer 5". A caller must therefore not
            // take a refused OK to mean an unchanged record.
            EXPECT_EQ(rma->CUSTNAME().AsString() == model.Values().custName, secondPass);
        }
    }
}

TEST_P(RmaEdit, OkWritesEmptyFieldsAsNullAndTheDates)
{
    auto rma = newRma();
    ASSERT_NE(rma, nullptr);
    RmaEditModel model(demo->services);
    model.SetRma(rma);
    model.SetInquiry(demo->inquiry);
    auto &v = model.Values();
    // Cleared texts must be stored as NULL, not as empty strings, which the query below tells
    // apart with IS NULL.
    for (auto &p : v.picks)
        p.clear();
    v.custCom.clear();
    // The apostrophe checks that a quote in the text survives saving and loading.
    v.serialNo = QStringLiteral("SN-1'2");
    v.shipDate = QDate(2026, 12, 1);
    v.userDate2 = QDate(2026, 12, 24);
    v.complete = true;
    ASSERT_TRUE(model.Ok());
    // The test stores the record itself after OK, so that the query can look at the row.
    kv::data::SaveObject(QStringLiteral("RMA"), rma);
    const int id = rma->RMA_ID().AsInteger();
    // The count is 1 only if the row meets all the conditions together. RMADATE2 must be null
    // although userDate2 was set, so the two are not the same value despite their names. COMPLETE
    // is compared with zero because true need not be stored as 1.
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA WHERE RMA_ID = %1 AND STATUS IS NULL AND CUSTCOM IS NULL "
                                         "AND RMADATE2 IS NULL AND COMPLETE <> 0").arg(id)),
              1);
    auto loaded = kv::data::As<kv::data::IRMA>(kv::data::LoadObject(QStringLiteral("RMA"), id));
    EXPECT_EQ(loaded->SERIALNO().AsString(), QStringLiteral("SN-1'2"));
    EXPECT_EQ(kv::data::fromTDateTime(loaded->SHIPDATE().AsDateTime()).date(), QDate(2026, 12, 1));
    // A second model reads the loaded record, so the dates make the full way from dialog to
    // database and back.
    RmaEditModel again(demo->services);
    again.SetRma(loaded);
    EXPECT_EQ(again.Values().shipDate, QDate(2026, 12, 1));
    EXPECT_EQ(again.Values().userDate2, QDate(2026, 12, 24));
    // A date never entered comes back as an invalid QDate, not as some default day.
    EXPECT_FALSE(again.Values().dateReceived.isValid());
    EXPECT_TRUE(again.Values().complete);
}

TEST_P(RmaEdit, ReadOnlyRefusesOkAndLabelsFallBackToTheirDefaults)
{
    demo->setSetting(QStringLiteral("RMA_STRING1"), QStringLiteral("Courier"));
    demo->setSetting(QStringLiteral("RMA_DATE2"), QString());
    RmaEditModel model(demo->services);
    // The labels share one numbering: 2 is the second string and 4 is the second date. A label
    // setting that is empty or not set falls back to the built-in text.
    EXPECT_EQ(model.UserLabel(1), QStringLiteral("Courier"));
    EXPECT_EQ(model.UserLabel(2), QStringLiteral("User String 2"));
    EXPECT_EQ(model.UserLabel(4), QStringLiteral("User Date 2"));
    auto rma = newRma();
    ASSERT_NE(rma, nullptr);
    model.SetRma(rma);
    // The return is otherwise ready for OK, so the read-only flag alone causes the refusal.
    model.SetReadOnly(true);
    EXPECT_FALSE(model.Ok());
}

TEST_P(RmaEdit, PrintHandsOverTheDialogsValuesAndLaysOutTheReport)
{
    demo->setSetting(QStringLiteral("RMA_STRING1"), QStringLiteral("Courier"));
    auto rma = newRma();
    ASSERT_NE(rma, nullptr);
    RmaEditModel model(demo->services);
    model.SetRma(rma);
    model.SetInquiry(demo->inquiry);
    // This value is typed into the dialog and not confirmed with OK. It must appear in the printed
    // values while the record's own field stays empty, as checked further down.
    model.Values().serialNo = QStringLiteral("typed, not saved");
    model.Values().complete = true;
    const auto values = model.PrintValues();
    QHash<QString, QString> byName;
    for (const auto &[n, v] : values)
        byName.insert(n, v);
    EXPECT_EQ(byName.value(QStringLiteral("SerialNo")), QStringLiteral("typed, not saved"));
    // True is handed to the report as the text "-1", so report expressions must not compare it
    // with 1.
    EXPECT_EQ(byName.value(QStringLiteral("Complete")), QStringLiteral("-1"));
    EXPECT_EQ(byName.value(QStringLiteral("RmaNo")), rma->RMANO().AsString());
    EXPECT_EQ(byName.value(QStringLiteral("InqNo")), demo->inquiry->INQNO().AsString());
    EXPECT_EQ(byName.value(QStringLiteral("UserPrompt1")), QStringLiteral("Courier"));
    // The size is taken from the list and not from the hash, which would hide a name given twice.
    // Adding or removing a printed value means changing this number.
    EXPECT_EQ(values.size(), 28);
    EXPECT_TRUE(rma->SERIALNO().AsString().isEmpty());
    auto pages = model.PrintReport();
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    EXPECT_GE(pages->pageCount(), 1);
}

// The inquiry window's own "create RMA" command: the dialog comes preset
// with the window's category and product; OK stores the return at once,
// Cancel leaves nothing.
TEST_P(RmaEdit, CreateForAnInquiryStoresOnOkAndNothingOnCancel)
{
    QString category, product;
    bool accept = false;
    // This callback stands in for the dialog window. It notes what the model was preset with and
    // returns whether the user accepted. While accept is false, Ok() is not even called, which
    // plays the part of Cancel. The variables are captured by reference, so setting accept later
    // changes the next call.
    demo->services.editDialog = [&](RmaEditModel &dialog) {
        category = dialog.CategoryText();
        product = dialog.ProductText();
        return accept && dialog.Ok();
    };
    // The count is compared with its earlier value because the demo data may already hold returns.
    const int before = demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA"));
    EXPECT_EQ(kv::rma::CreateRmaForInquiry(demo->services, demo->inquiry, QStringLiteral("Pat"), demo->categoryId, demo->productId), nullptr);
    EXPECT_EQ(category, demo->categoryName);
    EXPECT_EQ(product, demo->productDesc);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA")), before);
    accept = true;
    auto rma = kv::rma::CreateRmaForInquiry(demo->services, demo->inquiry, QStringLiteral("Pat"), demo->categoryId, demo->productId);
    ASSERT_NE(rma, nullptr);
    EXPECT_GT(rma->RMA_ID().AsInteger(), 0);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA WHERE INQUIRY_ID = %1").arg(demo->inquiry->INQUIRY_ID().AsInteger())),
              1);
    // From the product alone: its own category, the inquiry's contact.
    category.clear();
    // This overload gets neither category nor contact and has to find both from the product and
    // the inquiry. The noted category was cleared first, so a value left from the earlier call
    // cannot pass the check.
    auto second = kv::rma::CreateRmaForInquiry(demo->services, demo->inquiry, demo->productId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(category, demo->categoryName);
    EXPECT_EQ(second->CUSTNAME().AsString(), demo->inquiry->CONNAME().AsString());
    EXPECT_NE(second->RMANO().AsString(), rma->RMANO().AsString());
}

// Runs each test of the fixture once per engine, so SQL added to these tests must work on both
// SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, RmaEdit, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
