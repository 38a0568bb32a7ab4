// A stand-in for GoldMine's client library, written from the calls the link
// makes, over the SQLite file "goldmine.sqlite" of the database folder given
// to GMW_LoadBDE. Every call is appended to "calls.log" there (its name and,
// for GMW_LoadBDE, the folder and user). Failures are injected through the
// table KV_FAIL(CALL, CODE, TEXT, REMAINING): the next REMAINING calls of that
// entry point return CODE. GMW_LoadBDE returns -9 when the user is unknown.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Keeps process-wide state behind a C interface: GMW_LoadBDE must come first, because the folder
// it stores decides where both the database and the log are found. Table handles carry a current
// row, which Seek, Top, Skip and Append move and which Read, Replace and Delete work on. Data set
// handles instead hold a finished copy of a query result, which GMW_DS_Fetch hands out in
// portions. Many entry points ask injected() before they do anything, so an injected code replaces
// the whole call and leaves tables and cursors untouched.
struct Table {
    QString name;
    QString key = QStringLiteral("ACCOUNTNO");
    QList<qint64> range; // the rows of the last DB_Range, in key order
    int position = -1;
    qint64 row = -1;
};

// The rows are copied when the set is made, so later changes to the tables do not show in it. next
// is the index of the first row not yet fetched, and an empty fieldSeparator selects the line
// format in GMW_DS_Fetch.
struct DataSet {
    QList<QStringList> rows;
    int next = 0;
    QString fieldSeparator, recordSeparator;
};

struct State {
    QString folder;
    bool loaded = false;
    // One counter serves tables and data sets, and GMW_DB_Append takes its record ids from it too.
    // It starts at 1 because 0 is the answer for a failed open, and numbers are not used again
    // after a close.
    std::intptr_t nextHandle = 1;
    QHash<std::intptr_t, Table> tables;
    QHash<std::intptr_t, DataSet> dataSets;
};

State &state()
{
    static State s;
    return s;
}

// Gives the one named connection, kept apart from the default connection of the program that loads
// this library. Qt allows a connection to be used only from the thread that created it, so the
// calls have to come from a single thread.
QSqlDatabase db()
{
    const QString name = QStringLiteral("gm-client-double");
    QSqlDatabase d = QSqlDatabase::contains(name) ? QSqlDatabase::database(name)
                                                  : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    const QString file = state().folder + QStringLiteral("/goldmine.sqlite");
    // True on first use, when the name is still empty, and again when GMW_LoadBDE names another
    // folder. The connection is closed first because a new database name takes effect only when it
    // is opened.
    if (d.databaseName() != file) {
        d.close();
        d.setDatabaseName(file);
    }
    if (!d.isOpen())
        d.open();
    return d;
}

void log(const QString &line)
{
    // Opened and closed for each line, so a test can read the log straight after a call.
    QFile file(state().folder + QStringLiteral("/calls.log"));
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

// The injected answer for this call, if any.
std::optional<int> injected(const char *call)
{
    // Logged before the look-up, so calls that are made to fail appear in the log as well.
    log(QString::fromLatin1(call));
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT rowid, CODE FROM KV_FAIL WHERE CALL = ? AND REMAINING > 0 LIMIT 1"));
    q.addBindValue(QString::fromLatin1(call));
    // A database without a KV_FAIL table makes exec fail, which counts as nothing injected.
    if (!q.exec() || !q.next())
        return std::nullopt;
    QSqlQuery used(db());
    // With REMAINING at 2, two calls return CODE and the third runs normally.
    used.prepare(QStringLiteral("UPDATE KV_FAIL SET REMAINING = REMAINING - 1 WHERE rowid = ?"));
    used.addBindValue(q.value(0));
    used.exec();
    // A CODE of 0 is still an injected answer, because callers test whether the optional holds a
    // value and not whether the number is nonzero.
    return q.value(1).toInt();
}

// Translates an index tag, in any letter case, to the column it sorts by. Tags not listed fall
// back to ACCOUNTNO, and SPFILES uses SQLite's built-in rowid.
QString keyOf(const QString &tag)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("CONTCOMP"), QStringLiteral("COMPANY")}, {QStringLiteral("CONTNAME"), QStringLiteral("CONTACT")},
        {QStringLiteral("CONTLAST"), QStringLiteral("LASTNAME")}, {QStringLiteral("CONTPHON"), QStringLiteral("PHONE1")},
        {QStringLiteral("CONTCITY"), QStringLiteral("CITY")},     {QStringLiteral("CONTSTAT"), QStringLiteral("STATE")},
        {QStringLiteral("CONTZIP"), QStringLiteral("ZIP")},       {QStringLiteral("CONTCNTY"), QStringLiteral("COUNTRY")},
        {QStringLiteral("CONTKEY1"), QStringLiteral("KEY1")},     {QStringLiteral("CONTKEY2"), QStringLiteral("KEY2")},
        {QStringLiteral("CONTKEY3"), QStringLiteral("KEY3")},     {QStringLiteral("CONTKEY4"), QStringLiteral("KEY4")},
        {QStringLiteral("CONTKEY5"), QStringLiteral("KEY5")},     {QStringLiteral("CALRECID"), QStringLiteral("RECID")},
        {QStringLiteral("SPFILES"), QStringLiteral("rowid")},   {QStringLiteral("CONTUDEF"), QStringLiteral("FIELD_NAME")}};
    return keys.value(tag.toUpper(), QStringLiteral("ACCOUNTNO"));
}

