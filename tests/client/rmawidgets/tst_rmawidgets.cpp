// The return windows as the user meets them (offscreen, over the demo help
// desk on SQLite and PostgreSQL): the RMA dialog keeps itself open on a
// refused value with the focus on that field and is all read-only without the
// edit right; the list window filters while typing and marks the sorted title.

#include <clientprogramfixture.h>
#include <rmafixture.h>
#include <testsupport.h>

#include <rmawidgets/rmaeditform.h>
#include <rmawidgets/rmalistform.h>
#include <rmawidgets/rmatabpage.h>

#include <picklist/widgets/orvlistedit.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Fixture for the window tests: a new demo help desk for each test and engine. Unlike the list
// tests, it keeps the demo's own returns, so a test that counts rows must clear the table itself.
class RmaWidgets : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        ASSERT_TRUE(demo->ready());
        demo->setSetting(QStringLiteral("RMA_Mask"), QStringLiteral("W-<RID4>"));
    }
    std::unique_ptr<RmaDemo> demo;
};

TEST_P(RmaWidgets, TheDialogStaysOpenOnARefusedValueWithTheFocusOnIt)
{
    // The list of allowed values holds just Received, so Lost must be refused further down.
    demo->makeList(QStringLiteral("STATUS"), {QStringLiteral("Received")}, true, true);
    auto rma = kv::rma::NewRmaForInquiry(demo->services, demo->inquiry, QStringLiteral("Pat"), demo->productId);
    ASSERT_NE(rma, nullptr);
    kv::rma::RmaEditModel model(demo->services);
    model.SetRma(rma);
    model.SetInquiry(demo->inquiry);
    kv::rma::TfrmRMAEdit dialog(model, demo->prompter, demo->mainData.get());
    dialog.show();
    // Qt reports a focus widget only for the active window, so the focus check below needs this
    // call after show().
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit RMA # ") + rma->RMANO().AsString());
    dialog.pickEdit(kv::rma::PickField::Status)->setText(QStringLiteral("Lost"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    // A rejected dialog also has the result 0, so the visibility check that follows is what shows
    // it was never closed.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(demo->prompter.texts().last(), QStringLiteral("The field Status has an invalid value."));
    EXPECT_EQ(QApplication::focusWidget(), dialog.pickEdit(kv::rma::PickField::Status));
    // The list is matched without regard to case, but the text is kept as typed: received is
    // accepted and stored in lower case.
    dialog.pickEdit(kv::rma::PickField::Status)->setText(QStringLiteral("received"));
    // The field is looked up by its object name, and findChild() returns null if that name
    // changes.
    dialog.findChild<QLineEdit *>(QStringLiteral("edSerialNo"))->setText(QStringLiteral("S-9"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // OK writes into the very return given to the model, so the result can be read from it without
    // loading it again.
    EXPECT_EQ(rma->SERIALNO().AsString(), QStringLiteral("S-9"));
    EXPECT_EQ(rma->STATUS().AsString(), QStringLiteral("received"));
}

TEST_P(RmaWidgets, WithoutTheEditRightEveryFieldIsReadOnlyAndOkDisabled)
{
    auto rma = kv::rma::NewRmaForInquiry(demo->services, demo->inquiry, QStringLiteral("Pat"), demo->productId);
    ASSERT_NE(rma, nullptr);
    kv::rma::RmaEditModel model(demo->services);
    model.SetRma(rma);
    // Set before the dialog is built, so the window comes up read-only from the start.
    model.SetReadOnly(true);
    kv::rma::TfrmRMAEdit dialog(model, demo->prompter, demo->mainData.get());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.printButton()->isEnabled());
    for (auto *edit : dialog.findChildren<QLineEdit *>()) {
        // The line edit inside an editable combo box belongs to the box. Those boxes are closed by
        // disabling them, which is checked after the loop.
        if (qobject_cast<QComboBox *>(edit->parent()))
            continue;
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    }
    EXPECT_FALSE(dialog.categoryBox()->isEnabled());
    EXPECT_FALSE(dialog.productBox()->isEnabled());
}

TEST_P(RmaWidgets, TheListFiltersWhileTypingAndMarksTheSortedTitle)
{
    // The grid must hold just the three rows inserted here, as their number is compared before and
    // after typing.
    demo->db->execute(QStringLiteral("DELETE FROM RMA"));
    for (const char *no : {"A-1", "B-2", "C'3"})
        demo->insertRma({{QStringLiteral("RMANO"), QLatin1String(no)}, {QStringLiteral("CUSTCOM"), QLatin1String(no)}});
    kv::rma::TfrmRMAList window(demo->services);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("RMA List"));
    EXPECT_GE(window.minimumWidth(), 500);
    EXPECT_EQ(window.grid()->model()->rowCount(), 3);
    QTest::keyClicks(window.searchEdit(), QStringLiteral("c'"));
    // The rows have not changed right after the keys: the search waits for a pause in typing.
    EXPECT_EQ(window.grid()->model()->rowCount(), 3);
    // Waits at most 40 times 100 ms, 4 seconds, for a search due after one.
    for (int i = 0; i < 40 && window.model().QueryPending(); ++i)
        QTest::qWait(100);
    ASSERT_EQ(window.grid()->model()->rowCount(), 1);
    // The lower-case c finds the capital one, and the apostrophe is part of the text searched for.
    EXPECT_EQ(window.grid()->model()->index(0, 0).data().toString(), QStringLiteral("C'3"));
    EXPECT_TRUE(window.grid()->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // Emits the header's signal directly, which has the effect of a click on the company title
    // without working out its position.
    window.grid()->horizontalHeader()->sectionClicked(6);
    EXPECT_TRUE(window.grid()->model()->headerData(6, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // The mark has to move, not spread: the first title loses its bold type when another column is
    // sorted.
    EXPECT_FALSE(window.grid()->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

INSTANTIATE_TEST_SUITE_P(Engines, RmaWidgets, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
