// A stand-in for GoldMine's XML API object, written from the requests the
// link sends: it answers them over an SQLite file "goldmine.sqlite" in the
// database folder (ComDir) that the login names. Every request is appended
// to "calls.log" in that folder (one line each, line breaks shown as "\n").
// Failures are injected through the table KV_FAIL(CALL, CODE, TEXT,
// REMAINING): the next REMAINING requests of that call are answered with
// that status code and text, or fail as a call when CODE is "HRESULT".

#include <gmxlink/goldminedata.h>

#include <contract/linkplugin.h>

#include <QAtomicInt>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QXmlStreamReader>

namespace {

using kv::Result;
using kv::cmlinks::gmx::IGoldMineData;

// One type serves both kinds of area. A DS_Query fills only the rows; a DB_Open fills only the
// table, and later calls then move the key column and the row id.
struct Area {
    QList<QList<QPair<QString, QString>>> rows; // a query's result
    QString table;                              // an opened table
    QString keyColumn = QStringLiteral("ACCOUNTNO");
    // No row is current until a seek or an append sets one.
    qint64 rowId = -1;
};

// What GoldMine keeps for the whole process.
struct ProcessState {
    // Set by a successful LoadBDE or Login, cleared by UnloadBDE, and tested only when a Login
    // arrives.
    bool loaded = false;
    int nextSession = 100;
    // Leads from a session number to its database folder. Logout leaves the entry here, so an
    // UnloadBDE sent with that session can still be placed and logged.
    QHash<int, QString> sessionFolders;
    // One counter numbers query areas, table areas and new record ids alike, so names never repeat
    // within the process: for example DS1, then DB2, then R000003.
    int nextArea = 1;
    QHash<QString, Area> areas;
};

// Shared by the API objects of the process, so a session opened through one is known to the next.
// It is built on first use.
ProcessState &state()
{
    static ProcessState s;
    return s;
}

QString esc(const QString &text) { return text.toHtmlEscaped(); }

struct Request {
    QString call;
    // Empty when the request has no SessionID, as with the calls that open a session. An attribute
    // that is not a number reads as 0.
    std::optional<int> session;
    QMap<QString, QString> data;
};

// Reads the call name, the session and the named data values. A name given twice keeps its last
// value, and CDATA arrives as ordinary text because readElementText joins it.
std::optional<Request> parse(const QString &text)
{
    Request request;
    QXmlStreamReader xml(text);
    QString name;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("GMAPI")) {
            request.call = xml.attributes().value(QLatin1String("call")).toString();
            if (xml.attributes().hasAttribute(QLatin1String("SessionID")))
                request.session = xml.attributes().value(QLatin1String("SessionID")).toInt();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("data")) {
            name = xml.attributes().value(QLatin1String("name")).toString();
            request.data.insert(name, xml.readElementText());
        }
    }
    // Catches documents that break off as well as those without a GMAPI call. The loop also ends
    // on an error, so reaching the end proves nothing by itself.
    if (xml.hasError() || request.call.isEmpty())
        return std::nullopt;
    return request;
}

class GoldMineDataDouble final : public kv::cmlinks::LinkObject<IGoldMineData> {
public:
    // Order matters: find the folder, log, open the database, look for an injected failure, and
    // only then act. Refusals travel as a status code inside a successful result; only an injected
    // "HRESULT" makes the call itself fail.
    Result<QString> ExecuteCommand(const QString &text) override
    {
        const auto request = parse(text);
        if (!request)
            return answer(QStringLiteral("-1"), QStringLiteral("Bad request"));
        // Only the two calls that open a session name their folder. The others are placed by their
        // session number, and without a known one they are answered before anything is logged.
        QString folder;
        if (request->call == QLatin1String("LoadBDE") || request->call == QLatin1String("Login"))
            folder = request->data.value(QStringLiteral("ComDir"));
        else if (request->session)
            folder = state().sessionFolders.value(*request->session);
        if (folder.isEmpty())
            return answer(QStringLiteral("-2"), QStringLiteral("No such session"));
        // Logged before the database is opened, so requests that fail from here on still appear in
        // the log.
        log(folder, text);
        QSqlDatabase db = open(folder);
        if (!db.isOpen())
            return answer(QStringLiteral("-3"), QStringLiteral("No GoldMine database in ") + folder);
        // Comes before handle, so an injected failure leaves sessions, areas and tables as they
        // were.
        if (auto injected = failure(db, request->call))
            return *injected;
        return handle(db, *request, folder);
    }

