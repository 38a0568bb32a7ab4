// The issue window's lists by role: the linked inquiries with their e-mail
// check, and the attachments sorted by a column.
#include <bugs/bugdetailsmodels.h>
#include <bugs/bugsroles.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::bugs;

// Exercises the two list models directly, with hand-made rows and no database or view. Rows go in
// as a whole list through setLinks or setAttachments and are read back through the usual Qt
// indexes and roles. The links model reports a changed check through a callback, while the
// attachments model sorts its rows and maps each one back to its place in the given list. A model
// tester watches both throughout.
TEST(LinkedInquiriesModel, TheEmailCheckOnlyWithAnAddressAndOnlyWhileEditable)
{
    // Collects the callback's calls, so the test can also see when none was made.
    QList<std::pair<int, bool>> told;
    LinkedInquiriesModel model([&told](int row, bool on) { told.append({row, on}); });
    // With Fatal, a breach of Qt's model rules, such as a reset without its signals, aborts the
    // test program at once. Declared after the model, the tester is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    LinkedInquiry withMail;
    withMail.inqNo = QStringLiteral("1-0001");
    withMail.email = QStringLiteral("ann@example.org");
    LinkedInquiry without;
    without.inqNo = QStringLiteral("1-0002");
    without.company = QStringLiteral("Elm Street Books");
    model.setLinks({withMail, without}, true);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(LinkedInquiriesModel::Email, Qt::Horizontal).toString(), QStringLiteral("Email"));
    EXPECT_EQ(model.index(1, LinkedInquiriesModel::Company).data().toString(), QStringLiteral("Elm Street Books"));
    const QModelIndex mail = model.index(0, LinkedInquiriesModel::Email);
    // The check starts set although the link was given only a number and an address: mailing is
    // the default.
    EXPECT_EQ(mail.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(mail.flags() & Qt::ItemIsUserCheckable);
    const QModelIndex none = model.index(1, LinkedInquiriesModel::Email);
    // No box at all is an invalid value, not Unchecked. toInt() would return 0 for both, so the
    // test has to ask isValid().
    EXPECT_FALSE(none.data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.setData(none, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(mail, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(mail.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // One entry only: the refused change to row 1 did not reach the callback.
    EXPECT_EQ(told, (QList<std::pair<int, bool>>{{0, false}}));
    // A window that may not change the issue shows no check.
    model.setLinks({withMail}, false);
    EXPECT_FALSE(model.index(0, LinkedInquiriesModel::Email).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.setData(model.index(0, LinkedInquiriesModel::Email), Qt::Checked, Qt::CheckStateRole));
}

TEST(BugAttachmentsModel, SortedByAColumnEachRowTellingItsAttachment)
{
    BugAttachmentsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    BugAttachment a, b;
    a.linkId = 1;
    a.descr = QStringLiteral("Zeta log");
    a.linkType = 7;
    a.addedOn = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    b.linkId = 2;
    b.descr = QStringLiteral("Alpha screenshot");
    // The type list below has no entry 99, so this row must fall back to the text for an unknown
    // type.
    b.linkType = 99;
    b.addedOn = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    const QList<LaunchType> types{{7, QStringLiteral("Text file")}};
    model.setAttachments({a, b}, types, AttachmentColumn::Description, Qt::AscendingOrder);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Alpha screenshot"));
    // The role gives the position in the list passed in, not the row: row 0 shows b, which was at
    // 1.
    EXPECT_EQ(model.index(0, 0).data(BugAttachmentRole).toInt(), 1);
    EXPECT_EQ(model.index(0, 1).data().toString(), unknownAttachmentType()) << "a type the list lacks";
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("Text file"));
    // rowOf() is the way back: attachment 0, "Zeta log", stands in row 1 under this sort.
    EXPECT_EQ(model.rowOf(0), 1);
    // Newest first puts a, of 2 March, above b, of 1 March, so rows and positions now agree.
    model.setAttachments({a, b}, types, AttachmentColumn::Date, Qt::DescendingOrder);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Zeta log"));
    EXPECT_EQ(model.rowOf(0), 0);
    // A position outside the list gives -1.
    EXPECT_EQ(model.rowOf(5), -1);
}
