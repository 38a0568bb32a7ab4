// The pick-list store, the control's and the look-up dialog's rules, and the
// registry of button edits, on SQLite and PostgreSQL.

#include "picklistfixture.h"

#include <picklist/listeditcontroller.h>
#include <picklist/picklistregistry.h>

#include <db/connection.h>

#include <gtest/gtest.h>

using namespace kv::picklist;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// The two suites add nothing to the fixture. They are separate classes because TEST_P takes its
// suite name from the class, and each is instantiated at the end of the file.
class ListEditTest : public PickListTest {};
class PickListRegistryTest : public PickListTest {};

// Creating a missing list, finding an existing one and refusing when creation
// is off.
TEST_P(ListEditTest, GetListFindsCreatesOrFails)
{
    // Title and both flags are set to values that an automatically created list would not have, so
    // a match below proves that this row was read.
    const int existing = addList(QStringLiteral("INQUIRY"), QStringLiteral("STATUS"), QStringLiteral("Status"), true, true);
    ListEditController control(*store, prompter);
    control.setListTable(QStringLiteral("INQUIRY"));
    control.setListField(QStringLiteral("STATUS"));
    auto found = control.getList();
    ASSERT_TRUE(found.ok()) << found.error().toStdString();
    EXPECT_EQ(found->listsId, existing);
    EXPECT_EQ(found->title, QStringLiteral("Status"));
    EXPECT_TRUE(found->allowBlank);
    EXPECT_TRUE(found->validEntry);

    control.setListField(QStringLiteral("PREVENT"));
    // With creation off a miss is a NotFound error. The row count is checked as well, because an
    // error alone would not show that LISTS stayed untouched.
    control.setAutoCreate(false);
    auto missing = control.getList();
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.failedWith(kv::ErrorKind::NotFound));
    EXPECT_EQ(listCount(QStringLiteral("INQUIRY"), QStringLiteral("PREVENT")), 0);

    // The same controller and the same names are used again, so the earlier miss must not be
    // remembered as the answer.
    control.setAutoCreate(true);
    auto created = control.getList();
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    EXPECT_EQ(listCount(QStringLiteral("INQUIRY"), QStringLiteral("PREVENT")), 1);
    // An automatically created list: no caption and both flags false.
    EXPECT_TRUE(created->title.isEmpty());
    EXPECT_FALSE(created->allowBlank);
    EXPECT_FALSE(created->validEntry);
    // The next look-up finds it instead of making another.
    ASSERT_TRUE(control.getList().ok());
    EXPECT_EQ(listCount(QStringLiteral("INQUIRY"), QStringLiteral("PREVENT")), 1);
}

// Names with quotes reach the database as bound values.
TEST_P(ListEditTest, NamesWithQuotesAreBound)
{
    // Both names contain single quotes, which would end a string literal if they were pasted into
    // the statement. Getting this id back shows that they were compared as plain text.
    const int id = addList(QStringLiteral("O'BRIEN"), QStringLiteral("x' OR '1'='1"));
    ListEditController control(*store, prompter);
    control.setListTable(QStringLiteral("O'BRIEN"));
    control.setListField(QStringLiteral("x' OR '1'='1"));
    auto found = control.getList();
    ASSERT_TRUE(found.ok()) << found.error().toStdString();
    EXPECT_EQ(found->listsId, id);
}

