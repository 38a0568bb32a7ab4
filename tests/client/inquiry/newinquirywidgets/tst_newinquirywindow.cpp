// The new-inquiry window on the offscreen platform, opened by the rule book
// through its seam: search for a contact, let the row timer choose it, create
// the inquiry, open and save it, and find it among the operator's open
// inquiries; cancelling creates nothing; relink answered No is not relinked.

#include "gallery.h"
#include "rulesfixture.h"

#include <newinquirywidgets/newinquiry.h>
#include <tables/kelvarodminterfaces.h>

#include <clientprogramfixture.h>

#include <framework/framework.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using kv::inquiry::ModalResult;
using kv::inquiry::TfrmNewInquiry;

namespace kvtest {
namespace {

// Runs the real window modally. Each test plans its clicks on a zero timer beforehand, because the
// call that shows the window does not return until the window is closed.
class NewInquiryWalk : public RulesTest {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this comes before
        // everything else.
        widgetApplication();
        RulesTest::SetUp();
        // The base class may have skipped or failed without creating mainData, which is
        // dereferenced next.
        if (IsSkipped() || HasFatalFailure())
            return;
        services.dialog.mainData = mainData.get();
        services.dialog.prompter = &prompter;
        services.dialog.clock = [this] { return clockNow; };
        services.dialog.formatSettings = kv::FormatSettings::us();
        services.links = links.get();
    }
    // The rule book with this window behind its new-inquiry seam; `drive`
    // runs once the window is shown modally.
    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> rulesWithWindow(std::function<void(TfrmNewInquiry &)> drive)
    {
        kv::inquiry::FrameworkEventsServices s;
        s.mainData = mainData.get();
        s.links = links.get();
        s.prompter = &prompter;
        s.clock = [this] { return clockNow; };
        s.formatSettings = kv::FormatSettings::us();
        // Called only when the rule book wants its window. By then services.dialog.rules has been
        // set further down, which settles the circle of the window needing the rules and the rules
        // needing the window.
        s.newInquiryWindow = [this, drive]() -> std::unique_ptr<kv::inquiry::INewInquiryWindow> {
            auto window = std::make_unique<TfrmNewInquiry>(services);
            // The plain pointer is taken because ownership moves to the caller with the return,
            // while the timer still has to reach the window.
            TfrmNewInquiry *w = window.get();
            // A zero timer fires once an event loop runs, here that of the modal window. With w as
            // its context, it is dropped if the window is destroyed first.
            QTimer::singleShot(0, w, [w, drive] { drive(*w); });
            return window;
        };
        auto rules = std::make_unique<kv::inquiry::TdmFrameworkEvents>(s);
        // Only a plain pointer is kept, so the test has to hold on to the returned rules while a
        // window may use them.
        services.dialog.rules = rules.get();
        return rules;
    }
    kv::inquiry::NewInquiryServices services;
};

TEST_P(NewInquiryWalk, CreateForAFoundContactSaveAndSeeItInTheQueue)
{
    const QString dee = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")},
                                                    {QStringLiteral("COMPANY"), QStringLiteral("Walkabout Ltd")},
                                                    {QStringLiteral("PHONE"), QStringLiteral("555-0199")}}));
    auto rules = rulesWithWindow([](TfrmNewInquiry &w) {
        // Return starts the search, but the contact is chosen later by a timer. The loop below
        // therefore waits for the create button, in 100 steps of 50 ms at most, about five
        // seconds, and stops as soon as it is enabled.
        w.searchEdit()->setText(QStringLiteral("Walkabout"));
        QTest::keyClick(w.searchEdit(), Qt::Key_Return);
        // The row timer chooses the contact after 50 ms.
        for (int i = 0; i < 100 && !w.btnCreateInq()->isEnabled(); ++i)
            QTest::qWait(50);
        // Done while the contact is chosen and the window still open, since the click that follows
        // ends the modal run.
        save(w, QStringLiteral("TfrmNewInquiry"), QSize(900, 520));
        QTest::mouseClick(w.btnCreateInq(), Qt::LeftButton);
    });
    // COMPANY is the field searched, which is why typing part of the company name finds the
    // contact.
    auto created = rules->ShowNewInquiryDialog(QStringLiteral("New Inquiry"), QString(), QStringLiteral("COMPANY"), false, QString());
    ASSERT_TRUE(created) << prompter.texts().join(u'|').toStdString();
    // The contact's name, company and phone are copied into the inquiry along with its id.
    EXPECT_EQ(created->ConID().AsString(), dee);
    EXPECT_EQ(created->CONNAME().AsString(), QStringLiteral("Dee Doe"));
    EXPECT_EQ(created->CONCOM().AsString(), QStringLiteral("Walkabout Ltd"));
    EXPECT_EQ(created->CONPHONE().AsString(), QStringLiteral("555-0199"));

    // The inquiry window saves it (the rule book's open sequence), then it is
    // among the operator's open inquiries.
    auto inquiry = created;
    // Set in advance, because OpenInquiry runs the inquiry window to its end before it returns.
    window.result = ModalResult::Ok;
    // A second rule book, since the one above was given only a new-inquiry window.
    auto opener = makeRules(*mainData);
    EXPECT_EQ(opener->OpenInquiry(inquiry, {}, true), 1);
    const int id = inquiry->INQUIRY_ID().AsInteger();
    // The id is read after the save, and a positive one shows that the row was stored.
    ASSERT_GT(id, 0);
    auto queue = db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE NOPER = 'ADMIN' AND FINISHED = 0 AND ConID = :c"),
                            {{QStringLiteral(":c"), dee}});
    // A failed query counts as 0 and so fails the check instead of stopping the program.
    EXPECT_EQ(queue.valueOr(0).toInt(), 1);
}

