// The launch-item manager's rules over LAUNCH and its launches through a
// recording launcher, on SQLite and PostgreSQL.

#include "launchfixture.h"

#include <launch/launchmanagercontroller.h>
#include <launch/linklist.h>

#include <db/connection.h>

#include <gtest/gtest.h>

using namespace kv::launchpad;
using kv::launch::LaunchRecord;
using kv::prompt::Answer;

namespace kvtest {
namespace {

class LaunchManagerTest : public LaunchTest {
protected:
    // Each call builds a new controller over the same database and opens it, so rows put in with
    // addRow must be there before the call. The user and the clock are fixed, which lets the tests
    // compare the stamp on new items exactly.
    std::unique_ptr<LaunchManagerController> manager()
    {
        LaunchManagerController::Options options;
        options.operId = QStringLiteral("TBAKER");
        options.clock = [] { return QDateTime(QDate(2026, 12, 17), QTime(9, 30)); };
        auto m = std::make_unique<LaunchManagerController>(db, prompter, launcher, options);
        EXPECT_TRUE(m->open().ok());
        return m;
    }
    // Writes straight to the table, bypassing the controller's rules, with a creator other than
    // the controller's TBAKER. Returns 0 after a failed insert, along with a failed expectation.
    int addRow(const QString &descr, const QString &file, const QString &parm = {}, QVariant tempId = {})
    {
        auto id = db->insert(QStringLiteral("LAUNCH"), QStringLiteral("LAUNCH_ID"),
                             {{QStringLiteral("LAUNCHDESC"), descr},
                              {QStringLiteral("LAUNCHFILE"), file},
                              {QStringLiteral("LAUNCHPARM"), parm},
                              {QStringLiteral("LAUNCHUSER"), QStringLiteral("ADMIN")},
                              {QStringLiteral("TEMPID"), tempId}});
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return int(id.valueOr(0));
    }
    // Reads the column from the database, so the tests check what was stored and not what the
    // controller holds in memory.
    QVariant tempIdOf(int id)
    {
        auto v = db->query(QStringLiteral("select TEMPID from LAUNCH where LAUNCH_ID = :id"), {{QStringLiteral(":id"), id}});
        return (*v)->value(0);
    }
};

TEST_P(LaunchManagerTest, SelectionEnablesTheActions)
{
    // With an empty table there is nothing to select, so opening is disabled.
    EXPECT_FALSE(manager()->canOpen());
    addRow(QStringLiteral("One"), QStringLiteral("http://one"));
    addRow(QStringLiteral("Two"), QStringLiteral("http://two"));
    auto m = manager();
    // A table with rows opens with the first selected.
    EXPECT_TRUE(m->canOpen() && m->canDelete() && m->canLaunch());
    // The selection holds row indexes, not ids. Opening and launching need exactly one row;
    // deleting accepts several but not none.
    m->setSelection({0, 1});
    EXPECT_FALSE(m->canOpen());
    EXPECT_FALSE(m->canLaunch());
    EXPECT_TRUE(m->canDelete());
    m->setSelection({});
    EXPECT_FALSE(m->canDelete());
}

TEST_P(LaunchManagerTest, NewItemsAndEdits)
{
    auto m = manager();
    // The row is only a filled-in draft. It reaches the table with post, and rows() then has its
    // one entry.
    LaunchRow row = m->newRow();
    EXPECT_EQ(row.createdBy, QStringLiteral("TBAKER"));
    EXPECT_EQ(row.created, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    row.description = QStringLiteral("Manual");
    row.file = QStringLiteral("http://manual");
    // The second argument tells whether the inquiry check box was shown. With false the column is
    // not written, so a new row keeps a null there and not 0.
    ASSERT_TRUE(m->post(row, false).ok());
    ASSERT_EQ(m->rows().size(), 1);
    EXPECT_EQ(m->rows()[0].createdBy, QStringLiteral("TBAKER"));
    EXPECT_EQ(m->rows()[0].created, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    EXPECT_TRUE(tempIdOf(m->rows()[0].id).isNull());

    // The inquiry flag is written only where the check box is shown.
    LaunchRow edited = m->rows()[0];
    // Posting with the box shown stores the set flag as 1.
    edited.inquiryItem = true;
    ASSERT_TRUE(m->post(edited, true).ok());
    EXPECT_EQ(tempIdOf(edited.id).toInt(), 1);
    // The flag is cleared in the row but posted with the box not shown, so the stored 1 must
    // survive while the new description is saved. Otherwise a user who cannot see the box would
    // wipe the flag with any edit.
    edited.inquiryItem = false;
    edited.description = QStringLiteral("Manual 2");
    ASSERT_TRUE(m->post(edited, false).ok());
    EXPECT_EQ(tempIdOf(edited.id).toInt(), 1);
    EXPECT_EQ(m->rows()[0].description, QStringLiteral("Manual 2"));

    // A dropped name is trimmed and cut to 260 characters.
    EXPECT_EQ(m->droppedRow(QStringLiteral("  /tmp/a b.txt  ")).file, QStringLiteral("/tmp/a b.txt"));
    EXPECT_EQ(m->droppedRow(QString(300, QLatin1Char('x'))).file.size(), 260);
}

TEST_P(LaunchManagerTest, DeleteAsksFirst)
{
    addRow(QStringLiteral("One"), QStringLiteral("http://one"));
    addRow(QStringLiteral("Two"), QStringLiteral("http://two"));
    addRow(QStringLiteral("Three"), QStringLiteral("http://three"));
    auto m = manager();
    m->setSelection({0, 2});
    // The answers are used up in this order: the first deletion is refused, the second confirmed.
    prompter.answer(Answer::No).answer(Answer::Yes);
    // The result carries a bool: false means the user declined, which is not an error. The
    // selection is kept, so the second call acts on the same rows.
    EXPECT_FALSE(*m->deleteSelected());
    EXPECT_EQ(m->rows().size(), 3);
    EXPECT_TRUE(*m->deleteSelected());
    ASSERT_EQ(m->rows().size(), 1);
    // Indexes 0 and 2 were One and Three. Both must be taken from the list as it stood at the
    // start, since removing the first shifts the others.
    EXPECT_EQ(m->rows()[0].description, QStringLiteral("Two"));
    EXPECT_EQ(prompter.texts().first(), QStringLiteral("Delete selected launch item(s)"));
}

TEST_P(LaunchManagerTest, LaunchesThroughTheLauncher)
{
    // Only the script gets execute permission. It is expected to run as a program, while the text
    // file is opened as a document.
    const QString tool = makeFile(QStringLiteral("tool.sh"), true);
    const QString doc = makeFile(QStringLiteral("notes.txt"));
    addRow(QStringLiteral("Web"), QStringLiteral("www.example.org"), QStringLiteral("ignored"));
    addRow(QStringLiteral("Tool"), tool, QStringLiteral("--mode \"two words\" ; rm -rf /"));
    addRow(QStringLiteral("Doc"), doc);
    auto m = manager();
    // Rows are launched one at a time because launching needs a single selection. The records then
    // stand in the order the rows were added.
    for (int i = 0; i < 3; ++i) {
        m->setSelection({i});
        EXPECT_TRUE(m->launchSelected());
    }
    const auto &records = launcher.records();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].kind, LaunchRecord::Kind::Url);
    EXPECT_EQ(records[0].target, QStringLiteral("http://www.example.org"));
    EXPECT_EQ(records[1].kind, LaunchRecord::Kind::Program);
    EXPECT_EQ(records[1].target, tool);
    // The parameters are an argument list; nothing in them reaches a shell.
    EXPECT_EQ(records[1].arguments, QStringList({QStringLiteral("--mode"), QStringLiteral("two words"), QStringLiteral(";"),
                                                 QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("/")}));
    EXPECT_EQ(records[2].kind, LaunchRecord::Kind::Document);
    EXPECT_EQ(records[2].target, doc);

    // Applies to the next launch only. The selection is still the document from the last pass of
    // the loop.
    launcher.failNext(QStringLiteral("No application is registered for this file"));
    EXPECT_FALSE(m->launchSelected());
    // The whole list is compared, so this also shows that the three successful launches displayed
    // no message.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Unable to execute the launchpad item\nNo application is registered for this file")});
}

TEST_P(LaunchManagerTest, PropertiesChecks)
{
    const QString file = makeFile(QStringLiteral("exists.txt"));
    LaunchItemPropsController props(prompter, false);
    using F = LaunchItemPropsController::Field;
    // The result names the field to correct, or None when the input is fine. A missing path fails,
    // but an address passes without a file: "http" matches in any case, and "www" may stand
    // anywhere in the text.
    struct Case {
        QString description;
        QString file;
        F field;
    } cases[] = {
        {QString(), file, F::Description},
        {QStringLiteral("d"), QString(), F::File},
        {QStringLiteral("d"), testDb->folder() + QStringLiteral("/missing"), F::File},
        {QStringLiteral("d"), file, F::None},
        {QStringLiteral("d"), QStringLiteral("HtTp://x"), F::None},
        {QStringLiteral("d"), QStringLiteral("/nowhere/myftpnotes.txt"), F::None}, // "ftp" anywhere passes
        {QStringLiteral("d"), QStringLiteral("intranet/WWW/start"), F::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(props.validate(c.description, c.file), c.field) << c.file.toStdString();
    // Exactly three messages for seven cases: each refused input shows its own, and the accepted
    // ones show nothing.
    EXPECT_EQ(prompter.texts(),
              QStringList({QStringLiteral("You must fill in a description before saving the changes."),
                           QStringLiteral("You must specify a file name before saving the changes."),
                           QStringLiteral("The filename specified does not exist.\nPlease correct this before saving the changes.")}));
}

TEST_P(LaunchManagerTest, InquiryFlagOfferedWithTheSettingsGroup)
{
    // A new manager is made for each check, so the second one is opened after the settings row has
    // been added.
    EXPECT_FALSE(manager()->inquiryItemOffered());
    exec(QStringLiteral("insert into GLOBALSETTINGS (DataKey, Data) values (:k, :d)"),
         {{QStringLiteral(":k"), QStringLiteral("InqLaunch")}, {QStringLiteral(":d"), QString()}});
    EXPECT_TRUE(manager()->inquiryItemOffered());
}

// TEST_P bodies only run for the parameters given to them, and this line supplies the database
// engines for the tests above.
KV_DB_INSTANTIATE(LaunchManagerTest);

} // namespace
} // namespace kvtest