// isValid answers by membership even though these lists have VALID_ENTRY off. Case is ignored, so
// "open" matches Open, but the whole text must match, so "Opened" does not. Empty text is decided
// by ALLOW_BLANK. A single space does not count as empty here: it is looked up like other text and
// refused even by the list that allows blanks.
TEST_P(ListEditTest, IsValidTable)
{
    const int withBlank = addList(QStringLiteral("T"), QStringLiteral("BLANK"), {}, true, false);
    const int withoutBlank = addList(QStringLiteral("T"), QStringLiteral("NOBLANK"));
    // This list gets no items, so nothing can match and, with ALLOW_BLANK off, empty text is
    // refused too.
    addList(QStringLiteral("T"), QStringLiteral("EMPTY"));
    for (int id : {withBlank, withoutBlank}) {
        addItem(id, QStringLiteral("Open"));
        addItem(id, QStringLiteral("Closed"));
    }
    struct Case {
        const char *field;
        const char *text;
        bool valid;
    } cases[] = {
        {"BLANK", "", true},        {"BLANK", " ", false},   {"BLANK", "open", true},  {"BLANK", "Opened", false},
        {"NOBLANK", "", false},     {"NOBLANK", "CLOSED", true}, {"EMPTY", "", false},  {"EMPTY", "anything", false},
    };
    for (const Case &c : cases) {
        // A new controller for each case keeps the result independent of what an earlier case
        // loaded.
        ListEditController control(*store, prompter);
        control.setListTable(QStringLiteral("T"));
        control.setListField(QString::fromLatin1(c.field));
        auto valid = control.isValid(QString::fromLatin1(c.text));
        ASSERT_TRUE(valid.ok()) << valid.error().toStdString();
        EXPECT_EQ(*valid, c.valid) << c.field << " '" << c.text << "'";
    }
}

// The OK rule of a window: blank refused by the list's flag, a value not in a
// validating list refused, each with its message and the field's caption.
TEST_P(ListEditTest, CheckFieldMessages)
{
    // ALLOW_BLANK is off and VALID_ENTRY is on, so that one list can trigger both refusals.
    const int id = addList(QStringLiteral("INQUIRY"), QStringLiteral("STATUS"), QStringLiteral("Status"), false, true);
    addItem(id, QStringLiteral("Open"));
    ListEditController control(*store, prompter);
    control.setListTable(QStringLiteral("INQUIRY"));
    control.setListField(QStringLiteral("STATUS"));
    EXPECT_FALSE(control.checkField(QString(), QStringLiteral("Status")));
    EXPECT_FALSE(control.checkField(QStringLiteral("Pending"), QStringLiteral("Status")));
    // A match that differs in case passes without a message, which is why exactly two texts are
    // expected below.
    EXPECT_TRUE(control.checkField(QStringLiteral("OPEN"), QStringLiteral("Status")));
    EXPECT_EQ(prompter.texts(),
              QStringList({QStringLiteral("Your current Kelvaro settings prevent the \"Status\" field from containing a blank entry"),
                           QStringLiteral("Your current Kelvaro settings prevent the \"Status\" field from accepting entries that are not in the list")}));
}

// Typing o, p, e, n, e one key at a time into a list of Open and Opened.
TEST_P(ListEditTest, CompletionOneKeyAtATime)
{
    // Opened is inserted before Open, so completing "o" to Open shows that the order of insertion
    // does not decide which item wins.
    const int id = addList(QStringLiteral("INQUIRY"), QStringLiteral("STATUS"));
    addItem(id, QStringLiteral("Opened"));
    addItem(id, QStringLiteral("Open"));
    ListEditController control(*store, prompter);
    control.setListTable(QStringLiteral("INQUIRY"));
    control.setListField(QStringLiteral("STATUS"));
    // text and caret describe the edit after the key has gone in; the selection covers the part
    // that was not typed. For "op" with the caret at 2 the result is Open, selected from 2 over 4
    // - 2 = 2 characters, so the next key replaces "en". "Open" matches in full and selects
    // nothing, and "Opene" moves on to Opened with 6 - 5 = 1 character selected.
    struct Step {
        const char *text;
        int caret;
        const char *shown;
        int selStart;
        int selLength;
    } steps[] = {
        {"o", 1, "Open", 1, 3}, {"op", 2, "Open", 2, 2}, {"ope", 3, "Open", 3, 1},
        {"Open", 4, "Open", 4, 0}, {"Opene", 5, "Opened", 5, 1},
    };
    for (const Step &s : steps) {
        const auto c = control.complete(QString::fromLatin1(s.text), s.caret);
        ASSERT_TRUE(c.has_value()) << s.text;
        EXPECT_EQ(c->text, QString::fromLatin1(s.shown)) << s.text;
        EXPECT_EQ(c->selectionStart, s.selStart) << s.text;
        EXPECT_EQ(c->selectionLength, s.selLength) << s.text;
    }
    // The caret at 0, and text that no item begins with, do not complete.
    EXPECT_FALSE(control.complete(QStringLiteral("Op"), 0).has_value());
    EXPECT_FALSE(control.complete(QStringLiteral("Ox"), 2).has_value());
    EXPECT_FALSE(control.complete(QStringLiteral("Z"), 1).has_value());
}

