#pragma once

// A demo help desk for the intake-form tests: its database (SQLite or
// PostgreSQL) with the data-layer types registered, the client's main data
// logged in as one operator, a scripted prompter, the intake services and
// helpers that write questions, forms and layout rows straight into the
// database.

#include <clientfixture.h>

#include <intake/intakeservices.h>
#include <maindata/globaldata.h>

#include <prompter/scriptedprompter.h>

#include <QMap>
#include <QTemporaryDir>

#include <memory>

namespace kv::data {
class IINQUIRY;
}

namespace kvtest {

struct IntakeDemo {
    explicit IntakeDemo(Engine engine, const QString &operId = QStringLiteral("ADMIN"));
    ~IntakeDemo();
    bool ready() const { return inquiry != nullptr; }

    void setSetting(const QString &group, const QString &key, const QString &value);
    int question(const QString &code, const QString &text, int type, const QString &values = {}, const QString &defaultValue = {},
                 const QString &cmField = {});
    int form(const QString &name, int categoryId = 0, int prodId = 0);
    int header(const QString &caption);
    // A layout row; its key.
    int row(int formId, int order, int questionId, int formatId = 0, int parentRow = 0, bool required = false, int fontSize = 9,
            QVariant color = 0, bool bold = false, bool italic = false, bool underline = false);
    int count(const QString &sql) const;
    QVariant value(const QString &sql) const;

    int productId = -1, categoryId = -1;
    QString productCode, categoryName;
    QMap<QString, QString> contactFields; // "contact|field" -> value

    QTemporaryDir local;
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> db;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    kv::prompt::ScriptedPrompter prompter;
    kv::intake::IntakeServices services;
    std::shared_ptr<kv::data::IINQUIRY> inquiry;
};

} // namespace kvtest
