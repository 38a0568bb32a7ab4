// The dialogs' windows on the offscreen platform: what their buttons do with
// the models behind them (a refused OK keeps the window open and the inquiry
// unchanged; the note pastes plain text).

#include "dialogsfixture.h"

#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/gotodlg.h>
#include <dialogswidgets/inquiryschedule.h>

#include <clientprogramfixture.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

TEST(DialogWindows, GotoKeepsEmptyOpen)
{
    widgetApplication();
    kv::inquiry::TfrmGoto dialog;
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "an empty number keeps the dialog open";
    dialog.edtInqNum()->setText(QStringLiteral("12345"));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.InquiryNumber(), QStringLiteral("1-2345"));
}

TEST(DialogWindows, NotePastesPlainText)
{
    widgetApplication();
    kv::inquiry::NoteRequest request;
    request.text = QStringLiteral("Seen: ");
    kv::inquiry::TAddNoteFrm dialog(request);
    dialog.show();
    dialog.memo()->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("<p>Printer&nbsp;&amp; toner</p>"));
    QTest::keyClick(dialog.memo(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.memo()->toPlainText(), QStringLiteral("Seen: Printer & toner"));
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty()) << "the clipboard is emptied";
    QTest::keyClick(dialog.memo(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.memo()->toPlainText(), QStringLiteral("Seen: Printer & toner")) << "nothing to paste: nothing happens";
}

class ScheduleWindow : public DialogsTest {
protected:
    void SetUp() override
    {
        widgetApplication();
        DialogsTest::SetUp();
    }
};

TEST_P(ScheduleWindow, BadDateKeepsTheWindowOpenAndTheInquiry)
{
    auto inq = load(addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0400")}, {QStringLiteral("STATE"), QStringLiteral("P")}}));
    const QStringList before = snapshot(*inq);
    kv::inquiry::TfrmInquirySchedule dialog(services, {});
    dialog.SetInquiry(inq);
    dialog.show();
    dialog.rzrbnSchedule()->setChecked(true);
    dialog.rzmkeDate()->setText(QStringLiteral("31/31/2027"));
    dialog.rzmkeTime()->setText(QStringLiteral("9:00 AM"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("'31/31/2027' is not a valid date")});
    EXPECT_EQ(snapshot(*inq), before);

    dialog.rzmkeDate()->setText(QStringLiteral("1/15/2027"));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.removed());
    EXPECT_EQ(inq->STATE().AsString(), QStringLiteral("S"));
    EXPECT_EQ(kv::data::fromTDateTime(inq->WHENSCHED().AsDateTime()), QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
}

TEST_P(ScheduleWindow, WaitClearsTheTime)
{
    auto inq = load(addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0401")}, {QStringLiteral("STATE"), QStringLiteral("P")}}));
    kv::inquiry::TfrmInquirySchedule dialog(services, {});
    dialog.SetInquiry(inq);
    dialog.show();
    dialog.rzrbnSchedule()->setChecked(true);
    dialog.rzmkeTime()->setText(QStringLiteral("9:00 AM"));
    dialog.rzrbnWait()->setChecked(true);
    EXPECT_TRUE(dialog.rzmkeTime()->text().isEmpty());
    EXPECT_FALSE(dialog.rzbtnRemove()->isEnabled()) << "nothing scheduled yet";
}

KV_DB_INSTANTIATE(ScheduleWindow);

} // namespace
} // namespace kvtest