TEST_P(NewInquiryWalk, CancelCreatesNothing)
{
    const QString dee = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Cal Cancel")},
                                                    {QStringLiteral("COMPANY"), QStringLiteral("Nope Ltd")}}));
    // The contact is already passed in, so the window could create at once; it is closed by reject
    // instead.
    auto rules = rulesWithWindow([](TfrmNewInquiry &w) { w.reject(); });
    EXPECT_EQ(rules->ShowNewInquiryDialog(QStringLiteral("New Inquiry"), QString(), QString(), false, dee), nullptr);
    // Here a failed query gives -1, because a fallback of 0 would look like the expected result.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE ConID = :c"), {{QStringLiteral(":c"), dee}}).valueOr(-1).toInt(), 0);
}

TEST_P(NewInquiryWalk, RelinkAnsweredNo)
{
    const QString from = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("From")}}));
    const QString to = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("To")}}));
    const int id = addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0300")}, {QStringLiteral("ConID"), from}});
    auto inquiry = std::dynamic_pointer_cast<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
    auto rules = makeRules(*mainData);
    services.dialog.rules = rules.get();
    // No has to come first: both passes use the same inquiry object, and Yes changes its contact
    // for good. Each pass gets a window of its own.
    for (auto [answer, expected] : {std::pair{kv::prompt::Answer::No, false}, std::pair{kv::prompt::Answer::Yes, true}}) {
        TfrmNewInquiry window(services);
        prompter.answer(answer);
        window.SelectContact(to);
        // RelinkInquiry blocks while its window is open, so the click is scheduled before the
        // call.
        QTimer::singleShot(0, &window, [&window] { QTest::mouseClick(window.btnCreateInq(), Qt::LeftButton); });
        EXPECT_EQ(window.RelinkInquiry(inquiry), expected);
        // After No the object still has its old contact; after Yes it has the one chosen in the
        // window.
        EXPECT_EQ(inquiry->ConID().AsString(), expected ? to : from);
    }
}

KV_DB_INSTANTIATE(NewInquiryWalk);

} // namespace
} // namespace kvtest
