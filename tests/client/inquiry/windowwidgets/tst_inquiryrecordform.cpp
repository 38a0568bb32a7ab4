// TfrmInqRec driven with QTest on the offscreen platform: typing into the
// header and pressing OK saves; the timer pane ticks; a read-only window
// offers no save; Cancel writes nothing.

#include <windowfixture.h>

#include <rules/frameworkevents.h>
#include <windowwidgets/inquiryrecordform.h>

#include <framework/framework.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <QAction>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace kvtest {
namespace {

void application()
{
    static int argc = 1;
    static char name[] = "tst_client_inquiry_windowwidgets";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

class InquiryForm : public WindowTest {
protected:
    void SetUp() override
    {
        application();
        WindowTest::SetUp();
    }

    // The rule book's services over this test's data; the window seam is the test's.
    kv::inquiry::FrameworkEventsServices ruleBookServices()
    {
        kv::inquiry::FrameworkEventsServices s;
        s.mainData = mainData.get();
        s.links = links.get();
        s.prompter = &prompter;
        s.clock = [this] { return clockNow; };
        return s;
    }
};

TEST_P(InquiryForm, TypingAndOkSave)
{
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    TfrmInqRec form(services(*mainData, *rules));
    form.LoadInquiry(load(id));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Inquiry Record: 0-0042"));
    auto *description = form.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(), QStringLiteral("Paper jam"));
    description->clear();
    QTest::keyClicks(description, QStringLiteral("Jammed again"));
    auto *priority = form.findChild<QComboBox *>(QStringLiteral("cbxPriority"));
    priority->setCurrentIndex(priority->findData(highPriority));
    for (int i = 0; i < 3; ++i)
        form.Timer1Timer();
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("lbl_Timer"))->text(), QStringLiteral("00:00:02"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    EXPECT_EQ(form.windowResult(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Jammed again"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("PRIORITY_ID")).toInt(), highPriority);
}

TEST_P(InquiryForm, ReadOnlyOffersNoSaveAndCancelWritesNothing)
{
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    {
        TfrmInqRec form(services(*mainData, *rules));
        form.SetReadOnly(true);
        form.LoadInquiry(load(id));
        EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("btnOk"))->isEnabled());
        EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("btnRefer"))->isEnabled());
        EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("btnFinish"))->isEnabled());
        // The toolbar's Refer and Finish follow their buttons.
        EXPECT_FALSE(form.findChild<QAction *>(QStringLiteral("actRefer"))->isEnabled());
        EXPECT_FALSE(form.findChild<QAction *>(QStringLiteral("actFinish"))->isEnabled());
        EXPECT_TRUE(form.findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->isReadOnly());
        form.actInquirySaveExecute(); // Ctrl+S
        EXPECT_EQ(form.windowResult(), mrNone);
    }
    TfrmInqRec form(services(*mainData, *rules));
    form.LoadInquiry(load(id));
    form.show();
    EXPECT_TRUE(form.findChild<QAction *>(QStringLiteral("actFinish"))->isEnabled());
    EXPECT_TRUE(form.findChild<QAction *>(QStringLiteral("actRefer"))->isEnabled());
    auto *description = form.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
    description->setText(QStringLiteral("never stored"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_EQ(form.windowResult(), mrCancel);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
}

// The rule book opens the widget window through its seam.
TEST_P(InquiryForm, RuleBookOpensTheWindow)
{
    const int id = storedInquiry();
    kv::inquiry::FrameworkEventsServices s = ruleBookServices();
    TdmFrameworkEvents *rulesPtr = nullptr;
    auto factory = MakeInquiryWindowFactory([&] { return services(*mainData, *rulesPtr); });
    bool shown = false;
    s.inquiryWindow = [&]() -> std::unique_ptr<IInquiryWindow> {
        auto window = factory();
        auto *form = dynamic_cast<TfrmInqRec *>(window.get());
        EXPECT_NE(form, nullptr);
        // Press OK once the modal loop runs.
        QTimer::singleShot(0, form, [form, &shown] {
            shown = true;
            form->findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->setText(QStringLiteral("via the rule book"));
            form->btnOkClick();
        });
        return window;
    };
    TdmFrameworkEvents rules(s);
    rulesPtr = &rules;
    auto inquiry = load(id);
    EXPECT_EQ(rules.OpenInquiry(inquiry, {}, false), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("via the rule book"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
}

// Escape is Cancel: nothing typed is stored, the lock is released and the
// rule book hears Cancel (once Escape read as a close after a save and the
// lock stayed behind).
TEST_P(InquiryForm, EscapeIsCancel)
{
    const int id = storedInquiry();
    kv::inquiry::FrameworkEventsServices s = ruleBookServices();
    TdmFrameworkEvents *rulesPtr = nullptr;
    auto factory = MakeInquiryWindowFactory([&] { return services(*mainData, *rulesPtr); });
    bool lockedWhileShown = false;
    s.inquiryWindow = [&]() -> std::unique_ptr<IInquiryWindow> {
        auto window = factory();
        auto *form = dynamic_cast<TfrmInqRec *>(window.get());
        QTimer::singleShot(0, form, [this, id, form, &lockedWhileShown] {
            lockedWhileShown = !inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull();
            form->findChild<QLineEdit *>(QStringLiteral("orvledDescription"))->setText(QStringLiteral("never stored"));
            QTest::keyClick(form, Qt::Key_Escape);
        });
        return window;
    };
    TdmFrameworkEvents rules(s);
    rulesPtr = &rules;
    auto inquiry = load(id);
    EXPECT_EQ(rules.OpenInquiry(inquiry, {}, false), 0);
    EXPECT_TRUE(lockedWhileShown);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
}

KV_DB_INSTANTIATE(InquiryForm);

} // namespace
} // namespace kvtest
