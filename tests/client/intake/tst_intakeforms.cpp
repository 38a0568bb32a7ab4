// The form manager (new, copy with headers and indented rows re-keyed,
// delete with filled-in forms and answers, only with IntakeDel), the
// designer's layout (load, commands, drops, save with parents' new keys),
// the question bank (tree filing, delete with the form count, answers kept)
// and the intake tab, on both engines.

#include "intakefixture.h"

#include <intake/intakebank.h>
#include <intake/intakedesigner.h>
#include <intake/intakehtml.h>
#include <intake/intakeroles.h>
#include <intake/intakemanager.h>
#include <intake/intaketab.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <QAbstractItemModelTester>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace kv::intake;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// gtest builds a new fixture object for each test, so the demo database made in SetUp is not
// shared between tests.
class IntakeForms : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        demo = std::make_unique<IntakeDemo>(GetParam());
        // An engine that cannot be started skips the test, while a demo that started but has no
        // open inquiry fails it.
        if (!demo->server)
            GTEST_SKIP() << "engine not available";
        ASSERT_TRUE(demo->ready());
    }
    // A form: header, line, a question with one indented below it, and a
    // filled-in form with answers.
    void makeForm()
    {
        // The two questions are stored first, because the layout rows below refer to their keys.
        q1 = demo->question(QStringLiteral("Q1"), QStringLiteral("Model"), atString);
        q2 = demo->question(QStringLiteral("Q2"), QStringLiteral("Serial"), atString);
        form = demo->form(QStringLiteral("Printer"), demo->categoryId, demo->productId);
        head = demo->header(QStringLiteral("Printer intake"));
        // The layout is, by order, 0 header, 1 line, 2 Model and 3 Serial. Tests below find rows
        // by these numbers.
        demo->row(form, 0, 0, head, 0, false, 14);
        demo->row(form, 1, 0, kLineFormat);
        // The true after the parent marks this as a key question, which the designer shows with a
        // star. Its returned key is needed for the child row.
        parentRow = demo->row(form, 2, q1, 0, 0, true, 10, 0x00FF00, true);
        childRow = demo->row(form, 3, q2, 0, parentRow);
        // Answers are posted under the key of the layout row, not of the question, so one question
        // used on two forms has separate answers. Two answers are stored here.
        filled = SaveIntakeFormPost(demo->services,
                                    {QStringLiteral("contactid="), QStringLiteral("intakeform_id=%1").arg(form),
                                     QStringLiteral("inquiry_id=%1").arg(demo->inquiry->INQUIRY_ID().AsInteger()),
                                     QStringLiteral("intakequestion%1=LaserJet").arg(parentRow),
                                     QStringLiteral("intakequestion%1=SN1").arg(childRow)});
    }
    // The callback plays the part of the edit window. With accept false, Accept is not called at
    // all, so a cancelled edit raises no prompts from its checks.
    IntakeFormManagerModel manager(bool accept = true, const QString &name = {})
    {
        return IntakeFormManagerModel(
            demo->services,
            [accept, name](IntakeFormEditModel &m) {
                // An empty name leaves the model's own suggestion in place, such as "Copy of
                // Printer" for a copy.
                if (!name.isEmpty())
                    m.name = name;
                return accept && m.Accept();
            },
            {});
    }
    int count(const QString &sql) { return demo->count(sql); }
    std::unique_ptr<IntakeDemo> demo;
    int q1 = 0, q2 = 0, form = 0, head = 0, parentRow = 0, childRow = 0, filled = 0;
};

