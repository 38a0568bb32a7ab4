#pragma once

// The inquiry window's model over a real database (both engines): the rule
// book's fixture plus categories, products, priorities, users with rights,
// a contact and scripted dialogs that record what they were asked.

#include <rulesfixture.h>

#include <window/inquiryrecord.h>

#include <tables/kelvarodminterfaces.h>

namespace kvtest {

struct DialogScript {
    bool referConfirms = true;
    QString referTo;          // NOPER the refer dialog sets
    int referPriority = 0;    // 0: keep
    bool finishConfirms = true;
    QString finishStatus = QStringLiteral("Done");
    kv::inquiry::EntryResult entry = kv::inquiry::EntryResult::Ok;
    QString entryAction;      // LOGACTION the time-log dialog sets
    int referCalls = 0, finishCalls = 0, entryCalls = 0;
    QList<kv::inquiry::WorkflowScript> scripts;
    // The note dialog: each answer turns the memo's first text into the text
    // after Update; none left: cancelled.
    QList<std::function<QString(const QString &)>> noteAnswers;
    QList<kv::inquiry::NoteAsk> notesAsked;
};

class WindowTest : public RulesTest {
protected:
    void SetUp() override;

    // Gives `operId` the rights (SEC_ columns set to 1; all others 0).
    void setRights(const QString &operId, const QStringList &rights);
    void reloadUser(kv::maindata::TMainData &md, const QString &operId);
    std::unique_ptr<kv::inquiry::TInquiryRecordModel> makeWindow(kv::maindata::TMainData &md,
                                                                 kv::inquiry::TdmFrameworkEvents &rules);
    kv::inquiry::InquiryRecordServices services(kv::maindata::TMainData &md, kv::inquiry::TdmFrameworkEvents &rules);
    std::shared_ptr<kv::data::IINQUIRY> load(int id);
    // A stored inquiry of the test contact, complete enough to validate.
    int storedInquiry(const QMap<QString, QVariant> &extra = {});
    int count(const QString &sql, const kv::db::Params &params = {});

    QString conId;
    int categoryId = 0, productId = 0, lowPriority = 0, highPriority = 0;
    DialogScript dialogs;
    std::function<void(const QString &)> stepHook;
};

} // namespace kvtest