    ~GoldMineDataDouble() override
    {
        // The temporary handle that closes the connection is gone by the end of its statement. Qt
        // requires that before removeDatabase, which complains about connections still in use.
        for (const QString &name : std::as_const(m_connections)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

private:
    // Code and text are escaped here, while data is inserted as it stands because it is already
    // markup. Null data leaves the element out altogether; an empty but non-null string would
    // write an empty one.
    static QString answer(const QString &code, const QString &text, const QString &data = QString(),
                          std::optional<int> session = std::nullopt)
    {
        QString out = QStringLiteral("<GMAPI");
        if (session)
            out += QStringLiteral(" SessionID=\"%1\"").arg(*session);
        out += QStringLiteral("><status code=\"%1\">%2</status>").arg(esc(code), esc(text));
        if (!data.isNull())
            out += QStringLiteral("<data>") + data + QStringLiteral("</data>");
        return out + QStringLiteral("</GMAPI>");
    }

    void log(const QString &folder, const QString &text)
    {
        QFile file(folder + QStringLiteral("/calls.log"));
        if (file.open(QIODevice::Append))
            file.write(QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")).toUtf8() + '\n');
    }

    QSqlDatabase open(const QString &folder)
    {
        // The object's address keeps two API objects on the same folder from sharing a connection,
        // and the folder gives one object a connection per database.
        const QString name = QStringLiteral("gmx-double-%1-").arg(quintptr(this)) + folder;
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder + QStringLiteral("/goldmine.sqlite"));
        // SQLite would create a missing file on opening. Skipping the open leaves the connection
        // closed, which becomes status -3.
        if (QFile::exists(db.databaseName()))
            db.open();
        m_connections << name;
        return db;
    }

    // An empty answer means "carry on". That also covers a database without the KV_FAIL table,
    // where the query simply fails.
    std::optional<Result<QString>> failure(QSqlDatabase &db, const QString &call)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT rowid, CODE, TEXT FROM KV_FAIL WHERE CALL = ? AND REMAINING > 0 LIMIT 1"));
        q.addBindValue(call);
        if (!q.exec() || !q.next())
            return std::nullopt;
        QSqlQuery used(db);
        // Uses up one injection: a row with REMAINING 2 fails two requests, drops to 0 and no
        // longer matches.
        used.prepare(QStringLiteral("UPDATE KV_FAIL SET REMAINING = REMAINING - 1 WHERE rowid = ?"));
        used.addBindValue(q.value(0));
        used.exec();
        if (q.value(1).toString() == QLatin1String("HRESULT"))
            return Result<QString>(kv::Error{q.value(2).toString()});
        return Result<QString>(answer(q.value(1).toString(), q.value(2).toString()));
    }

    static QString rowsXml(const QList<QList<QPair<QString, QString>>> &rows)
    {
        QString out = QStringLiteral("<records name=\"Rows\">");
        for (const auto &row : rows) {
            out += QStringLiteral("<row>");
            for (const auto &field : row)
                out += QStringLiteral("<field name=\"%1\">%2</field>").arg(esc(field.first), esc(field.second));
            out += QStringLiteral("</row>");
        }
        return out + QStringLiteral("</records>");
    }

    // Column names cannot be bound as values, so a name from a request is checked against the
    // table before it goes into the statement. The lookup ignores case, so City finds CITY.
    static bool hasColumn(QSqlDatabase &db, const QString &table, const QString &column)
    {
        const QSqlRecord record = db.record(table);
        return !record.isEmpty() && record.indexOf(column) >= 0;
    }

    // Calls that need no area come first, then the area is looked up once for the rest. An unknown
    // call therefore reaches the last line only if it names an existing area; otherwise it gets
    // -11.
    QString handle(QSqlDatabase &db, const Request &r, const QString &folder)
    {
        ProcessState &s = state();
        const QString &call = r.call;
        if (call == QLatin1String("LoadBDE") || call == QLatin1String("Login")) {
            // Login requires a loaded engine, while LoadBDE loads it and opens a session in one
            // go. The first caller thus needs only LoadBDE and a later one only Login.
            if (call == QLatin1String("Login") && !s.loaded)
                return answer(QStringLiteral("-4"), QStringLiteral("The data engine is not loaded"));
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT 1 FROM USERS WHERE USERNAME = ? AND PASSWORD = ?"));
            q.addBindValue(r.data.value(QStringLiteral("User")));
            q.addBindValue(r.data.value(QStringLiteral("Password")));
            if (!q.exec() || !q.next())
                return answer(QStringLiteral("0"), QStringLiteral("Invalid user name or password"));
            s.loaded = true;
            const int id = s.nextSession++;
            s.sessionFolders.insert(id, folder);
            return answer(QStringLiteral("1"), QStringLiteral("Logged in"), QString(), id);
        }
        if (call == QLatin1String("Logout"))
            return answer(QStringLiteral("1"), QStringLiteral("Logged out"));
        if (call == QLatin1String("UnloadBDE")) {
            s.loaded = false;
            return answer(QStringLiteral("1"), QStringLiteral("Unloaded"));
        }
        const QString areaName = r.data.value(QStringLiteral("Area"));
        if (call == QLatin1String("DS_Query")) {
            QSqlQuery q(db);
            // Runs the statement exactly as the link wrote it, so faulty quoting shows up as
            // status -10 with SQLite's message.
            if (!q.exec(r.data.value(QStringLiteral("SQL"))))
                return answer(QStringLiteral("-10"), q.lastError().text());
            Area area;
            // The whole result is copied now, so later changes to the tables do not alter what a
            // fetch returns. NULL becomes an empty string.
            while (q.next()) {
                QList<QPair<QString, QString>> row;
                for (int i = 0; i < q.record().count(); ++i)
                    row.append({q.record().fieldName(i), q.value(i).toString()});
                area.rows.append(row);
            }
            const QString name = QStringLiteral("DS%1").arg(s.nextArea++);
            s.areas.insert(name, area);
            // The area's name travels as the status text, and the client has to send it back in
            // the calls that follow.
            return answer(QStringLiteral("1"), name);
        }
        if (!s.areas.contains(areaName) && call != QLatin1String("DB_Open"))
            return answer(QStringLiteral("-11"), QStringLiteral("No such area ") + areaName);
        // A reference into the hash, which an insert may invalidate. The branch below that inserts
        // an area does not use it afterwards.
        Area &area = s.areas[areaName];
        if (call == QLatin1String("DS_Fetch")) {
            const int count = r.data.value(QStringLiteral("RecordCount")).toInt();
            // Starts at the first row each time, so repeating a fetch repeats the rows. A count
            // above the number of rows gives them all; a missing count reads as 0 and gives none.
            return answer(QStringLiteral("1"), QStringLiteral("Fetched"), rowsXml(area.rows.mid(0, count)));
        }
        if (call == QLatin1String("DS_Close") || call == QLatin1String("DB_Close")) {
            s.areas.remove(areaName);
            return answer(QStringLiteral("1"), QStringLiteral("Closed"));
        }
        if (call == QLatin1String("DB_Open")) {
            const QString table = r.data.value(QStringLiteral("Table"));
            if (db.record(table).isEmpty())
                return answer(QStringLiteral("-12"), QStringLiteral("No table ") + table);
            Area opened;
            opened.table = table;
            const QString name = QStringLiteral("DB%1").arg(s.nextArea++);
            s.areas.insert(name, opened);
            return answer(QStringLiteral("1"), name);
        }
        if (call == QLatin1String("DB_SetOrder")) {
            const QString tag = r.data.value(QStringLiteral("Tag")).toUpper();
            // Only CALRECID selects the record id; any other tag, such as CONTACC, means the
            // account number.
            area.keyColumn = tag == QLatin1String("CALRECID") ? QStringLiteral("RECID") : QStringLiteral("ACCOUNTNO");
            return answer(QStringLiteral("1"), QStringLiteral("Order set"));
        }
        if (call == QLatin1String("DB_Seek")) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?").arg(area.table, area.keyColumn));
            q.addBindValue(r.data.value(QStringLiteral("Expression")));
            // Not found is status 3, different from the codes for real faults, and leaves the
            // current row where it was.
            if (!q.exec() || !q.next())
                return answer(QStringLiteral("3"), QStringLiteral("Not found"));
            area.rowId = q.value(0).toLongLong();
            return answer(QStringLiteral("1"), QStringLiteral("Found"));
        }
        if (call == QLatin1String("DB_Append")) {
            QSqlQuery q(db);
            // The number is padded to six digits, so counter 7 gives R000007. The row starts with
            // this id alone, and DB_Replace calls fill in the rest.
            const QString recId = QStringLiteral("R%1").arg(s.nextArea++, 6, 10, QLatin1Char('0'));
            q.prepare(QStringLiteral("INSERT INTO %1 (RECID) VALUES (?)").arg(area.table));
            q.addBindValue(recId);
            if (!q.exec())
                return answer(QStringLiteral("0"), q.lastError().text());
            area.rowId = q.lastInsertId().toLongLong();
            return answer(QStringLiteral("1"), recId);
        }
        if (call == QLatin1String("DB_Replace")) {
            const QString field = r.data.value(QStringLiteral("Field"));
            if (!hasColumn(db, area.table, field))
                return answer(QStringLiteral("-13"), QStringLiteral("No field ") + field);
            QSqlQuery q(db);
            // Table and column are written into the text, the first checked by DB_Open and the
            // second just above; the value and row are bound.
            q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(area.table, field));
            q.addBindValue(r.data.value(QStringLiteral("NewValue")));
            q.addBindValue(area.rowId);
            if (!q.exec())
                return answer(QStringLiteral("-14"), q.lastError().text());
            return answer(QStringLiteral("1"), QStringLiteral("Replaced"));
        }
        if (call == QLatin1String("DB_Delete")) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(area.table));
            q.addBindValue(area.rowId);
            q.exec();
            return answer(QStringLiteral("1"), QStringLiteral("Deleted"));
        }
        if (call == QLatin1String("DB_Unlock"))
            return answer(QStringLiteral("1"), QStringLiteral("Unlocked"));
        return answer(QStringLiteral("-20"), QStringLiteral("Unknown call ") + call);
    }

    // Names of the connections this object added, kept so the destructor can remove them from Qt's
    // global list.
    QStringList m_connections;
};

} // namespace

KV_LINK_MODULE("{B92C7DC6-5072-4CC3-B8F3-45831508F3B5}", GoldMineDataDouble)