// The list exists but has no items, so there is no candidate and complete returns an empty
// optional instead of an error.
TEST_P(ListEditTest, CompletionOnAnEmptyListDoesNothing)
{
    addList(QStringLiteral("INQUIRY"), QStringLiteral("LINE"));
    ListEditController control(*store, prompter);
    control.setListTable(QStringLiteral("INQUIRY"));
    control.setListField(QStringLiteral("LINE"));
    EXPECT_FALSE(control.complete(QStringLiteral("a"), 1).has_value());
}

// The button cuts the chosen value to the edit's limit; the right button's
// look-up does not (it takes the selected value as it stands).
TEST_P(ListEditTest, LookupValueIsCutToTheEditLimit)
{
    const int id = addList(QStringLiteral("INQUIRY"), QStringLiteral("DESCR"));
    addItem(id, QStringLiteral("A rather long description"));
    ListEditController control(*store, prompter);
    control.setListTable(QStringLiteral("INQUIRY"));
    control.setListField(QStringLiteral("DESCR"));
    ASSERT_TRUE(control.reload().ok());
    // reload focuses no item, so there is no value to hand over yet. The empty result here does
    // not come from the limit of 0.
    EXPECT_EQ(control.lookupValue(0), QString());
    control.dialog().setFocused(0);
    // A limit of 8 keeps the first eight characters, "A rather". A limit of 0 means no limit, and
    // the dialog's own selected value stays whole in either case.
    EXPECT_EQ(control.lookupValue(8), QStringLiteral("A rather"));
    EXPECT_EQ(control.lookupValue(0), QStringLiteral("A rather long description"));
    EXPECT_EQ(control.dialog().selectedValue(), QStringLiteral("A rather long description"));
}

