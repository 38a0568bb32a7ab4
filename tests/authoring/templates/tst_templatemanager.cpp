// The template manager's commands over a real database: new, copy, delete,
// properties, defaults, the marks and the sorting, in both modes.
#include "templatesfixture.h"

#include <prompter/scriptedprompter.h>
#include <templates/templatemanager.h>

using namespace kv::authoring;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Answers the dialogs from what the test put in.
struct FakeDialogs : ManagerDialogs {
    Answer answer = Answer::Yes;
    QString group, name;
    TemplateStyle style;
    PropertiesDialogData shown;
    // Keeps a copy of what the manager proposed before overwriting the group and name, so a test
    // can check both sides. The fields are overwritten whatever the answer is, so after a No the
    // caller has to go by the answer and not by the data.
    Answer properties(DocumentKind, bool, PropertiesDialogData &data) override
    {
        shown = data;
        data.group = group;
        data.name = name;
        return answer;
    }
    // Replaces the whole style, again before the answer is known to the caller.
    Answer defaults(TemplateStyle &s) override
    {
        s = style;
        return answer;
    }
};

// The prompter and the dialogs live in the fixture, so a test can change their answers between
// commands after the manager was made. The manager itself is local to the test body and goes
// before them.
class TemplateManagerTest : public TemplatesTest {
protected:
    std::unique_ptr<TemplateManager> manager(DocumentKind kind)
    {
        // User 901 is the one whose name the tests see as ALICE. The fixed clock gives 2026-05-06
        // 07:08:09 for every command, independent of the day the test runs.
        return std::make_unique<TemplateManager>(*store, kind, 901, prompter, dialogs,
                                                 [] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); });
    }
    kv::prompt::ScriptedPrompter prompter;
    FakeDialogs dialogs;
};

TEST_P(TemplateManagerTest, NewCopyPropertiesAndDeleteInTemplateMode)
{
    // The style has to be stored before the new document is made, because that document takes its
    // font from it: clMaroon arrives in the HTML as #800000.
    ASSERT_TRUE(store->saveStyle(DocumentKind::Template, {"Verdana", "10pt", "clMaroon"}).ok());
    auto m = manager(DocumentKind::Template);
    m->start();
    // A first start without defaults says so.
    EXPECT_TRUE(prompter.texts().contains("No default template found, please choose one from the list as the default!"));
    EXPECT_TRUE(prompter.texts().contains(
        "No default general template found, please choose one from the list as the default!"));
    prompter.clear();

    dialogs.group = "Sales";
    dialogs.name = "Welcome";
    m->newDocument();
    EXPECT_EQ(dialogs.shown.caption, "Create New Template");
    // A document not yet saved has no authors, so the dialog gets these fixed words; for a stored
    // one, further down, it gets the user's name.
    EXPECT_EQ(dialogs.shown.createdBy, "me");
    EXPECT_EQ(dialogs.shown.modifiedBy, "me too");
    ASSERT_EQ(m->rows().size(), 1);
    // The new row becomes the selection, which the copy command below relies on.
    ASSERT_NE(m->selectedRow(), nullptr);
    EXPECT_EQ(m->selectedRow()->name, "Welcome");
    EXPECT_EQ(m->selectedRow()->createdByUser, "ALICE");
    // Kept for the comparison with the copy's text, after the selection has moved on.
    auto data = store->documentData(DocumentKind::Template, m->selectedRow()->id);
    EXPECT_TRUE(data->value().contains("  font-family:Verdana;\r\n  font-size:10pt;\r\n  color:#800000;\r\n"));

    // Answers are queued before the command, since it asks its question before it returns.
    prompter.answer(Answer::Yes);
    m->copyDocument();
    ASSERT_EQ(m->rows().size(), 2);
    EXPECT_EQ(m->selectedRow()->name, "Copy Of Welcome");
    EXPECT_EQ(m->selectedRow()->group, "Sales");
    EXPECT_EQ(store->documentData(DocumentKind::Template, m->selectedRow()->id)->value(), data->value());

    // No to the copy question copies nothing.
    prompter.answer(Answer::No);
    m->copyDocument();
    EXPECT_EQ(m->rows().size(), 2);

    dialogs.group = "Support";
    dialogs.name = "Renamed";
    // Acts on the selected row, which is still the copy: the refused second copy did not move the
    // selection. That is why the dialog shows the group Sales.
    m->properties();
    EXPECT_EQ(dialogs.shown.caption, "Template Properties");
    EXPECT_EQ(dialogs.shown.group, "Sales");
    EXPECT_EQ(dialogs.shown.createdBy, "ALICE");
    // Searched by content rather than by position, because a new group name can move the row in
    // the sorted list.
    bool found = false;
    for (const auto &r : m->rows())
        found = found || (r.name == "Renamed" && r.group == "Support");
    EXPECT_TRUE(found);

    const int before = int(m->rows().size());
    m->select(0);
    prompter.answer(Answer::Yes);
    m->deleteDocument();
    EXPECT_EQ(m->rows().size(), before - 1);
    // With two rows and the first deleted, the selection stays at 0 and so falls on the row that
    // moved up.
    EXPECT_EQ(m->selected(), 0);

    // A dialog ended without Yes saves nothing.
    dialogs.answer = Answer::No;
    m->newDocument();
    EXPECT_EQ(m->rows().size(), before - 1);
}

