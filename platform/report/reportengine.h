#pragma once

#include "pagemodel.h"
#include "reportdesign.h"

#include <core/formatsettings.h>
#include <core/result.h>

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::report {

// A dataset whose rows the program supplies while the report runs (a record
// in memory, a list of linked records). first() is called each time the
// dataset is opened (for a detail dataset: once per master row).
struct UserDataset {
    std::function<void()> first;
    std::function<bool()> eof;
    std::function<void()> next;
    // The value of a field of the current row; `found` false for an unknown field.
    std::function<QVariant(const QString &field, bool *found)> value;
};

// Rows held in memory as a user dataset: a field is looked up by name without
// regard to case; a name the row lacks is not found, so that variables,
// [Date] and [Time] still reach the engine.
UserDataset memoryDataset(std::shared_ptr<const QList<QHash<QString, QVariant>>> rows);

// The band report engine: loads a design, takes variable values, runs the
// datasets on the program's own connection and lays the bands out into pages.
//
// Not thread-safe; use it on the thread that owns the connection. A design's
// SQL comes from outside (layouts arrive in imported archives): every SQL
// dataset runs as one bound SELECT in the connection's read-only scope (a
// transaction that only reads and is rolled back, each statement with a time
// limit), whatever the guard in front of it (sqlguard.h) let through.
class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();

    void setDesign(ReportDesign design);
    [[nodiscard]] Result<void> loadDesignFile(const QString &path);
    const ReportDesign &design() const { return m_design; }

    // Where pictures named by file are looked for (set by loadDesignFile).
    void setDesignFolder(const QString &folder) { m_designFolder = folder; }
    void setConnection(std::shared_ptr<db::Connection> connection) { m_connection = std::move(connection); }
    void setUserDataset(const QString &name, UserDataset dataset);
    // Pictures a design names as "resource:NAME".
    void setPicture(const QString &name, const QImage &image) { m_pictures.insert(name.toLower(), image); }
    void setFormatSettings(const FormatSettings &fs) { m_formats = fs; }
    // The moment [Date] and [Time] print (the clock's now by default).
    void setNow(const QDateTime &now) { m_now = now; }
    void setTitle(const QString &title) { m_title = title; }
    // How long one dataset's statement may run (two minutes by default).
    void setStatementTimeout(int milliseconds) { m_statementTimeoutMs = milliseconds; }

    bool hasVariable(const QString &name) const { return m_design.variableIndex(name) >= 0; }
    // Sets a variable of the design; a name the design does not declare is
    // NotFound. Texts given for date variables are read as ISO dates.
    [[nodiscard]] Result<void> setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const;
    // Names of the variables in a category, in design order.
    QStringList variableNames(const QString &category) const;

    // Runs the datasets and lays out every page.
    [[nodiscard]] Result<PageModel> prepare();

private:
    class Run;
    ReportDesign m_design;
    QString m_designFolder;
    std::shared_ptr<db::Connection> m_connection;
    QHash<QString, UserDataset> m_userDatasets; // by lower-case name
    QHash<QString, QImage> m_pictures;          // by lower-case name
    FormatSettings m_formats;
    QDateTime m_now;
    QString m_title;
    int m_statementTimeoutMs = 120000;
};

} // namespace kv::report
