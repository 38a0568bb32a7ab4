// The window behind the rule book's open sequence: a user walk (open from
// the queue, edit, time the call, quick save, refer to another user, who
// finds it in his queue and finishes it) and two workstations on one inquiry
// (one edits, the other gets a read-only window and cannot write).

#include "windowfixture.h"

#include <rules/frameworkevents.h>
#include <window/inquirywindowseam.h>

#include <framework/framework.h>
#include <maindata/globaldata.h>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace kvtest {
namespace {

class WindowWalk : public WindowTest {
protected:
    // The rule book of a workstation whose inquiry window is the model,
    // driven by `show` while it is "on screen".
    std::unique_ptr<TdmFrameworkEvents> rulesWithWindow(kv::maindata::TMainData &md, ModelInquiryWindow::Show show)
    {
        FrameworkEventsServices s;
        s.mainData = &md;
        s.links = links.get();
        s.prompter = &prompter;
        s.clock = [this] { return clockNow; };
        s.formatSettings = kv::FormatSettings::us();
        auto holder = std::make_shared<TdmFrameworkEvents *>(nullptr);
        s.inquiryWindow = [this, &md, holder, show] {
            return std::make_unique<ModelInquiryWindow>(services(md, **holder), show);
        };
        auto rules = std::make_unique<TdmFrameworkEvents>(s);
        *holder = rules.get();
        return rules;
    }
    QList<int> queueOf(const QString &operId)
    {
        auto rows = db->query(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY WHERE NOPER = :o AND FINISHED = 0 ORDER BY INQUIRY_ID"),
                              {{QStringLiteral(":o"), operId}});
        EXPECT_TRUE(rows.ok());
        QList<int> ids;
        if (!rows.ok())
            return ids;
        for (auto &rs = *rows.value(); !rs.eof(); rs.next())
            ids << rs.value(0).toInt();
        return ids;
    }
};

TEST_P(WindowWalk, OpenEditTimeSaveReferAndFinish)
{
    addUser(QStringLiteral("BOB"), 0);
    setRights(QStringLiteral("BOB"), {"SEC_EDIT_INQUIRY", "SEC_FINISH_INQUIRY", "SEC_REFER_INQUIRY"});
    const int id = storedInquiry();
    const int other = storedInquiry({{"NOPER", "BOB"}, {"INQNO", "0-0043"}});
    EXPECT_EQ(queueOf(QStringLiteral("ADMIN")), QList<int>({id}));

    // ADMIN: open from his queue, edit, time the call, quick save, refer to BOB.
    auto adminRules = rulesWithWindow(*mainData, [&](TInquiryRecordModel &w) {
        EXPECT_FALSE(w.ReadOnly());
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("USERLOCKED")).toInt(), adminId);
        w.Header().description = QStringLiteral("Toner smeared");
        w.Header().status = QStringLiteral("Ordered toner");
        for (int i = 0; i < 90; ++i)
            w.Timer().Tick();
        EXPECT_TRUE(w.QuickSave());
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Toner smeared"));
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("USERLOCKED")).toInt(), adminId); // a quick save keeps the lock
        dialogs.referTo = QStringLiteral("BOB");
        w.SetModalResult(mrRetry);
        return w.Refer();
    });
    auto inquiry = load(queueOf(QStringLiteral("ADMIN")).value(0));
    ASSERT_TRUE(inquiry);
    EXPECT_EQ(adminRules->OpenInquiry(inquiry, {}, false), 1);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), QStringLiteral("BOB"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATUS")).toString(), QStringLiteral("Ordered toner"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT LOGMINS FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE IS NULL"), {{QStringLiteral(":id"), id}}), 2);

    // BOB: the inquiry is in his queue; he opens it and finishes it.
    EXPECT_EQ(queueOf(QStringLiteral("ADMIN")), QList<int>());
    EXPECT_EQ(queueOf(QStringLiteral("BOB")), QList<int>({id, other}));
    auto bob = workstation(QStringLiteral("BOB"));
    auto bobRules = rulesWithWindow(*bob, [&](TInquiryRecordModel &w) {
        EXPECT_FALSE(w.ReadOnly());
        EXPECT_EQ(w.Header().description, QStringLiteral("Toner smeared"));
        dialogs.finishStatus = QStringLiteral("Fixed");
        w.SetModalResult(mrYes);
        return w.Finish();
    });
    auto bobs = load(id);
    EXPECT_EQ(bobRules->OpenInquiry(bobs, {}, false), 1);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), QStringLiteral("F"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("LOPER")).toString(), QStringLiteral("BOB"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATUS")).toString(), QStringLiteral("Fixed"));
    EXPECT_EQ(queueOf(QStringLiteral("BOB")), QList<int>({other}));
}

TEST_P(WindowWalk, TwoWorkstationsOneEditsOneReads)
{
    addUser(QStringLiteral("BOB"), 0);
    setRights(QStringLiteral("BOB"), {"SEC_EDIT_INQUIRY", "SEC_VIEW_ALL"});
    const int id = storedInquiry();
    auto bob = workstation(QStringLiteral("BOB"));
    bool bobReadOnly = false;
    int bobResult = -99;
    auto bobRules = rulesWithWindow(*bob, [&](TInquiryRecordModel &w) {
        bobReadOnly = w.ReadOnly();
        w.Header().description = QStringLiteral("BOB was here");
        w.SaveShortcut(); // does nothing while read only
        w.SetModalResult(mrOk);
        return w.Ok();
    });
    auto adminRules = rulesWithWindow(*mainData, [&](TInquiryRecordModel &w) {
        // While ADMIN holds it, BOB's workstation opens the same inquiry;
        // he answers "Open Read Only".
        prompter.answerButton(QStringLiteral("Open &Read Only"));
        auto copy = load(id);
        bobResult = bobRules->OpenInquiry(copy, {}, false);
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("USERLOCKED")).toInt(), adminId);
        w.Header().description = QStringLiteral("ADMIN edits");
        w.SetModalResult(mrOk);
        return w.Ok();
    });
    auto inquiry = load(id);
    EXPECT_EQ(adminRules->OpenInquiry(inquiry, {}, false), 1);
    EXPECT_TRUE(bobReadOnly) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(bobResult, 1);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("ADMIN edits"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
}

KV_DB_INSTANTIATE(WindowWalk);

} // namespace
} // namespace kvtest
