#pragma once

// A help desk for the queue pages' tests, on both engines: a new database of
// this version filled with the demo data, the SQL mode of its engine, and
// workstations (main data modules) logged in as a given operator.

#include <maindata/globaldata.h>
#include <queues/queuefilters.h>

#include <dbfixture.h>

#include <QDateTime>
#include <QTemporaryDir>

namespace kvtest {

class QueueTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A workstation logged in as `operId`, on a connection of its own.
    std::unique_ptr<kv::maindata::TMainData> workstation(const QString &operId);
    kv::queues::QueueUser queueUser(const QString &operId);
    int usersId(const QString &operId);
    int deptsId(const QString &deptId);
    int addUser(const QString &operId, const QString &deptId, bool active = true);
    // An open inquiry; returns its INQUIRY_ID.
    int addInquiry(const QString &inqNo, const QString &noper, const kv::db::Params &more = {});
    QVariant scalar(const QString &sql, const kv::db::Params &params = {});
    void putSetting(const QString &group, const QString &text);

    QTemporaryDir serverFolder;
    QDateTime clockNow = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
};

} // namespace kvtest