// Column names cannot be bound as parameters and are pasted into the SQL text, so callers check
// them here first. rowid is not part of the record, so it can serve as a key but not as a field to
// read.
bool isColumn(const QString &table, const QString &column)
{
    const QSqlRecord record = db().record(table);
    return !record.isEmpty() && record.indexOf(column) >= 0;
}

// Expects a query that has been executed but not yet stepped. NULL values become empty strings,
// and a null separator pointer gives an empty separator.
std::intptr_t newDataSet(QSqlQuery &q, const char *fsep, const char *rsep)
{
    DataSet set;
    set.fieldSeparator = QString::fromUtf8(fsep);
    set.recordSeparator = QString::fromUtf8(rsep);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        set.rows << row;
    }
    const std::intptr_t handle = state().nextHandle++;
    state().dataSets.insert(handle, set);
    return handle;
}

QString tableOf(const QString &name)
{
    // GoldMine's table names are not case-sensitive; the file's tables are upper case.
    return name.toUpper();
}

} // namespace

extern "C" {

Q_DECL_EXPORT int GMW_LoadBDE(const char *sysDir, const char *goldDir, const char *dataDir, const char *user,
                              const char *password)
{
    Q_UNUSED(sysDir);
    Q_UNUSED(goldDir);
    // Set before anything else, since log() and db() both build their paths from it.
    state().folder = QString::fromUtf8(dataDir);
    log(QStringLiteral("GMW_LoadBDE %1 %2").arg(state().folder, QString::fromUtf8(user)));
    // Checked before db() is called, because SQLite would create a missing file on opening and the
    // folder would then look valid.
    if (!QFile::exists(state().folder + QStringLiteral("/goldmine.sqlite")))
        return -6;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT 1 FROM USERS WHERE USERNAME = ? AND PASSWORD = ?"));
    q.addBindValue(QString::fromUtf8(user));
    q.addBindValue(QString::fromUtf8(password));
    // A wrong password gives the same code as an unknown user, and so does a database without a
    // USERS table.
    if (!q.exec() || !q.next())
        return -9;
    state().loaded = true;
    return 1;
}

Q_DECL_EXPORT int GMW_UnloadBDE(int)
{
    log(QStringLiteral("GMW_UnloadBDE"));
    state().loaded = false;
    return 0;
}

Q_DECL_EXPORT int GMW_SetSQLUserPass(const char *, const char *)
{
    if (auto code = injected("GMW_SetSQLUserPass"))
        return *code;
    return 1;
}

Q_DECL_EXPORT int GMW_DB_IsSQL() { return 1; }

Q_DECL_EXPORT std::intptr_t GMW_DB_Open(const char *table)
{
    // The injected code is returned in place of a handle, so a CODE of 0 looks to the caller like
    // a table that could not be opened.
    if (auto code = injected("GMW_DB_Open"))
        return *code;
    const QString name = tableOf(QString::fromUtf8(table));
    if (db().record(name).isEmpty())
        return 0;
    Table t;
    t.name = name;
    const std::intptr_t handle = state().nextHandle++;
    state().tables.insert(handle, t);
    return handle;
}

Q_DECL_EXPORT void GMW_DB_Close(std::intptr_t handle)
{
    log(QStringLiteral("GMW_DB_Close"));
    state().tables.remove(handle);
}

Q_DECL_EXPORT void GMW_DB_SetOrder(std::intptr_t handle, const char *tag)
{
    log(QStringLiteral("GMW_DB_SetOrder"));
    // Tested first because operator[] would insert an entry for an unknown handle. Only the key
    // changes; the current row and the last range stay.
    if (state().tables.contains(handle))
        state().tables[handle].key = keyOf(QString::fromUtf8(tag));
}

// Returns 1 on an exact match and 2 otherwise, leaving the cursor on the next greater key. With
// keys A and C, seeking B returns 2 and stands on C, while seeking D returns 2 with no current row
// (-1).
Q_DECL_EXPORT int GMW_DB_Seek(std::intptr_t handle, const char *key)
{
    if (auto code = injected("GMW_DB_Seek"))
        return *code;
    Table &t = state().tables[handle];
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?").arg(t.name, t.key));
    q.addBindValue(QString::fromUtf8(key));
    if (q.exec() && q.next()) {
        t.row = q.value(0).toLongLong();
        return 1;
    }
    QSqlQuery after(db());
    after.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 > ? ORDER BY %2 LIMIT 1").arg(t.name, t.key));
    after.addBindValue(QString::fromUtf8(key));
    t.row = after.exec() && after.next() ? after.value(0).toLongLong() : -1;
    return 2;
}

Q_DECL_EXPORT int GMW_DB_Range(std::intptr_t handle, const char *low, const char *high, const char *tag)
{
    if (auto code = injected("GMW_DB_Range"))
        return *code;
    Table &t = state().tables[handle];
    // The key stays in force after the call, so a later GMW_DB_Seek on this handle uses it too.
    t.key = keyOf(QString::fromUtf8(tag));
    QSqlQuery q(db());
    // Both bounds are included, and rowid settles the order of rows with equal keys.
    q.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 BETWEEN ? AND ? ORDER BY %2, rowid").arg(t.name, t.key));
    q.addBindValue(QString::fromUtf8(low));
    q.addBindValue(QString::fromUtf8(high));
    t.range.clear();
    if (q.exec()) {
        while (q.next())
            t.range << q.value(0).toLongLong();
    }
    // Stands before the first row, so a Skip without a Top lands on the first one. The current row
    // itself is not moved here, so one of the two has to be called before reading from the range.
    t.position = -1;
    return t.range.isEmpty() ? 0 : 1;
}

Q_DECL_EXPORT int GMW_DB_Top(std::intptr_t handle)
{
    Table &t = state().tables[handle];
    if (t.range.isEmpty())
        return 0;
    t.position = 0;
    t.row = t.range.first();
    return 1;
}

Q_DECL_EXPORT int GMW_DB_Skip(std::intptr_t handle, int)
{
    Table &t = state().tables[handle];
    // In a range of three rows, position 2 is the last: 2 + 1 >= 3 returns 0 and the cursor stays
    // where it is. The step is one row, whatever count is passed.
    if (t.position + 1 >= t.range.size())
        return 0;
    t.row = t.range.at(++t.position);
    return 1;
}

Q_DECL_EXPORT int GMW_DB_Read(std::intptr_t handle, const char *field, char *buffer, int size)
{
    Table &t = state().tables[handle];
    const QString column = QString::fromUtf8(field);
    if (!isColumn(t.name, column) || t.row < 0)
        return 0;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(column, t.name));
    q.addBindValue(t.row);
    if (!q.exec() || !q.next())
        return 0;
    // Leaves one byte for the terminator: with a size of 5, "Boston" is returned as "Bost". The
    // cut counts bytes, not characters, and size has to be at least 1.
    const QByteArray value = q.value(0).toString().toUtf8().left(size - 1);
    std::memcpy(buffer, value.constData(), size_t(value.size()));
    buffer[value.size()] = '\0';
    return 1;
}