// Takes one dialog through an add, an edit, a conflicting edit and a delete while a second
// connection changes the same list. Each change must touch just its own row: writing the whole
// list back from the dialog's memory would lose the other side's item or bring a deleted one back.
TEST_P(ListEditTest, DialogChangesAreRowLevel)
{
    const int id = addList(QStringLiteral("TASKS"), QStringLiteral("STATUS"), QStringLiteral("Task status"));
    addItem(id, QStringLiteral("b-Second"));
    addItem(id, QStringLiteral("A-First"));
    ListEditDlgController dialog(*store, prompter);
    // All four permissions are granted, so that the refusals below come from the data and the
    // answers, not from missing rights.
    dialog.setPermissions(PermAdd | PermEdit | PermDelete | PermOptions);
    auto list = store->load(id);
    ASSERT_TRUE(list.ok());
    ASSERT_TRUE(dialog.setList(*list).ok());
    EXPECT_EQ(dialog.caption(), QStringLiteral("Task status"));
    ASSERT_EQ(dialog.items().size(), 2);
    // Case-insensitive value order.
    EXPECT_EQ(dialog.items()[0].value, QStringLiteral("A-First"));

    // Add: an empty description is stored as NULL.
    ASSERT_TRUE(dialog.addItem(QStringLiteral("c-Third"), QString()).ok());
    // The new item becomes the focused one, so a caller can pick it straight away.
    EXPECT_EQ(dialog.selectedValue(), QStringLiteral("c-Third"));
    // The two items placed by the fixture have no description either, so 2 + 1 = 3 nulls are
    // expected.
    auto nulls = db->scalar(QStringLiteral("select count(*) from LISTITEM where LISTS_ID = :id and ITEMDESC is null"),
                            {{QStringLiteral(":id"), id}});
    EXPECT_EQ(nulls.valueOr(QVariant()).toInt(), 3);

    // Another workstation adds an item while this dialog is open; editing
    // here keeps it.
    auto other = testDb->connect();
    // A second connection with a store of its own shares nothing with the dialog except the
    // database.
    ASSERT_TRUE(other.ok());
    PickListStore otherStore(*other);
    ASSERT_TRUE(otherStore.addItem(id, QStringLiteral("d-Theirs"), QStringLiteral("added elsewhere")).ok());
    // Row 0 is A-First, the first item in value order.
    dialog.setFocused(0);
    ASSERT_TRUE(dialog.editItem(QStringLiteral("A-Renamed"), QStringLiteral("described")).ok());
    // Two items from the start, one added here and one from the other connection make 4. The
    // dialog was not told about the last one, so a successful edit must also read the list again.
    EXPECT_EQ(dialog.items().size(), 4);
    EXPECT_EQ(storedValues(id).size(), 4);
    EXPECT_TRUE(storedValues(id).contains(QStringLiteral("d-Theirs")));
    EXPECT_TRUE(storedValues(id).contains(QStringLiteral("A-Renamed")));

    // An edit of an item the other workstation deleted meanwhile is
    // reported, not recreated.
    const int focusedId = dialog.focusedItem()->id;
    ASSERT_TRUE(otherStore.deleteItem(focusedId).ok());
    auto stale = dialog.editItem(QStringLiteral("Back again"), QString());
    ASSERT_FALSE(stale.ok());
    EXPECT_TRUE(stale.failedWith(kv::ErrorKind::Conflict));
    EXPECT_FALSE(storedValues(id).contains(QStringLiteral("Back again")));

    // Delete asks; No keeps the item.
    ASSERT_TRUE(dialog.setList(*list).ok());
    dialog.setFocused(0);
    // The answers are queued and used up in order: No for the first deleteItem, Yes for the
    // second.
    prompter.answer(Answer::No).answer(Answer::Yes);
    auto kept = dialog.deleteItem();
    // A declined delete is a success that holds false, so a caller has to look at the value and
    // not just at ok() to know whether the row is gone.
    ASSERT_TRUE(kept.ok());
    EXPECT_FALSE(*kept);
    EXPECT_EQ(storedValues(id).size(), 3);
    // The focus is not set again after the No, so declining must leave the same item focused for
    // this second attempt.
    auto deleted = dialog.deleteItem();
    ASSERT_TRUE(deleted.ok());
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(storedValues(id).size(), 2);
    EXPECT_EQ(prompter.texts().last(), ListEditDlgController::deleteQuestion());
}

// The same empty QString is stored in two ways: FIELD_VAL becomes an empty string and ITEMDESC
// becomes NULL.
TEST_P(ListEditTest, EditStoresAnEmptyValueAsEmptyText)
{
    const int id = addList(QStringLiteral("RMA"), QStringLiteral("Status"));
    addItem(id, QStringLiteral("x"), QStringLiteral("y"));
    ListEditDlgController dialog(*store, prompter);
    dialog.setPermissions(PermEdit);
    ASSERT_TRUE(dialog.setList(*store->load(id)).ok());
    dialog.setFocused(0);
    ASSERT_TRUE(dialog.editItem(QString(), QString()).ok());
    auto rs = db->query(QStringLiteral("select FIELD_VAL, ITEMDESC from LISTITEM where LISTS_ID = :id"), {{QStringLiteral(":id"), id}});
    ASSERT_TRUE(rs.ok());
    // A NULL would also read as an empty string through toString(), so isNull has to be asked to
    // tell the two apart.
    EXPECT_FALSE((*rs)->isNull(0));
    EXPECT_EQ((*rs)->value(0).toString(), QString());
    EXPECT_TRUE((*rs)->isNull(1));
}

