#pragma once

// A demo server folder (SQLite, demo data) with a status root holding the
// shipped field files and theme, named in a registry of its own, and the
// helpers the generator tests share.

#include <generator/workthread.h>
#include <registry/iniregistry.h>
#include <xml/xmlparser.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace kvtest {

QApplication *statusApp();

// Records what the run tells its window.
struct RecordingStatus : kv::status::IStatusMsg {
    void StatusMessage(const QString &text, bool quiet) override { steps << text; (void)quiet; }
    void WriteLogLine(const QString &text, bool quiet) override { lines << text; (void)quiet; }
    void WorkLogLine(const QString &text) override { work << text; }
    QStringList steps, lines, work;
};

struct StatusServer {
    enum class Engine { SQLite, PostgreSQL };
    ~StatusServer();
    // Empty when everything is in place, else what failed. PostgreSQL uses
    // the test server (a database of its own, dropped at the end).
    QString setUp(Engine engine = Engine::SQLite);

    // The settings document every test starts from: the standard theme, both
    // lookups, a contact filter that leaves out one company, and folder
    // publishing into siteDir.
    std::unique_ptr<TXMLParser> defaultSettings() const;
    void saveSettings(const TXMLParser &settings) const;
    kv::status::WorkEnvironment environment(QStringList *errors) const;

    // A published inquiry with company, e-mail and phone (from the database).
    struct Inquiry {
        QString number, company, email, phone, key;
    };
    Inquiry sampleInquiry() const;
    QStringList inquiriesOfCompany(const QString &company) const;

    QTemporaryDir dir;
    QString serverDir;   // ends with '/'
    QString rootDir;     // ends with '/'
    QString siteDir;
    QString markupInquiry; // the number of the inquiry whose texts carry markup
    std::shared_ptr<kv::db::Connection> db;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    QString pgDatabase; // the database to drop, on PostgreSQL
};

QString buildFileList(const QString &folder);
QString galleryFolder();

} // namespace kvtest
