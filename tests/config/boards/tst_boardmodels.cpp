// The subscription lists and the board list as item models by role: tables
// of entries in, texts and roles out, and empty lists.

#include <config/boards/boardmodels.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::config;

TEST(BoardModels, MemberListShowsHeadersAndIndentedUsersByRole)
{
    MemberListModel model;
    // The tester is attached while the model is still empty, so it also watches the resets below,
    // and in Fatal mode a broken model rule ends the run. Declared after the model, it is
    // destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 1);

    // An entry holds text, user id and selected flag. Kind and moderator status are coded in the
    // text: a leading "//" makes a header, and a tab with "(Moderator)" marks a moderator.
    const MemberList entries = {
        {QStringLiteral("//Help desk"), 0, true},
        {QStringLiteral("Ann"), 11, false},
        {QStringLiteral("Bob\t(Moderator)"), 12, true},
    };
    model.reload(entries);
    ASSERT_EQ(model.rowCount(), 3);
    struct Expect {
        QString text, name;
        bool header, selected, moderator;
        qint64 id;
    };
    // For example, "Bob\t(Moderator)" with id 12 is shown indented by four spaces, with two spaces
    // for the tab, while the Name role gives plain "Bob". The header loses its slashes and isn't
    // indented.
    const Expect expected[] = {
        {QStringLiteral("Help desk"), QStringLiteral("Help desk"), true, true, false, 0},
        {QStringLiteral("    Ann"), QStringLiteral("Ann"), false, false, false, 11},
        {QStringLiteral("    Bob  (Moderator)"), QStringLiteral("Bob"), false, true, true, 12},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QModelIndex i = model.index(r, 0);
        const Expect &e = expected[r];
        EXPECT_EQ(i.data().toString(), e.text);
        EXPECT_EQ(i.data(int(MemberListRole::Name)).toString(), e.name);
        EXPECT_EQ(i.data(int(MemberListRole::IsHeader)).toBool(), e.header);
        EXPECT_EQ(i.data(int(MemberListRole::Selected)).toBool(), e.selected);
        EXPECT_EQ(i.data(int(MemberListRole::Moderator)).toBool(), e.moderator);
        EXPECT_EQ(i.data(int(MemberListRole::UsersId)).toLongLong(), e.id);
    }

    // A reload replaces the rows, so an empty list must clear the three from before.
    model.reload({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(BoardModels, BoardListShowsTheBoardsColumnsByRole)
{
    BoardListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_EQ(model.columnCount(), 4);
    const QStringList headers = {QStringLiteral("Bulletin Board Name"), QStringLiteral("# Posts"), QStringLiteral("Last Post On"),
                                 QStringLiteral("Last Post By")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers[c]);

    model.setRows({{7, QStringLiteral("Team"), 12, QStringLiteral("12/1/26"), QStringLiteral("Ann")},
                   {9, QStringLiteral("Empty"), 0, QString(), QString()}});
    ASSERT_EQ(model.rowCount(), 2);
    const QStringList row0 = {QStringLiteral("Team"), QStringLiteral("12"), QStringLiteral("12/1/26"), QStringLiteral("Ann")};
    // No posts shows as "0", while a missing date or poster stays blank.
    const QStringList row1 = {QStringLiteral("Empty"), QStringLiteral("0"), QString(), QString()};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(model.index(0, c).data().toString(), row0[c]) << c;
        EXPECT_EQ(model.index(1, c).data().toString(), row1[c]) << c;
    }
    // The id is asked for on column 2 here and on column 0 below, because a view may pass
    // whichever cell was clicked.
    EXPECT_EQ(model.index(0, 2).data(int(BoardListRole::BbsId)).toInt(), 7);
    EXPECT_EQ(model.index(1, 0).data(int(BoardListRole::BbsId)).toInt(), 9);
    EXPECT_EQ(model.index(0, 0).data(int(BoardListRole::Posts)).toInt(), 12);
}
