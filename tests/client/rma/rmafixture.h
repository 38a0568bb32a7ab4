#pragma once

// A demo help desk for the return tests: its database (SQLite or PostgreSQL)
// with the data-layer types registered, the client's main data logged in as
// one operator, the rule book, a scripted prompter and the return services.

#include <clientfixture.h>

#include <maindata/globaldata.h>
#include <rma/rmaservices.h>
#include <rules/frameworkevents.h>

#include <prompter/scriptedprompter.h>

#include <QTemporaryDir>

#include <memory>

namespace kv::data {
class IINQUIRY;
class IRMA;
} // namespace kv::data

namespace kvtest {

struct RmaDemo {
    explicit RmaDemo(Engine engine, const QString &operId = QStringLiteral("ADMIN"));
    ~RmaDemo();
    bool ready() const { return inquiry != nullptr; }

    void setSetting(const QString &key, const QString &value);
    // A pick list of table RMA with its items and flags.
    void makeList(const QString &field, const QStringList &items, bool allowBlank, bool validEntry);
    // An RMA row written straight into the database; its RMA_ID.
    int insertRma(const QList<std::pair<QString, QVariant>> &values);
    int count(const QString &sql) const;
    // A product of the demo and its category.
    int productId = -1, categoryId = -1;
    QString productCode, productDesc, categoryName;

    QTemporaryDir local;
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> db;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> rules;
    kv::prompt::ScriptedPrompter prompter;
    kv::rma::RmaServices services;
    std::shared_ptr<kv::data::IINQUIRY> inquiry;
};

} // namespace kvtest