// Setting a default must also clear the previous one, although just the focused item is toggled.
// Alpha starts as the default; marking Beta has to leave Beta alone in the list.
TEST_P(ListEditTest, DefaultToggle)
{
    const int id = addList(QStringLiteral("bugs"), QStringLiteral("status"));
    addItem(id, QStringLiteral("Alpha"), {}, true);
    addItem(id, QStringLiteral("Beta"));
    ListEditDlgController dialog(*store, prompter);
    // PermOptions is enough for toggling the default; the right to edit items is not given here.
    dialog.setPermissions(PermOptions);
    ASSERT_TRUE(dialog.setList(*store->load(id)).ok());
    // Reads the dialog's items afresh at each call, so the same lambda shows the state after each
    // toggle.
    auto defaults = [&] {
        QStringList marked;
        for (const PickListItem &item : dialog.items())
            if (item.isDefault)
                marked << item.value;
        return marked;
    };
    // The items are in value order, Alpha at 0 and Beta at 1, so this focuses the item that is not
    // the default.
    dialog.setFocused(1);
    ASSERT_TRUE(dialog.toggleDefault().ok());
    EXPECT_EQ(defaults(), QStringList{QStringLiteral("Beta")});
    // Toggling the default item leaves no default.
    ASSERT_TRUE(dialog.toggleDefault().ok());
    EXPECT_TRUE(defaults().isEmpty());
}

// The options live in two places, the list held by the open dialog and the LISTS row. The caption
// checks the first, and the list loaded again through the store checks the second.
TEST_P(ListEditTest, OptionsAreSaved)
{
    const int id = addList(QStringLiteral("TIMELOG"), QStringLiteral("ACTION"));
    ListEditDlgController dialog(*store, prompter);
    dialog.setPermissions(PermOptions);
    ASSERT_TRUE(dialog.setList(*store->load(id)).ok());
    ASSERT_TRUE(dialog.saveOptions(QStringLiteral("Actions"), true, true).ok());
    EXPECT_EQ(dialog.caption(), QStringLiteral("Actions"));
    auto stored = store->load(id);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->title, QStringLiteral("Actions"));
    EXPECT_TRUE(stored->allowBlank);
    EXPECT_TRUE(stored->validEntry);
}

TEST_P(ListEditTest, PermissionsEnableTheToolbar)
{
    const int id = addList(QStringLiteral("TASKS"), QStringLiteral("CATEGORY"));
    addItem(id, QStringLiteral("Hardware"));
    ListEditDlgController dialog(*store, prompter);
    ASSERT_TRUE(dialog.setList(*store->load(id)).ok());
    // With an item focused, a disabled action can be put down to the permissions and not to an
    // empty selection.
    dialog.setFocused(0);
    // A window that never sets permissions offers only picking.
    EXPECT_FALSE(dialog.canInsert() || dialog.canEdit() || dialog.canDelete() || dialog.canChangeOptions()
                 || dialog.defaultVisible());
    // The edit right covers the items as well as the options and the default mark, so it maps to
    // two flags. Deleting depends on the supervisor right: a user with the edit right alone can
    // rename an item but not remove it.
    struct Case {
        PickListRights rights;
        int flags;
    } cases[] = {
        {{false, false, false}, 0},
        {{true, false, false}, PermAdd},
        {{false, true, false}, PermEdit | PermOptions},
        {{false, false, true}, PermDelete},
        {{true, true, true}, PermAdd | PermEdit | PermDelete | PermOptions},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(permissionFlags(c.rights), c.flags);
        // The same dialog takes each set of flags in turn, so a new set must replace the old one.
        // After the add row, for example, the edit row expects canInsert to be false again.
        dialog.setPermissions(permissionFlags(c.rights));
        EXPECT_EQ(dialog.canInsert(), c.rights.add);
        EXPECT_EQ(dialog.canEdit(), c.rights.edit);
        EXPECT_EQ(dialog.canChangeOptions(), c.rights.edit);
        EXPECT_EQ(dialog.canToggleDefault(), c.rights.edit);
        EXPECT_EQ(dialog.canDelete(), c.rights.supervisor);
    }
}

TEST_P(ListEditTest, IncrementalSearch)
{
    const int id = addList(QStringLiteral("T"), QStringLiteral("F"));
    for (const char *v : {"Apple", "apricot", "Banana"})
        addItem(id, QString::fromLatin1(v));
    ListEditDlgController dialog(*store, prompter);
    ASSERT_TRUE(dialog.setList(*store->load(id)).ok());
    // The items stand as Apple, apricot, Banana at 0, 1 and 2. "APR" passes over Apple, whose
    // third letter is p, and stops at apricot. Case is ignored on both sides, and -1 means that
    // nothing matches.
    EXPECT_EQ(dialog.searchIndex(QStringLiteral("APR")), 1);
    EXPECT_EQ(dialog.searchIndex(QStringLiteral("b")), 2);
    EXPECT_EQ(dialog.searchIndex(QStringLiteral("Applesauce")), 0); // over the shorter length
    EXPECT_EQ(dialog.searchIndex(QStringLiteral("c")), -1);
}

