#pragma once

#include <db/connection.h>
#include <report/reportengine.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kvtest {

// A real SQLite file with a small inquiry table: INQ (ID, INQNO, CATEGORY,
// AMOUNT, OPENED, NOTES) and its time logs TLOG (INQ_ID, MINS, TEXT).
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // Adds `count` inquiries spread over `categories` categories ("Cat 1", ...).
    void addRows(int count, int categories = 1);
    // Prepares a design given as XML; fails the test when it does not prepare.
    kv::report::PageModel prepare(const QByteArray &xml);
    kv::Result<kv::report::PageModel> tryPrepare(const QByteArray &xml);

    QTemporaryDir m_dir;
    std::shared_ptr<kv::db::Connection> m_db;
    kv::report::ReportEngine m_engine;
};

// The design text with its bands and datasets inside the root element.
QByteArray design(const QString &body, const QString &rootAttributes = {});

} // namespace kvtest