Q_DECL_EXPORT int GMW_DB_Append(std::intptr_t handle, int)
{
    if (auto code = injected("GMW_DB_Append"))
        return *code;
    Table &t = state().tables[handle];
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO %1 (RECID) VALUES (?)").arg(t.name));
    // Pads the counter to six digits, so 7 gives "G000007". Taking the number from the handle
    // counter keeps these ids distinct while the library stays loaded.
    q.addBindValue(QStringLiteral("G%1").arg(state().nextHandle++, 6, 10, QLatin1Char('0')));
    if (!q.exec())
        return 0;
    // The new row becomes the current one, so the GMW_DB_Replace calls that follow fill it in.
    t.row = q.lastInsertId().toLongLong();
    return 1;
}

Q_DECL_EXPORT int GMW_DB_Replace(std::intptr_t handle, const char *field, const char *value, int)
{
    if (auto code = injected("GMW_DB_Replace"))
        return *code;
    Table &t = state().tables[handle];
    const QString column = QString::fromUtf8(field);
    // Without a current row or with an unknown column nothing is written and the answer is 0.
    if (!isColumn(t.name, column) || t.row < 0)
        return 0;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(t.name, column));
    q.addBindValue(QString::fromUtf8(value));
    q.addBindValue(t.row);
    return q.exec() ? 1 : 0;
}

