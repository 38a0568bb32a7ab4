#pragma once

// The inquiry window's model over a demo server folder (SQLite or
// PostgreSQL) with the headless tab pages registered: a logged-in operator,
// the built-in contact manager, the rule book, a scripted prompter, a
// recording launcher and scripted note, task and refer dialogs.

#include <clientfixture.h>

#include <rules/frameworkevents.h>
#include <tabs/tabservices.h>
#include <tabs/taskdetails.h>
#include <window/inquiryrecord.h>

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <gtest/gtest.h>

#include <functional>

namespace kvtest {

class TabsDemoTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The demo operator's main data module, link client and rule book.
    void logIn(const QString &operId);
    std::unique_ptr<kv::inquiry::TInquiryRecordModel> openWindow(int inquiryId);
    kv::inquiry::TabServices tabServices();
    // The page of the first tab of `kind` (selecting it), or null.
    kv::inquiry::ITabPage *selectKind(kv::inquiry::TInquiryRecordModel &window, const QString &kind);
    void setGroup(const QString &group, const QString &text);
    QVariant scalar(const QString &sql, const kv::db::Params &params = {});
    int count(const QString &sql, const kv::db::Params &params = {}) { return scalar(sql, params).toInt(); }
    // An open demo inquiry of TBAKER that passes the window's checks.
    int demoInquiry(const QString &extraWhere = QString());

    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> db; // a second connection, for checks
    std::shared_ptr<kv::db::Connection> connection;
    QTemporaryDir folder;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    std::unique_ptr<kv::cmlinks::TCMLinks> links;
    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> rules;
    kv::inquiry::TabPageRegistry pages;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    std::function<void(const QString &)> stepHook;
    kv::inquiry::InquiryWindowCommands commands; // the windows of other parts, scripted

    // Scripted dialogs: each answer runs once, in order; none left: cancelled.
    QList<std::function<std::optional<kv::inquiry::NoteResult>(const kv::inquiry::NoteRequest &)>> noteAnswers;
    QList<kv::inquiry::NoteRequest> notesAsked;
    QList<std::function<bool(kv::inquiry::TaskDetailsModel &)>> taskAnswers;
    QList<QString> referAnswers; // the new owner; empty: cancelled
    kv::inquiry::ReopenChoice reopen = kv::inquiry::ReopenChoice::Edit;
    int reopenAsked = 0;
};

} // namespace kvtest
