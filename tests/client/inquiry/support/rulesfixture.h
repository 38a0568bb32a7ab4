#pragma once

// A new database (both engines) with the built-in contact manager, a main
// data module logged in as ADMIN (the supervisor of a new database), the link
// client over it, a scripted prompter and a recording inquiry window: what the
// inquiry rules need, all real but the windows.

#include <rules/frameworkevents.h>

#include <contactsfixture.h>

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QTemporaryDir>

#include <functional>

namespace kvtest {

// The inquiry window as a recorder: what it was given and how it closes.
struct WindowScript {
    kv::inquiry::ModalResult result = kv::inquiry::ModalResult::Ok;
    std::function<void(kv::data::IINQUIRY &)> onShow; // runs while the window is shown
    int shown = 0;
    bool readOnly = false;
    int links = 0;
    std::shared_ptr<kv::data::IINQUIRY> loaded;
    QMap<QString, QString> statusWhileShown; // the status file's SYSTEM keys while shown
};

class RulesTest : public ContactsDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A workstation on the same database, logged in as `operId`.
    std::unique_ptr<kv::maindata::TMainData> workstation(const QString &operId);
    int addUser(const QString &operId, int deptsId, bool supervisor = false);
    int addDept(const QString &deptId);
    int addInquiry(const QMap<QString, QVariant> &columns);
    QVariant inquiryColumn(int id, const QString &column);
    // Writes a settings group and makes the main data module read it again.
    void setGroup(const QString &group, const QString &text);
    // Contract tracking over the built-in manager's contract columns.
    void enableContractTracking(const QString &extra = {});
    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> makeRules(kv::maindata::TMainData &md);
    QMap<QString, QString> statusFile(kv::maindata::TMainData &md);

    QTemporaryDir serverFolder;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    std::unique_ptr<kv::cmlinks::TCMLinks> links;
    kv::prompt::ScriptedPrompter prompter;
    WindowScript window;
    QDateTime clockNow = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
    int adminId = 0;
};

} // namespace kvtest
