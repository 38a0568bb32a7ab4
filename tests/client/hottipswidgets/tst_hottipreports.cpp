// "Print Hot Tips" previews through the built-in Hot Tip listing: the chosen
// tip, its keywords and attachments in the report preview window.
#include <hottipswidgets/viewhottipdlg.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::hottips;

namespace {

TEST(HotTipReports, PreviewShowsTheListingOfTheChosenTip)
{
    static int argc = 1;
    static char name[] = "tst_client_hottipswidgets";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    QTemporaryDir dir;
    kv::db::DataLink link;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = dir.filePath(QStringLiteral("db.sqlite"));
    auto db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE HOTTIPS (HOTTIPS_ID INTEGER, TIPID TEXT, TIPSTATUS TEXT, TIPLDATE TEXT, "
                                           "TIPDESC TEXT, TIPMGR TEXT, TIPMEMO TEXT, TIPATTACH TEXT)"))
                    .ok());
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE HTKEYS (HTKEYS_ID INTEGER, HOTTIPS_ID INTEGER, KEYWORD TEXT)")).ok());
    // The second tip is there to show that the listing is limited to the chosen one.
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO HOTTIPS VALUES (1, 'T1', 'Active', '2026-03-01 10:00:00', 'Printer jams', "
                                           "'MGRACE', 'Open the tray.', 'jam.pdf'), (2, 'T2', 'Active', NULL, 'Other', 'X', '', '')"))
                    .ok());
    // Both keywords belong to tip 1 through HOTTIPS_ID, and the listing is expected to join them
    // as "PRINTER, TRAY".
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO HTKEYS VALUES (1, 1, 'PRINTER'), (2, 1, 'TRAY')")).ok());
    kv::prompt::ScriptedPrompter prompter;
    HotTipContext context;
    context.connection = db;
    context.prompter = &prompter;
    // Declared before the dialog so that it outlives it: locals are destroyed in reverse order.
    QWidget owner;
    TfrmHotTipReports dialog(context, QStringLiteral("T1"), &owner);
    // The click handler is called directly, without showing the dialog or running an event loop,
    // so the preview window must exist by the time it returns.
    dialog.btnPreviewClick();
    kv::report::ReportPreviewWindow *preview = nullptr;
    // The dialog does not hand back its preview, so the window is looked up among the
    // application's top-level widgets. If there were several, the last one found would be used.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<kv::report::ReportPreviewWindow *>(top))
            preview = p;
    // If no preview came up, the prompter's messages are printed as the likely reason, and the
    // test stops before the pointer is used.
    ASSERT_NE(preview, nullptr) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(preview->state().model().pageCount(), 1);
    const QStringList texts = preview->state().model().pages[0].texts();
    // The list matches a whole text item, which suits the exact tip ids; the joined string finds a
    // keyword or file name inside a longer item.
    const QString all = texts.join(u'|');
    EXPECT_TRUE(texts.contains(QStringLiteral("T1"))) << all.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("T2"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("PRINTER, TRAY"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("jam.pdf"))) << all.toStdString();
    preview->close();
    // Closing a window may merely hide it or put off its deletion. Deleting it here keeps it from
    // being found by a later search of the top-level widgets in this process.
    delete preview;
}

} // namespace