// Needs no database, so it is a plain TEST with its own prompter. The valid caption must add no
// message, which the comparison with a single text confirms.
TEST(ListCaption, EmptyCaptionIsRefused)
{
    kv::prompt::ScriptedPrompter prompter;
    EXPECT_FALSE(checkListCaption(QString(), prompter));
    EXPECT_TRUE(checkListCaption(QStringLiteral("Lines"), prompter));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("A list must have a caption")});
}

// Two edits on one pair share one kit, also when the names differ in case;
// the last detach drops the items and the next attach reads the list again.
TEST_P(PickListRegistryTest, KitsAreSharedAndReread)
{
    const int id = addList(QStringLiteral("CONTACTS"), QStringLiteral("City"), QStringLiteral("Cities"));
    addItem(id, QStringLiteral("Berlin"));
    PickListRegistry registry(db);
    auto first = registry.attach(QStringLiteral("CONTACTS"), QStringLiteral("City"));
    auto second = registry.attach(QStringLiteral("contacts"), QStringLiteral("city"));
    ASSERT_TRUE(first.ok() && second.ok());
    // attach returns the number of a kit. Equal numbers show that the second spelling found the
    // first kit instead of loading the list again under other names.
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(registry.kitCount(), 1);
    EXPECT_EQ(registry.kit(*first)->useCount, 2);

    // The use count drops from 2 to 1, so the kit has to stay open with its items for the edit
    // that is still attached.
    registry.detach(*first);
    EXPECT_TRUE(registry.kit(*first)->open);
    EXPECT_EQ(registry.kit(*first)->items.size(), 1);
    // The title, the flag and the new item are written directly to the database, past the
    // registry. The new values can therefore show up below just if attach reads the list again.
    exec(QStringLiteral("update LISTS set TITLE = :t, VALID_ENTRY = 1 where LISTS_ID = :id"),
         {{QStringLiteral(":t"), QStringLiteral("Towns")}, {QStringLiteral(":id"), id}});
    addItem(id, QStringLiteral("Paris"));
    registry.detach(*second);
    // The kit is closed but keeps its place in the registry, so its number can still be looked up
    // and is handed out again by the next attach.
    EXPECT_FALSE(registry.kit(*first)->open);

    auto again = registry.attach(QStringLiteral("Contacts"), QStringLiteral("CITY"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(registry.title(*again), QStringLiteral("Towns"));
    EXPECT_TRUE(registry.kit(*again)->validEntry);
    // Berlin from the start and Paris, added while the kit was in use, make 2.
    EXPECT_EQ(registry.kit(*again)->items.size(), 2);
}

// valueValid differs from the controller's isValid in two ways. Text of spaces counts as blank, so
// "  " passes in B, which allows blanks. Membership matters just where VALID_ENTRY is set, so A
// takes "anything" although it has no items, while B takes "RED" for Red and refuses "Blue".
TEST_P(PickListRegistryTest, ValueValidTable)
{
    const int neither = addList(QStringLiteral("CONTACTS"), QStringLiteral("A"), QStringLiteral("a"), false, false);
    const int blank = addList(QStringLiteral("CONTACTS"), QStringLiteral("B"), QStringLiteral("b"), true, true);
    addItem(blank, QStringLiteral("Red"));
    Q_UNUSED(neither);
    PickListRegistry registry(db);
    const int a = *registry.attach(QStringLiteral("CONTACTS"), QStringLiteral("A"));
    const int b = *registry.attach(QStringLiteral("CONTACTS"), QStringLiteral("B"));
    // Attaching to a pair without a list succeeds and gives a usable kit. It behaves as if both
    // flags were false: "x" is accepted and a blank is refused.
    const int none = *registry.attach(QStringLiteral("CONTACTS"), QStringLiteral("NoSuchList"));
    struct Case {
        int kit;
        const char *value;
        bool valid;
    } cases[] = {
        {a, "   ", false}, {a, "", false}, {a, "anything", true},
        {b, "  ", true},   {b, "RED", true}, {b, "Blue", false},
        {none, "x", true}, {none, " ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(registry.valueValid(c.kit, QString::fromLatin1(c.value)), c.valid) << c.kit << " '" << c.value << "'";
    // A pair without a list: nothing created, empty title, no items.
    EXPECT_EQ(listCount(QStringLiteral("CONTACTS"), QStringLiteral("NoSuchList")), 0);
    EXPECT_TRUE(registry.title(none).isEmpty());
    EXPECT_FALSE(registry.completeKeyPress(none, QString(), 0, 0, QLatin1Char('x')).has_value());
}

// completeKeyPress gets the edit as it stands before the key goes in, so it has to work out the
// resulting prefix itself. With "ne", the caret at 2 and the key 'w' the prefix is "new", which
// completes to new York with the selection starting at 3.
TEST_P(PickListRegistryTest, KeyPressCompletion)
{
    const int id = addList(QStringLiteral("CONTACTS"), QStringLiteral("State"));
    for (const char *v : {"Nevada", "new York", "Ohio"})
        addItem(id, QString::fromLatin1(v));
    PickListRegistry registry(db);
    const int kit = *registry.attach(QStringLiteral("CONTACTS"), QStringLiteral("State"));
    struct Case {
        const char *text;
        int caret;
        int selection;
        char key;
        const char *shown; // nullptr: typed normally
        int selStart;
    } cases[] = {
        {"Ohio", 0, 4, 'N', "Nevada", 1},   // whole text selected: the key alone
        {"", 0, 0, 'n', "Nevada", 1},       // empty edit
        {"ne", 2, 0, 'w', "new York", 3},   // text up to the caret and the key
        {"o", 0, 0, 'h', "Ohio", 2},        // caret at 0, nothing selected: the text and the key
        {"Oh", 0, 1, 'x', nullptr, 0},      // partial selection: "Ohx" begins no item
        {"x", 1, 0, 'y', nullptr, 0},
        {"", 0, 0, ' ', nullptr, 0},        // blank after trimming
    };
    for (const Case &c : cases) {
        const auto done = registry.completeKeyPress(kit, QString::fromLatin1(c.text), c.caret, c.selection, QLatin1Char(c.key));
        if (!c.shown) {
            EXPECT_FALSE(done.has_value()) << c.text << c.key;
            continue;
        }
        ASSERT_TRUE(done.has_value()) << c.text << c.key;
        EXPECT_EQ(done->text, QString::fromLatin1(c.shown));
        EXPECT_EQ(done->selectionStart, c.selStart);
        // The selection runs from the end of the prefix to the end of the text, so that the next
        // key replaces it. For Nevada after 'N' that is 1 + 5 = 6.
        EXPECT_EQ(done->selectionStart + done->selectionLength, done->text.size());
    }
    // 0x08 is the backspace character. Completing on it would put back what the user is deleting.
    EXPECT_FALSE(registry.completeKeyPress(kit, QStringLiteral("N"), 1, 0, QChar(0x08)).has_value());
    // Where the list editor starts.
    EXPECT_EQ(registry.locate(kit, QString()), 0);
    // The items stand as Nevada, new York, Ohio, so new York is at 1. Beginning with the text is
    // enough for a match.
    EXPECT_EQ(registry.locate(kit, QStringLiteral("new")), 1);
    EXPECT_EQ(registry.locate(kit, QStringLiteral("New")), -1); // case-sensitive
}

TEST_P(PickListRegistryTest, OptionsAndItemsThroughTheRegistry)
{
    const int id = addList(QStringLiteral("CONTACTS"), QStringLiteral("Country"), QStringLiteral("Countries"));
    PickListRegistry registry(db);
    const int kit = *registry.attach(QStringLiteral("CONTACTS"), QStringLiteral("Country"));
    ASSERT_TRUE(registry.addItem(kit, QStringLiteral("Norway"), QStringLiteral("NO")).ok());
    ASSERT_TRUE(registry.addItem(kit, QStringLiteral("Chile"), QString()).ok());
    // The kit keeps its items in value order after each add, so Chile comes first although it was
    // added second.
    EXPECT_EQ(registry.kit(kit)->items.first().value, QStringLiteral("Chile"));
    ASSERT_TRUE(registry.editItem(kit, registry.kit(kit)->items.first().id, QStringLiteral("Chad"), QStringLiteral("TD")).ok());
    // storedValues goes by id. Chad stays behind Norway because the edit changed Chile's row in
    // place instead of deleting it and inserting a new one.
    EXPECT_EQ(storedValues(id), QStringList({QStringLiteral("Norway"), QStringLiteral("Chad")}));
    // In the kit the order is now Chad, Norway, so last() is Norway, the opposite end from the
    // stored order.
    ASSERT_TRUE(registry.deleteItem(kit, registry.kit(kit)->items.last().id).ok());
    EXPECT_EQ(storedValues(id), QStringList({QStringLiteral("Chad")}));
    ASSERT_TRUE(registry.saveOptions(kit, QStringLiteral("Nations"), false, true).ok());
    // The new title must be visible without a new attach, because the message for a refused value
    // is built from it.
    EXPECT_EQ(registry.title(kit), QStringLiteral("Nations"));
    EXPECT_EQ(notInListMessage(registry.title(kit)),
              QStringLiteral("Your current Kelvaro settings prevent the \"Nations\" field from accepting entries that are not in the list"));
}

// A store shared by a workstation's windows keeps what it read for its
// refresh age: a second window's look-up reads nothing; a change made through
// the store, or the age passing, reads again.
TEST_P(ListEditTest, SharedStoreKeepsItsReadsUntilAChangeOrTheAge)
{
    QDateTime now(QDate(2026, 12, 17), QTime(10, 0));
    // The clock is captured by reference, so moving now ahead lets the store's reads age without
    // the test having to wait.
    store->setReadCache(60, [&now] { return now; });
    const int list = addList(QStringLiteral("INQUIRY"), QStringLiteral("STATUS"), QStringLiteral("Status"), false, true);
    addItem(list, QStringLiteral("Open"));
    // Builds a new controller on each call. What a later window knows without reading must
    // therefore come from the shared store and not from the controller.
    auto window = [this] {
        auto edit = std::make_unique<ListEditController>(*store, prompter);
        edit->setListTable(QStringLiteral("INQUIRY"));
        edit->setListField(QStringLiteral("STATUS"));
        edit->setAutoCreate(false);
        return edit;
    };
    EXPECT_TRUE(window()->checkField(QStringLiteral("Open"), QStringLiteral("Status")));
    // The first look-up has filled the store. The count is taken here so that a single further
    // statement by the second window would show.
    const quint64 read = db->statementsSent();
    EXPECT_TRUE(window()->checkField(QStringLiteral("open"), QStringLiteral("Status")));
    EXPECT_EQ(db->statementsSent(), read) << "a second window read the list again";

    // Another program adds an item: seen once the age has passed.
    addItem(list, QStringLiteral("Closed"));
    // The fixture inserts through the connection and not through the store, so the store cannot
    // know of the change and still answers from its earlier read.
    EXPECT_FALSE(window()->checkField(QStringLiteral("Closed"), QStringLiteral("Status")));
    // 61 seconds is just past the age of 60 that was set above.
    now = now.addSecs(61);
    EXPECT_TRUE(window()->checkField(QStringLiteral("Closed"), QStringLiteral("Status")));

    // This workstation adds one: seen at once.
    ASSERT_TRUE(store->addItem(list, QStringLiteral("Waiting"), QString()).ok());
    EXPECT_TRUE(window()->checkField(QStringLiteral("Waiting"), QStringLiteral("Status")));
}

// A TEST_P suite has no runs until it is instantiated. ListCaption is a plain TEST and needs no
// line here.
KV_DB_INSTANTIATE(ListEditTest);
KV_DB_INSTANTIATE(PickListRegistryTest);

} // namespace
} // namespace kvtest
