#pragma once

// A new database of this version (both engines), a server folder and a main
// data module with a logged-in operator.

#include <maindata/globaldata.h>

#include <dbfixture.h>

#include <QTemporaryDir>

namespace kvtest {

class MainDataTest : public DbTest {
protected:
    void SetUp() override;

    // A second workstation on the same database, logged in as `operId`.
    std::unique_ptr<kv::maindata::TMainData> workstation(const QString &operId);
    // Adds an operator and returns its USERS_ID.
    int addUser(const QString &operId, int deptsId = 1);
    void putSettingsGroup(const QString &group, const QString &text);
    int addInquiry(const QString &noper = QStringLiteral("ADMIN"));

    QTemporaryDir serverFolder;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    QDateTime clockNow = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
};

} // namespace kvtest