// No locks are kept here; the call matters for its log line and for the failures that can be
// injected into it.
Q_DECL_EXPORT int GMW_DB_Unlock(std::intptr_t)
{
    if (auto code = injected("GMW_DB_Unlock"))
        return *code;
    return 1;
}

Q_DECL_EXPORT void GMW_DB_Delete(std::intptr_t handle)
{
    log(QStringLiteral("GMW_DB_Delete"));
    Table &t = state().tables[handle];
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(t.name));
    // The cursor keeps the deleted rowid. A Read that finds no such row returns 0, so callers
    // should move the cursor before they go on.
    q.addBindValue(t.row);
    q.exec();
}

Q_DECL_EXPORT std::intptr_t GMW_DS_Range(const char *table, const char *tag, const char *low, const char *high,
                                         const char *fields, const char *, const char *fsep, const char *rsep)
{
    if (auto code = injected("GMW_DS_Range"))
        return *code;
    const QString name = tableOf(QString::fromUtf8(table));
    const QString key = keyOf(QString::fromUtf8(tag));
    const QStringList columns = QString::fromUtf8(fields).split(QLatin1Char(';'));
    // The whole request fails on one unknown column, before any SQL is built from the names.
    for (const QString &column : columns) {
        if (!isColumn(name, column))
            return 0;
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), name);
    // Two empty bounds mean the whole table, sorted by the key.
    const bool ranged = *low || *high;
    // Only the column is turned to upper case, so callers must pass upper-case bounds: "SMITH" to
    // "SMITH" finds "Smith". GMW_DB_Range compares the stored text as it is.
    if (ranged)
        sql += QStringLiteral(" WHERE UPPER(%1) BETWEEN ? AND ?").arg(key);
    sql += QStringLiteral(" ORDER BY %1").arg(key);
    QSqlQuery q(db());
    q.prepare(sql);
    if (ranged) {
        q.addBindValue(QString::fromUtf8(low));
        q.addBindValue(QString::fromUtf8(high));
    }
    if (!q.exec())
        return 0;
    return newDataSet(q, fsep, rsep);
}

Q_DECL_EXPORT std::intptr_t GMW_DS_Query(const char *sql, const char *, const char *fsep, const char *rsep)
{
    if (auto code = injected("GMW_DS_Query"))
        return *code;
    QSqlQuery q(db());
    // The text goes to SQLite unchanged, so it has to be valid in SQLite's dialect.
    if (!q.exec(QString::fromUtf8(sql)))
        return 0;
    return newDataSet(q, fsep, rsep);
}

Q_DECL_EXPORT int GMW_DS_Fetch(std::intptr_t handle, char *buffer, int size, int count)
{
    if (auto code = injected("GMW_DS_Fetch"))
        return *code;
    DataSet &set = state().dataSets[handle];
    const int end = qMin(int(set.rows.size()), set.next + count);
    QString text;
    // The first line tells whether this portion reaches the end, and each value follows on a line
    // of its own. For the rows (A, B) and (C, D) fetched one at a time, the texts are "0", "A",
    // "B" and then "1", "C", "D", joined by newlines.
    if (set.fieldSeparator.isEmpty()) {
        text = end < set.rows.size() ? QStringLiteral("0") : QStringLiteral("1");
        for (int i = set.next; i < end; ++i) {
            for (const QString &value : set.rows.at(i))
                text += QLatin1Char('\n') + value;
        }
    } else {
        // The text opens with a record separator, and each value, the last of a row included, is
        // followed by a field separator. With "," and ";" the rows (A, B) and (C, D) give
        // ";A,B,;C,D,;", and a fetch past the end gives just ";".
        text = set.recordSeparator;
        for (int i = set.next; i < end; ++i) {
            for (const QString &value : set.rows.at(i))
                text += value + set.fieldSeparator;
            text += set.recordSeparator;
        }
    }
    const QByteArray bytes = text.toUtf8();
    // A null buffer asks for the size needed, terminator included. The position does not move, so
    // the next call with the same count delivers these rows. Such a size request also uses up an
    // injected failure.
    if (!buffer)
        return int(bytes.size()) + 1;
    // Too small a buffer leaves the position alone as well, so the caller can try again with a
    // larger one.
    if (bytes.size() + 1 > size)
        return -1;
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
    // Moved only after the copy, so no row is passed over by a call that did not deliver it. The
    // length returned leaves out the terminator, unlike the answer to a size request.
    set.next = end;
    return int(bytes.size());
}

Q_DECL_EXPORT void GMW_DS_Close(std::intptr_t handle)
{
    log(QStringLiteral("GMW_DS_Close"));
    state().dataSets.remove(handle);
}

} // extern "C"
