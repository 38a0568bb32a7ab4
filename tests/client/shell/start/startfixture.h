#pragma once

// A new database of this version on both engines, a main data module over it
// and helpers to add operators with chosen rights and passwords.

#include <maindata/globaldata.h>
#include <prompter/scriptedprompter.h>

#include <dbfixture.h>

#include <QMap>
#include <QTemporaryDir>

namespace kvtest {

class StartTest : public DbTest {
protected:
    void SetUp() override;

    struct Operator {
        QString operId;
        QString password;            // stored as a hash; empty: no password
        QMap<QString, bool> rights;  // USERS columns (SEC_..., SUPERVISOR)
        bool active = true;
        QString modules = QStringLiteral("BUGS;CONTACTS;EMAIL;HISTORY;HOTTIPS;CURRENT;RMA;INFOBASE;SENDEMAIL");
    };
    // Adds the operator and returns its USERS_ID.
    int addOperator(const Operator &op);
    void putSettingsGroup(const QString &group, const QString &text);
    QVariant scalar(const QString &sql, const kv::db::Params &params = {});

    QTemporaryDir folder;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    kv::prompt::ScriptedPrompter prompter;
};

} // namespace kvtest
