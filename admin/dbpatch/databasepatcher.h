#pragma once

// The patcher without its window: finds where a database falls short of the
// definition file and adds what is missing. It never drops a table or column
// and never changes an existing column except through the fixed patches.
//
// Each change (a table with its indexes, a column, an index, a link, a view)
// runs in one transaction: a change that fails leaves the database as it was
// before that change, the changes before it stay, and the run stops there with
// a message naming the change.

#include "patchoptions.h"

#include <core/result.h>
#include <db/sqldialect.h>

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::dbpatch {

struct Addition {
    enum class Kind { Table, Field, Index, Link, View };
    Kind kind = Kind::Table;
    QDomElement element; // the reference element (table, field, link or view)
    QString table;       // the table a field, index or link belongs to
    QString name;        // table, column, index, link or view name
    QStringList columns; // an index's columns
    bool unique = false;
    bool existing = false; // a view that exists and is replaced

    // The line of the patch list ("Add Table X", "Add field X.Y", ...).
    QString line() const;
};

class DatabasePatcher {
public:
    // The five steps of the examining page, in order.
    enum class Step { LoadTables, LoadViews, CompareTables, CompareViews, SpecialPatches };
    static QStringList stepCaptions();

    struct Observer {
        std::function<void(Step)> stepDone;
        std::function<void(int done, int total)> progress;
        std::function<void(int item)> itemStarted; // index into patchLines()
        std::function<void(int item)> itemDone;
    };

    DatabasePatcher(std::shared_ptr<db::Connection> connection, PatchOptions options);

    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // Describes the database and compares it with the reference definition.
    Result<void> examine(const QDomDocument &reference);

    bool needed() const { return !m_additions.isEmpty() || !m_specialPatches.isEmpty(); }
    const QList<Addition> &additions() const { return m_additions; }
    const QStringList &specialPatches() const { return m_specialPatches; }
    const QDomDocument &description() const { return m_description; }
    // One line per addition, then one per special patch.
    QStringList patchLines() const;

    // Applies every addition, then the special patches. On failure the error
    // names the patch line; failedItem() tells which line it was.
    Result<void> patch();
    int failedItem() const { return m_failedItem; }

    // Writes the description of `connection` as a definition file.
    static Result<void> generate(db::Connection &connection, const QString &path, const QString &generated);

private:
    void compareTables(const QDomElement &reference, const QDomElement &database);
    void compareViews(const QDomElement &reference, const QDomElement &database);
    void checkSpecialPatches();
    Result<QStringList> statementsOf(const Addition &a) const;
    Result<void> runInTransaction(const QStringList &statements);

    std::shared_ptr<db::Connection> m_connection;
    PatchOptions m_options;
    db::SqlMode m_mode;
    Observer m_observer;
    QDomDocument m_reference;
    QDomDocument m_description;
    QList<Addition> m_additions;
    QStringList m_specialPatches;
    int m_failedItem = -1;
};

} // namespace kv::dbpatch