TEST_P(TemplateManagerTest, DefaultsMarkRowsAndNeedASelection)
{
    // Both documents go straight into the store before the manager starts, so its first load
    // already finds them.
    auto a = store->insertDocument(DocumentKind::Signature, "G", "A", "x", 901, {}, 901, {});
    auto b = store->insertDocument(DocumentKind::Signature, "G", "B", "y", 901, {}, 901, {});
    ASSERT_TRUE(a.ok() && b.ok());
    auto m = manager(DocumentKind::Signature);
    m->start();
    prompter.clear();
    // Row -1 means no selection. Each of the three commands then only gives its message, and the
    // list below holds them in call order; the general default has a wording of its own.
    m->select(-1);
    m->setInquiryDefault();
    m->setGeneralDefault();
    m->properties();
    EXPECT_EQ(prompter.texts(),
              QStringList({"Please make a choice by highlighting one of the lines below!",
                           "Please select an item from the list to make as default!",
                           "Please make a choice by highlighting one of the lines below!"}));
    m->select(0);
    // The id outlasts a reload or a new order of the rows, so it is what the later checks compare
    // with.
    const qint64 first = m->selectedRow()->id;
    m->setInquiryDefault();
    m->setGeneralDefault();
    EXPECT_EQ(m->defaultMark(*m->selectedRow()), "IG");
    m->select(1);
    m->setGeneralDefault();
    EXPECT_EQ(m->defaultMark(*m->selectedRow()), "G");
    for (const auto &r : m->rows())
        if (r.id == first)
            EXPECT_EQ(m->defaultMark(r), "I");
    EXPECT_EQ(store->readDefault(DocumentKind::Signature, DefaultUse::Inquiry)->value(), first);

    // A new start reads the same marks back.
    auto again = manager(DocumentKind::Signature);
    // This manager shares only the store with the first one, so the value it reports must have
    // come from the database.
    again->start();
    EXPECT_EQ(again->inquiryDefault().value(), first);

    dialogs.style = {"Courier New", "14pt", "clGreen"};
    // An accepted dialog changes both the manager's current style and the stored one, under the
    // signature kind only.
    m->defaults();
    EXPECT_EQ(m->currentStyle().fontFamily, "Courier New");
    EXPECT_EQ(store->style(DocumentKind::Signature)->fontColor, "clGreen");
}

TEST_P(TemplateManagerTest, SortingByTextAndByDayNewestFirst)
{
    // The earlier day has the later clock time, 23:00 against 01:00, so comparing the time of day
    // alone would give the wrong order.
    const QDateTime d1(QDate(2026, 1, 1), QTime(23, 0)), d2(QDate(2026, 2, 1), QTime(1, 0));
    ASSERT_TRUE(store->insertDocument(DocumentKind::Template, "beta", "x", "", 901, d1, 901, d1).ok());
    ASSERT_TRUE(store->insertDocument(DocumentKind::Template, "Alpha", "y", "", 902, d2, 902, d2).ok());
    ASSERT_TRUE(store->insertDocument(DocumentKind::Template, "gamma", "z", "", 901, d1, 901, d1).ok());
    auto m = manager(DocumentKind::Template);
    m->start();
    EXPECT_EQ(m->rows()[0].group, "Alpha");
    EXPECT_EQ(m->rows()[1].group, "beta");
    // The list starts in ascending order by group, so a click on that same column reverses it and
    // gamma comes first.
    m->headerClicked(ManagerColumn::Group);
    EXPECT_EQ(m->rows()[0].group, "gamma");
    // Another column starts ascending again. For dates ascending means newest first, so Alpha of 1
    // February leads the two rows of 1 January.
    m->headerClicked(ManagerColumn::CreatedOn);
    EXPECT_TRUE(m->sortAscending());
    EXPECT_EQ(m->rows()[0].group, "Alpha"); // newest day first
    m->headerClicked(ManagerColumn::Default); // does not sort
    EXPECT_EQ(m->sortColumn(), ManagerColumn::CreatedOn);
}

// TEST_P bodies run only for an instantiated suite; the plain TEST below needs neither this nor a
// database.
KV_DB_INSTANTIATE(TemplateManagerTest);

// The mode argument is read without regard to case but only in the plural: the singular gives an
// empty optional, not a default mode. The trailing space in the caption is part of the expected
// text.
TEST(TemplateManagerMode, ArgumentsAndTexts)
{
    EXPECT_EQ(TemplateManager::modeFromArgument("templates"), DocumentKind::Template);
    EXPECT_EQ(TemplateManager::modeFromArgument("Signatures"), DocumentKind::Signature);
    EXPECT_FALSE(TemplateManager::modeFromArgument("TEMPLATE").has_value());
    EXPECT_EQ(TemplateManager::columnCaptions()[3], "Created By ");
}

} // namespace
} // namespace kvtest
