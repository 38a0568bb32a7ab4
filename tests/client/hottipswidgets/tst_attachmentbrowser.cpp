// The attachment browser: the lines of a tip shown sorted through the
// attachment model, check marks from the tags, and a check by the user told
// with the row of the browser's own order.

#include <hottipswidgets/attachmentbrowser.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kv::hottips;

namespace {

// QApplication keeps references to argc and argv for its whole life, so they are static. A process
// may have just one application object, hence the check for an instance made by an earlier test.
void app()
{
    static int argc = 1;
    static char name[] = "tst_client_hottipswidgets";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Reads the display text of one column from top to bottom, in the order the given model presents
// its rows.
QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, c).data().toString();
    return out;
}

} // namespace

TEST(AttachmentBrowser, ListsTheLinesSortedWithIconsAndChecksTellTheirRow)
{
    app();
    HotTipContext context;
    TFrmAttachmentBrowser browser(context);
    // This reference is taken before anything is loaded and used to the end, so the view must keep
    // the same model through each load and clear.
    const QAbstractItemModel &shown = *browser.list()->model();
    EXPECT_EQ(shown.rowCount(), 0);

    browser.LoadFromText(QStringLiteral("Zeta|c:\\kb\\b.pdf\r\nalpha|https://example.test/a\r\nMid|c:\\kb\\a.txt"));
    ASSERT_EQ(browser.count(), 3);
    // By location at first, then by title without regard to case.
    EXPECT_EQ(column(shown, 1), (QStringList{QStringLiteral("c:\\kb\\a.txt"), QStringLiteral("c:\\kb\\b.pdf"), QStringLiteral("https://example.test/a")}));
    browser.setArrangeByTitle(true);
    // Without regard to case "alpha" comes first; a comparison by character code would put "Mid"
    // and "Zeta" before it.
    EXPECT_EQ(column(shown, 0), (QStringList{QStringLiteral("alpha"), QStringLiteral("Mid"), QStringLiteral("Zeta")}));
    EXPECT_EQ(shown.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Filename"));
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(shown.index(r, 0).data(Qt::DecorationRole).isNull()) << "row " << r << " has its icon";
        EXPECT_FALSE(shown.index(r, 0).data(Qt::CheckStateRole).isValid()) << "no marks without check boxes";
    }

    // The list is given as B, A, but the browser is still arranged by title, so row 0 shows own[1]
    // and the tag on own[0] appears as the check mark in row 1.
    QList<std::shared_ptr<TKVAttachment>> own = {std::make_shared<TKVAttachment>(QStringLiteral("B|b.txt")),
                                                 std::make_shared<TKVAttachment>(QStringLiteral("A|a.txt"))};
    own[0]->Tagged = true;
    browser.setCheckBoxes(true);
    browser.LoadFromList(own);
    ASSERT_EQ(shown.rowCount(), 2);
    EXPECT_EQ(browser.attachmentAt(0), own[1].get()) << "the browser's own order";
    EXPECT_EQ(shown.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(shown.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // The spy starts after the load, so the single signal counted comes from the setData call,
    // which is also how a view passes on a click on a check box. Its arguments are the sorted row
    // and the new state.
    QSignalSpy checked(&browser, &TFrmAttachmentBrowser::itemChecked);
    ASSERT_TRUE(browser.list()->model()->setData(shown.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(checked.count(), 1);
    EXPECT_EQ(checked.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(checked.at(0).at(1).toBool());
    EXPECT_EQ(shown.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    browser.ClearItems();
    EXPECT_EQ(shown.rowCount(), 0);
}