TEST_P(IntakeForms, ANewFormStartsWithItsHeaderAndALine)
{
    auto m = manager(true, QStringLiteral("Network"));
    m.LoadForms();
    // NewForm returns the new form's key, or 0 when nothing was stored.
    const int key = m.NewForm();
    ASSERT_GT(key, 0);
    EXPECT_GE(m.rowOf(key), 0);
    EXPECT_EQ(m.Row(m.rowOf(key)).active, QStringLiteral("Yes"));
    // The header and the line are the two rows a new form begins with.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1").arg(key)), 2);
    const QString html = BuildIntakeFormHtml(demo->services, QStringLiteral("a"), {}, {}, key, 0, 0, false);
    // The header's caption is the name typed in the edit window, in 14 point black.
    EXPECT_TRUE(html.contains(QStringLiteral("style=\"font-size:14pt; color:#000000;\">Network</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<hr>")));
    EXPECT_EQ(demo->value(QStringLiteral("SELECT FONTNAME FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND QUESTIONORDER = 0").arg(key))
                  .toString(),
              QStringLiteral("Verdana"));
    // Cancelled: nothing stored; an empty name is refused.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMS"));
    EXPECT_EQ(manager(false).NewForm(), 0);
    // A single space is not an empty string, so manager() passes it on as the name and Accept has
    // to refuse it as blank.
    auto empty = manager(true, QStringLiteral(" "));
    EXPECT_EQ(empty.NewForm(), 0);
    EXPECT_EQ(demo->prompter.prompts().back().text, QStringLiteral("An Intake form requires a name"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMS")), before);
}

TEST_P(IntakeForms, ACopyKeepsIndentationAndHasHeadersOfItsOwn)
{
    makeForm();
    auto m = manager();
    m.LoadForms();
    // CopyForm takes a position in the list, not a key, so rowOf translates first.
    const int copy = m.CopyForm(m.rowOf(form));
    ASSERT_GT(copy, 0);
    EXPECT_EQ(demo->value(QStringLiteral("SELECT FORMNAME FROM INTAKEFORMS WHERE INTAKEFORM_ID = %1").arg(copy)).toString(),
              QStringLiteral("Copy of Printer"));
    EXPECT_EQ(demo->count(QStringLiteral("SELECT PROD_ID FROM INTAKEFORMS WHERE INTAKEFORM_ID = %1").arg(copy)), demo->productId);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1").arg(copy)), 4);
    // Copied rows have new keys, so the parent is found by its order number, 2 as in the source.
    const int copiedParent =
        count(QStringLiteral("SELECT INTAKEFORMQUESTIONS_ID FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND QUESTIONORDER = 2").arg(copy));
    EXPECT_NE(copiedParent, parentRow);
    // The child must point at the copied parent. Had the old key been copied as it was, it would
    // name a row of the source form.
    EXPECT_EQ(count(QStringLiteral("SELECT PARENTQUESTION FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND QUESTIONORDER = 3").arg(copy)),
              copiedParent);
    // The source row was made bold, so a 1 here shows that the font settings came along.
    EXPECT_EQ(count(QStringLiteral("SELECT FONTSTYLEBOLD FROM INTAKEFORMQUESTIONS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(copiedParent)), 1);
    const int copiedHeader =
        count(QStringLiteral("SELECT INTAKEFORMFORMAT_ID FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND QUESTIONORDER = 0").arg(copy));
    EXPECT_NE(copiedHeader, head);
    // Renaming the copy's header must leave the source caption alone, which proves that they are
    // two records rather than one shared by both forms.
    demo->db->execute(QStringLiteral("UPDATE INTAKEFORMFORMAT SET CAPTION = 'Changed' WHERE INTAKEFORMFORMAT_ID = %1").arg(copiedHeader));
    EXPECT_EQ(demo->value(QStringLiteral("SELECT CAPTION FROM INTAKEFORMFORMAT WHERE INTAKEFORMFORMAT_ID = %1").arg(head)).toString(),
              QStringLiteral("Printer intake"));
    // The copy renders indented like the source; answers are not copied.
    EXPECT_TRUE(BuildIntakeFormHtml(demo->services, QStringLiteral("a"), {}, {}, copy, 0, 0, false)
                    .contains(QStringLiteral("<td width=5%>&nbsp;</td>")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS WHERE INTAKEFORM_ID = %1").arg(copy)), 0);
    // A cancelled copy stores nothing and adds no row.
    auto cancelled = manager(false);
    cancelled.LoadForms();
    const int rows = cancelled.RowCount();
    EXPECT_EQ(cancelled.CopyForm(cancelled.rowOf(form)), 0);
    EXPECT_EQ(cancelled.RowCount(), rows);
    // The list shows one row per stored form, so its unchanged length must also equal the count in
    // the table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMS")), rows);
}

TEST_P(IntakeForms, DeletingAFormNeedsIntakeDelAndTakesItsAnswers)
{
    makeForm();
    // The second form uses q1 as well, so a delete that went by question instead of by form would
    // show up as a lost row or answer.
    const int other = demo->form(QStringLiteral("Other"));
    const int otherRow = demo->row(other, 0, q1);
    const int otherFilled =
        SaveIntakeFormPost(demo->services, {QStringLiteral("contactid="), QStringLiteral("intakeform_id=%1").arg(other),
                                            QStringLiteral("inquiry_id=1"), QStringLiteral("intakequestion%1=kept").arg(otherRow)});
    {
        // This manager lives in its own block, before the setting is changed. A new one is built
        // afterwards to see the permission.
        auto m = manager();
        m.LoadForms();
        EXPECT_FALSE(m.deleteOffered());
        // DeleteForm itself refuses without the permission; it does not rely on the caller having
        // hidden the command.
        EXPECT_FALSE(m.DeleteForm(m.rowOf(form)));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMS WHERE INTAKEFORM_ID = %1").arg(form)), 1);
    }
    demo->setSetting(QStringLiteral("IntakeDel"), QStringLiteral("Allowed"), QStringLiteral("1"));
    auto m = manager();
    m.LoadForms();
    ASSERT_TRUE(m.deleteOffered());
    demo->prompter.answer(Answer::No);
    EXPECT_FALSE(m.DeleteForm(m.rowOf(form)));
    // After a No, both answers posted by makeForm are still there.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(filled)), 2);
    demo->prompter.answer(Answer::Yes);
    EXPECT_TRUE(m.DeleteForm(m.rowOf(form)));
    EXPECT_EQ(demo->prompter.prompts().back().text,
              QStringLiteral("Delete this Intake Form?\r\nThis will delete the entire form in addition to any completed forms"));
    // rowOf gives -1 for a form that is no longer listed.
    EXPECT_EQ(m.rowOf(form), -1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMS WHERE INTAKEFORM_ID = %1").arg(form)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1").arg(form)), 0);
    // The header's format record is deleted too; otherwise it would stay behind with no row
    // pointing to it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMFORMAT WHERE INTAKEFORMFORMAT_ID = %1").arg(head)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(filled)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(filled)), 0);
    // Another form and its answers are untouched.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(otherFilled)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1").arg(other)), 1);
}

TEST_P(IntakeForms, PropertiesGeneralClearsProductAndCategory)
{
    makeForm();
    // Built by hand instead of through manager(), because the callback has to look at the edit
    // model and change it before accepting.
    IntakeFormManagerModel m(
        demo->services,
        [](IntakeFormEditModel &e) {
            EXPECT_EQ(e.caption, QStringLiteral("Edit Intake Form"));
            // The picker opens on the product the form already has, so the change to general below
            // is a real one.
            EXPECT_GT(e.picker().SelectedProduct(), 0);
            // Zero for both category and product is the general choice.
            e.picker().select(0, 0);
            e.description.clear();
            return e.Accept();
        },
        {});
    m.LoadForms();
    EXPECT_TRUE(m.EditProperties(m.rowOf(form)));
    // Adding the two columns checks both in one query: with a category or product key left in
    // place the sum would not be 0.
    EXPECT_EQ(count(QStringLiteral("SELECT CATEGORY_ID + PROD_ID FROM INTAKEFORMS WHERE INTAKEFORM_ID = %1").arg(form)), 0);
    EXPECT_EQ(m.Row(m.rowOf(form)).category, QString());
}

TEST_P(IntakeForms, TheDesignerSavesNewIndentedRowsUnderTheirParentsNewKeys)
{
    makeForm();
    auto formRecord = kv::data::As<kv::data::IINTAKEFORMS>(kv::data::LoadObject(QStringLiteral("IntakeForms"), form));
    IntakeFormDesignerModel layout(demo->services);
    layout.SetIntakeForm(formRecord);
    auto nodes = layout.nodes();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(layout.text(*nodes[0]), QStringLiteral("Printer intake"));
    EXPECT_EQ(layout.text(*nodes[2]), QStringLiteral("Model   *"));
    // The stored PARENTQUESTION has become a parent pointer; nodes() still lists the child right
    // after its parent.
    EXPECT_EQ(nodes[3]->parent, nodes[2]);
    // Loading a form does not count as a change.
    EXPECT_FALSE(layout.saveEnabled());

    // Enabling: the first sibling cannot move up; an indented row moves left.
    auto e = layout.enabling(nodes[0]);
    EXPECT_FALSE(e.moveUp);
    EXPECT_TRUE(e.moveDown);
    EXPECT_TRUE(e.editHeader);
    // This row already sits under Model as its first child, so it can move left but not further
    // right.
    e = layout.enabling(nodes[3]);
    EXPECT_TRUE(e.moveLeft);
    EXPECT_FALSE(e.moveRight);
    // The row was stored as required, which the designer offers as the key question mark.
    EXPECT_TRUE(layout.enabling(nodes[2]).keyChecked);

    // A new question at the end, a second new one indented under it.
    const int q3 = demo->question(QStringLiteral("Q3"), QStringLiteral("Fault"), atNotepad);
    // With no node to go by, the question is added at the end of the form.
    auto *added = layout.AddQuestion(q3, nullptr, false);
    ASSERT_NE(added, nullptr);
    // Inserted after the first new question and on the same level; MoveRight then makes it a
    // child. Neither row has a database key yet, so Save must store the parent first to have a key
    // for the child.
    auto *under = layout.AddQuestion(q2, added, false);
    ASSERT_TRUE(layout.enabling(under).moveRight);
    layout.MoveRight(under);
    EXPECT_EQ(under->parent, added);
    // Formatting rows are refused next to an indented row.
    EXPECT_EQ(layout.AddFormatting(PaletteKind::Line, under, false), nullptr);
    // Adding a header asks for its caption, so the text is queued beforehand. The markup in it
    // must be stored unchanged.
    demo->prompter.answerText(QStringLiteral("Notes <b>"));
    auto *header = layout.AddFormatting(PaletteKind::Header, nullptr, false);
    ASSERT_NE(header, nullptr);
    // Sets the key mark on the new question, which shows as the star after the form is reopened.
    layout.ToggleKeyQuestion(added);
    layout.SetFontSize(added, 12);
    // The colour is given here with red in the high byte and stored with red in the low byte:
    // 0x112233 is read back below as 0x332211.
    layout.SetFontColor(added, 0x112233);
    // The old child is removed (and its answers stay).
    demo->prompter.answer(Answer::Yes);
    // The list was taken before the additions, so node pointers must stay valid while rows are
    // added. This one must not be used after the removal.
    layout.Remove(nodes[3]);
    EXPECT_TRUE(layout.saveEnabled());
    layout.Save();
    EXPECT_FALSE(layout.saveEnabled());

    // Four rows at the start, three added and one removed make six.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1").arg(form)), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(childRow)), 0);
    // The answer given to the removed row is still stored under that row's old key.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(childRow)), 1);
    // The third question occurs once on this form, so it identifies the row and gives the key that
    // Save assigned.
    const int newParent =
        count(QStringLiteral("SELECT INTAKEFORMQUESTIONS_ID FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND INTAKEQUESTION_ID = %2")
                  .arg(form)
                  .arg(q3));
    // With Serial gone, the orders are 0 header, 1 line, 2 Model, 3 Fault, 4 its child and 5 the
    // new header.
    EXPECT_EQ(count(QStringLiteral("SELECT PARENTQUESTION FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND QUESTIONORDER = 4").arg(form)),
              newParent);
    EXPECT_EQ(count(QStringLiteral("SELECT QUESTIONORDER FROM INTAKEFORMQUESTIONS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(newParent)), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT FONTCOLOR FROM INTAKEFORMQUESTIONS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(newParent)), 0x332211);
    const int headerKey =
        count(QStringLiteral("SELECT INTAKEFORMFORMAT_ID FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND QUESTIONORDER = 5").arg(form));
    EXPECT_EQ(demo->value(QStringLiteral("SELECT CAPTION FROM INTAKEFORMFORMAT WHERE INTAKEFORMFORMAT_ID = %1").arg(headerKey)).toString(),
              QStringLiteral("Notes <b>"));
    EXPECT_EQ(demo->value(QStringLiteral("SELECT MODIFIED_USER FROM INTAKEFORMS WHERE INTAKEFORM_ID = %1").arg(form)).toString(),
              QStringLiteral("ADMIN"));

    // Reopened, the indentation is kept and the page shows it.
    IntakeFormDesignerModel again(demo->services);
    again.SetIntakeForm(formRecord);
    auto reloaded = again.nodes();
    ASSERT_EQ(reloaded.size(), 6u);
    EXPECT_EQ(reloaded[4]->parent, reloaded[3]);
    EXPECT_EQ(again.text(*reloaded[3]), QStringLiteral("Fault   *"));
}

TEST_P(IntakeForms, TheLayoutTakesDropsFromBankPaletteAndItself)
{
    makeForm();
    auto formRecord = kv::data::As<kv::data::IINTAKEFORMS>(kv::data::LoadObject(QStringLiteral("IntakeForms"), form));
    IntakeFormDesignerModel layout(demo->services);
    layout.SetIntakeForm(formRecord);
    const QModelIndex root;
    // The test owns the mime data, as a drag would in the views. It carries question keys for the
    // bank and kinds for the palette.
    std::unique_ptr<QMimeData> bank(IntakeFormDesignerModel::bankMime({q2}));
    std::unique_ptr<QMimeData> line(IntakeFormDesignerModel::paletteMime({int(PaletteKind::Line)}));
    // Row 2 at the top level is Model, the question with an indented row.
    const QModelIndex parentIndex = layout.index(2, 0, root);
    // The palette cannot drop between indented rows; the bank can.
    EXPECT_FALSE(layout.canDropMimeData(line.get(), Qt::CopyAction, 0, 0, parentIndex));
    EXPECT_TRUE(layout.canDropMimeData(bank.get(), Qt::CopyAction, 0, 0, parentIndex));
    // Dropped at row 0 under Model, the bank question joins Serial there, which makes two indented
    // rows.
    layout.dropMimeData(bank.get(), Qt::CopyAction, 0, 0, parentIndex);
    EXPECT_EQ(layout.rowCount(parentIndex), 2);
    // From the palette onto a node: after it.
    layout.dropMimeData(line.get(), Qt::CopyAction, -1, 0, layout.index(0, 0, root));
    EXPECT_EQ(layout.index(1, 0, root).data(RowKindRole).toString(), QStringLiteral("line"));
    // From the layout itself: onto a node is refused, between nodes moves.
    std::unique_ptr<QMimeData> self(layout.mimeData({layout.index(0, 0, root)}));
    EXPECT_FALSE(layout.canDropMimeData(self.get(), Qt::MoveAction, -1, 0, layout.index(3, 0, root)));
    // The top level now has four rows, so 4 is the place after the last one.
    EXPECT_TRUE(layout.canDropMimeData(self.get(), Qt::MoveAction, 4, 0, root));
    layout.dropMimeData(self.get(), Qt::MoveAction, 4, 0, root);
    // Moving the header away from row 0 shifts the others up, so the drop at 4 ends at row 3.
    EXPECT_EQ(layout.index(3, 0, root).data(Qt::DisplayRole).toString(), QStringLiteral("Printer intake"));
    // A node cannot go into its own rows.
    const QModelIndex moved = layout.index(2, 0, root); // the question with children
    std::unique_ptr<QMimeData> parentDrag(layout.mimeData({moved}));
    // Taking this drop would make the question its own ancestor and cut its branch off from the
    // form.
    EXPECT_FALSE(layout.canDropMimeData(parentDrag.get(), Qt::MoveAction, 0, 0, moved));
}

TEST_P(IntakeForms, TheBankFilesDeletesAndCountsForms)
{
    makeForm();
    const int other = demo->form(QStringLiteral("Other"));
    // Puts the second question on another form, so it counts as used in two.
    demo->row(other, 0, q2);
    // The questions are refiled in the table before the bank loads them: q1 with a product but no
    // category, q2 with both.
    demo->db->execute(QStringLiteral("UPDATE INTAKEQUESTIONS SET PROD_ID = %1, CATEGORY_ID = 0 WHERE INTAKEQUESTION_ID = %2")
                          .arg(demo->productId)
                          .arg(q1));
    demo->db->execute(QStringLiteral("UPDATE INTAKEQUESTIONS SET PROD_ID = %1, CATEGORY_ID = %2 WHERE INTAKEQUESTION_ID = %3")
                          .arg(demo->productId)
                          .arg(demo->categoryId)
                          .arg(q2));
    IntakeQuestionBank bank(demo->services, {});
    bank.LoadQuestions();
    EXPECT_EQ(bank.columnTitles(), (QStringList{QStringLiteral("ID"), QStringLiteral("Question"), QStringLiteral("Category"), QStringLiteral("Product")}));
    // Outside the tree view the roots are the two questions themselves.
    EXPECT_EQ(bank.roots().size(), 2u);
    bank.setTreeView(true);
    // A question with a product but no category goes under "< General >".
    ASSERT_FALSE(bank.roots().empty());
    EXPECT_EQ(bank.text(*bank.roots().front(), 0), QStringLiteral("< General >"));
    // The product alone does not decide the place; without a category the question sits directly
    // under the general node.
    EXPECT_EQ(bank.findQuestion(q1)->parent, bank.roots().front().get());
    {
        // The designer's view of the bank: its columns follow the view, the
        // questions drag into the layout, the category nodes do not.
        QuestionBankTreeModel rows(bank);
        // The tester checks the model's indexes and signals as it is used. In Warning mode it logs
        // problems and does not fail the test.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(rows.columnCount(), 2);
        EXPECT_EQ(rows.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Question"));
        const QModelIndex general = rows.index(0, 0);
        EXPECT_EQ(general.data().toString(), QStringLiteral("< General >"));
        EXPECT_FALSE(general.flags() & Qt::ItemIsDragEnabled);
        // A node that is not a question gives 0, so a caller can tell it from a real key.
        EXPECT_EQ(general.data(BankQuestionIdRole).toInt(), 0);
        const QModelIndex question = rows.indexOfQuestion(q1);
        ASSERT_TRUE(question.isValid());
        EXPECT_EQ(question.parent(), general);
        EXPECT_EQ(question.data(BankQuestionIdRole).toInt(), q1);
        EXPECT_TRUE(question.flags() & Qt::ItemIsDragEnabled);
        EXPECT_EQ(rows.nodeAt(question), bank.findQuestion(q1));
        // The selection mixes a question with a category node, and the question must still produce
        // data to drag.
        std::unique_ptr<QMimeData> dragged(rows.mimeData({question, general}));
        ASSERT_NE(dragged, nullptr);
        EXPECT_TRUE(dragged->hasFormat(intakeMimeType()));
        bank.setTreeView(false);
        // Changing the bank's view rebuilds its nodes, so the tree model is reloaded before it is
        // asked again.
        rows.reload();
        EXPECT_EQ(rows.columnCount(), 4) << "the grid's columns";
        // The checks after this block look at parents, which exist in the tree view.
        bank.setTreeView(true);

        PaletteListModel palette;
        QAbstractItemModelTester paletteTester(&palette, QAbstractItemModelTester::FailureReportingMode::Warning);
        ASSERT_EQ(palette.rowCount(), int(paletteEntries().size()));
        EXPECT_EQ(palette.index(0, 0).data().toString(), paletteEntries().front().caption);
        EXPECT_EQ(palette.index(0, 0).data(PaletteKindRole).toInt(), int(paletteEntries().front().kind));
        // Index 1 needs a palette of at least two entries.
        std::unique_ptr<QMimeData> kinds(palette.mimeData({palette.index(1, 0)}));
        ASSERT_NE(kinds, nullptr);
        EXPECT_TRUE(kinds->hasFormat(intakeMimeType()));
    }
    // Looked up after the last change of view, so the node belongs to the current tree: question,
    // then product, then category above it.
    auto *filed = bank.findQuestion(q2);
    ASSERT_NE(filed->parent, nullptr);
    EXPECT_EQ(bank.text(*filed->parent, 0), demo->productCode);
    EXPECT_EQ(bank.text(*filed->parent->parent, 0), demo->categoryName);

    EXPECT_EQ(IntakeQuestionBank::formsUsing(q2), 2);
    // A question in use is asked about twice. Yes to the first and No to the second must still
    // delete nothing.
    demo->prompter.answer(Answer::Yes).answer(Answer::No);
    // The node is looked up anew for each delete, as a successful one removes it from the bank.
    EXPECT_FALSE(bank.DeleteQuestion(bank.findQuestion(q2)));
    EXPECT_EQ(demo->prompter.prompts().back().text,
              QStringLiteral("This question appears in 2 forms.\r\nDeleting this question will remove it from all forms, including forms with "
                             "answers\r\nAre you sure you want to delete this question?"));
    demo->prompter.answer(Answer::Yes).answer(Answer::Yes);
    EXPECT_TRUE(bank.DeleteQuestion(bank.findQuestion(q2)));
    EXPECT_EQ(bank.findQuestion(q2), nullptr);
    // The question's rows are gone from both forms, while the answer given on the first one is
    // kept below.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEFORMQUESTIONS WHERE INTAKEQUESTION_ID = %1").arg(q2)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS WHERE INTAKEFORMQUESTIONS_ID = %1").arg(childRow)), 1);
    // A question no form uses is asked about once.
    const int lone = demo->question(QStringLiteral("L"), QStringLiteral("Lone"), atString);
    // The bank does not see a question written straight to the table until it loads again.
    bank.LoadQuestions();
    const int asked = int(demo->prompter.prompts().size());
    demo->prompter.answer(Answer::Yes);
    EXPECT_TRUE(bank.DeleteQuestion(bank.findQuestion(lone)));
    EXPECT_EQ(int(demo->prompter.prompts().size()), asked + 1);
}

TEST_P(IntakeForms, TheQuestionEditorChecksAndClearsDefaults)
{
    makeForm();
    auto question = kv::data::As<kv::data::IINTAKEQUESTIONS>(kv::data::LoadObject(QStringLiteral("IntakeQuestions"), q1));
    // The record is changed in memory and not saved; the editor works on this same object.
    question->DEFAULTVALUE().SetAsString(QStringLiteral("x"));
    question->CMFIELDDEFAULT().SetAsString(QStringLiteral("Contact1.COMPANY"));
    IntakeQuestionEditModel editor(demo->services);
    editor.SetQuestion(question);
    // The boxes have no stored column here; they follow from the two defaults being filled.
    EXPECT_TRUE(editor.cmChecked);
    EXPECT_TRUE(editor.defaultChecked);
    // A checkbox question takes no defaults, so the change of type clears both of them at once.
    editor.setAnswerType(atCheckbox);
    EXPECT_FALSE(editor.cmChecked);
    EXPECT_TRUE(editor.defaultValue.isEmpty());
    EXPECT_FALSE(editor.defaultsEnabled());
    EXPECT_FALSE(editor.pickListEnabled());
    editor.setAnswerType(atPickList);
    EXPECT_TRUE(editor.pickListEnabled());
    // The blank line in the middle is deliberate: the list is stored exactly as typed.
    editor.pickList = QStringLiteral("A\r\n\r\nB");
    editor.code.clear();
    editor.text.clear();
    // Going back to a text question disables nothing that was typed: the pick list is still stored
    // on Accept, as checked below.
    editor.setAnswerType(atString);
    // The box is ticked while the field name is empty, which sets up the third complaint.
    editor.setCmChecked(true);
    QString focus;
    EXPECT_FALSE(editor.Accept(&focus));
    // The focus goes to the first field that failed, although the checks go on to report the
    // others.
    EXPECT_EQ(focus, QStringLiteral("code"));
    const auto asked = demo->prompter.prompts();
    // Guards the indexes counted from the end, which would be negative on a shorter list.
    ASSERT_GE(asked.size(), 3);
    EXPECT_EQ(asked[asked.size() - 3].text, QStringLiteral("An Intake Form question must have a name"));
    EXPECT_EQ(asked[asked.size() - 2].text, QStringLiteral("An Intake Form question cannot be blank"));
    EXPECT_EQ(asked[asked.size() - 1].text, QStringLiteral("A contact manager field is required"));
    editor.code = QStringLiteral("Q1b");
    editor.text = QStringLiteral("Model?");
    editor.cmField = QStringLiteral("Contact1.CONTACT");
    editor.picker().select(demo->categoryId, demo->productId);
    EXPECT_TRUE(editor.Accept());
    // Accept writes the fields back to the record given to SetQuestion, so they are read from that
    // object.
    EXPECT_EQ(question->CMFIELDDEFAULT().AsString(), QStringLiteral("Contact1.CONTACT"));
    EXPECT_EQ(question->ANSWERVALUES().AsString(), QStringLiteral("A\r\n\r\nB"));
    EXPECT_EQ(question->PROD_ID().AsInteger(), demo->productId);
}

// The question editor's category and product tree, by role: "< General >"
// first, each category with its products, and the node of a choice.
TEST_P(IntakeForms, TheCategoryTreeShowsThePickersChoicesByRole)
{
    IntakeQuestionEditModel editor(demo->services);
    CategoryProductTreeModel tree(editor.picker());
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Warning);
    // One top row per category, plus the general one in front.
    ASSERT_EQ(tree.rowCount(), int(editor.picker().categories().size()) + 1);
    const QModelIndex general = tree.index(0, 0);
    EXPECT_EQ(general.data().toString(), CategoryProductPicker::generalText());
    EXPECT_EQ(general.data(Qt::ToolTipRole).toString(), CategoryProductPicker::generalHint());
    EXPECT_EQ(general.data(CategoryIdRole).toInt(), 0);
    const QModelIndex product = tree.indexOf(demo->categoryId, demo->productId);
    ASSERT_TRUE(product.isValid());
    EXPECT_EQ(product.data(ProductIdRole).toInt(), demo->productId);
    EXPECT_EQ(product.data(CategoryIdRole).toInt(), demo->categoryId);
    EXPECT_EQ(product.parent().data(CategoryIdRole).toInt(), demo->categoryId);
    // A category node gives 0 as its product, so the pair of roles tells a category from a
    // product.
    EXPECT_EQ(product.parent().data(ProductIdRole).toInt(), 0);
    // An id that is not found falls back one level, so the tree has a node to select even if the
    // stored product is gone.
    EXPECT_EQ(tree.indexOf(demo->categoryId, -7), product.parent()) << "an unknown product: its category";
    EXPECT_EQ(tree.indexOf(-7, 0), general) << "an unknown category: < General >";
}

TEST_P(IntakeForms, TheTabListsAddsAndDeletesFilledInForms)
{
    makeForm();
    // The callback holds this by reference, so setting it to 0 later acts as closing the form list
    // without a choice.
    int chosen = form;
    QList<int> opened;
    IntakeTabWindows windows;
    windows.chooseForm = [&] { return chosen; };
    windows.fillNew = [&](int inquiryId, int formId, const QString &contact) {
        EXPECT_EQ(contact, QStringLiteral("C-9"));
        // The post names no questions, so the new form is stored with its answers blank.
        SaveIntakeFormPost(demo->services, {QStringLiteral("contactid=") + contact, QStringLiteral("intakeform_id=%1").arg(formId),
                                            QStringLiteral("inquiry_id=%1").arg(inquiryId)});
        return true;
    };
    // Records which form was opened and reports no change, which is why Properties returns false
    // below.
    windows.fillStored = [&](int, int, int filledId, const QString &) {
        opened << filledId;
        return false;
    };
    IntakeTabModel tab(demo->services, windows);
    tab.SetContactId(QStringLiteral("C-9"));
    // The demo inquiry may hold the filled-in form of makeForm().
    demo->db->execute(QStringLiteral("UPDATE INQUIRYINTAKEFORMS SET INQUIRY_ID = %1").arg(demo->inquiry->INQUIRY_ID().AsInteger()));
    tab.SetInquiry(demo->inquiry);
    ASSERT_EQ(tab.RowCount(), 1);
    EXPECT_EQ(tab.Row(0).cells.value(1), QStringLiteral("Printer"));
    // The key question was answered with LaserJet, so nothing required is missing.
    EXPECT_EQ(tab.Row(0).requiredCount, 0);
    // Read before the new form is added, to show that the intake bit is added and the other bits
    // stay as they were.
    const int flag = demo->inquiry->SYSFLAG().AsInteger();
    EXPECT_TRUE(tab.New());
    EXPECT_EQ(tab.RowCount(), 2);
    EXPECT_EQ(demo->inquiry->SYSFLAG().AsInteger(), flag | kIntakeSysFlag);
    // The new one left the key question blank: its alert shows.
    EXPECT_EQ(tab.Row(1).requiredCount, 1);
    // The grid passes the alert on through UserRole, true for the row with a blank key question.
    EXPECT_TRUE(tab.grid().index(1, 0).data(Qt::UserRole).toBool());
    EXPECT_FALSE(tab.grid().index(0, 0).data(Qt::UserRole).toBool());
    EXPECT_FALSE(tab.Properties(0));
    EXPECT_EQ(opened, QList<int>{filled});
    chosen = 0;
    EXPECT_FALSE(tab.New());
    demo->prompter.answer(Answer::Yes);
    // The key is read before the delete, because the row is gone from the tab afterwards.
    const int gone = tab.Row(1).key;
    EXPECT_TRUE(tab.Delete(1));
    EXPECT_EQ(tab.RowCount(), 1);
    // Two rows remain although the post gave no answers, so a blank answer is stored for each
    // question of the form.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(gone)), 2)
        << "the answers of a filled-in form deleted from the tab stay";
}

// Runs each test once per engine; where one is not available, SetUp skips its half.
INSTANTIATE_TEST_SUITE_P(Engines, IntakeForms, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
