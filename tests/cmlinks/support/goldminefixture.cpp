/*
 * Builds a small SQLite database in a temporary folder and lets a test query it, change it, plant
 * failures in it and read the call log kept beside it. The folder holds all the state: each access
 * opens its own connection to the file and drops it again before returning. SQL errors are
 * reported as non-fatal test failures, so a test runs on after one. The log is read by two
 * methods, one of which deletes it, so their order matters.
 */
#include "goldminefixture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace kvtest {

namespace {

// The statements run one by one in this order, so a table has to come before the rows put into it.
// Adjacent literals without a comma form one statement. In CONTSUPP, row s3 holds its address in
// two pieces, CONTSUPREF and ADDRESS1, and its LINKACCT p1 is the RECID of an additional person
// inserted by the next statement.
const char *const kSchema[] = {
    "CREATE TABLE USERS (USERNAME TEXT, PASSWORD TEXT)",
    "CREATE TABLE CONTACT1 (RECID TEXT, ACCOUNTNO TEXT, COMPANY TEXT, CONTACT TEXT, LASTNAME TEXT, PHONE1 TEXT,"
    " ADDRESS1 TEXT, CITY TEXT, STATE TEXT, ZIP TEXT, COUNTRY TEXT, DEPARTMENT TEXT, KEY1 TEXT, KEY2 TEXT,"
    " KEY3 TEXT, KEY4 TEXT, KEY5 TEXT)",
    "CREATE TABLE CONTACT2 (RECID TEXT, ACCOUNTNO TEXT, UFIRSTBUY TEXT, UNOTE TEXT)",
    "CREATE TABLE CONTSUPP (RECID TEXT, ACCOUNTNO TEXT, RECTYPE TEXT, CONTACT TEXT, CONTSUPREF TEXT,"
    " ADDRESS1 TEXT, LINKACCT TEXT, PHONE TEXT, FAX TEXT, CITY TEXT, STATE TEXT, ZIP TEXT)",
    "CREATE TABLE CONTUDEF (FIELD_NAME TEXT, DBFNAME TEXT, FIELDDESC TEXT, FIELD_TYPE TEXT, FIELD_LEN TEXT,"
    " LOCALLABEL TEXT)",
    "CREATE TABLE CAL (RECID TEXT, USERID TEXT, ACCOUNTNO TEXT, RECTYPE TEXT, COMPANY TEXT, ACTVCODE TEXT,"
    " CREATEBY TEXT, CREATEAT TEXT, CREATEON TEXT, ONTIME TEXT, ONDATE TEXT, NOTES TEXT, REF TEXT)",
    "CREATE TABLE CONTHIST (RECID TEXT, USERID TEXT, ACCOUNTNO TEXT, RECTYPE TEXT, SRECTYPE TEXT, ACTVCODE TEXT,"
    " CREATEBY TEXT, CREATEAT TEXT, CREATEON TEXT, ONTIME TEXT, ONDATE TEXT, NOTES TEXT, REF TEXT, RESULTCODE TEXT)",
    "CREATE TABLE SPFILES (DirName TEXT, DirPath TEXT)",
    "CREATE TABLE KV_FAIL (CALL TEXT, CODE TEXT, TEXT TEXT, REMAINING INTEGER)",
    "INSERT INTO USERS VALUES ('MASTER', 'SECRET'), ('ANN', 'PW2')",
    "INSERT INTO CONTACT1 (RECID, ACCOUNTNO, COMPANY, CONTACT, LASTNAME, PHONE1, CITY) VALUES"
    " ('r1', 'A1', 'Hara Trading', 'Ann O''Hara', 'O''Hara', '555-0100', 'Cork'),"
    " ('r2', 'A2', 'Blue Ltd', 'Bob Blue', 'Blue', '555-0200', 'Leeds')",
    "INSERT INTO CONTACT2 VALUES ('c1', 'A1', '20240315', 'first'), ('c2', 'A2', '00000000', '')",
    "INSERT INTO CONTSUPP (RECID, ACCOUNTNO, RECTYPE, CONTACT, CONTSUPREF, ADDRESS1, LINKACCT, ZIP) VALUES"
    " ('s1', 'A1', 'P', 'E-Mail Address', 'ann@example.com', '', '', '010'),"
    " ('s2', 'A2', 'P', 'E-Mail Address', 'bob@example.com', 'bob@example.com (work)', '', '010'),"
    " ('s3', 'A1', 'P', 'E-Mail Address', 'cara@exam', 'ple.com', 'p1', ''),"
    " ('s4', 'A1', 'P', 'E-Mail Address', 'ann.o@other.org', 'alias ann@example.com', '', '000')",
    "INSERT INTO CONTSUPP (RECID, ACCOUNTNO, RECTYPE, CONTACT, PHONE, FAX, CITY, STATE, ZIP) VALUES"
    " ('p1', 'A1', 'C', 'Cara Hill', '555-0111', '555-0112', 'Cork', 'CO', 'T12'),"
    " ('p2', 'A1', 'C', 'Dan Hill', '555-0113', '', 'Cork', 'CO', 'T12')",
    "INSERT INTO CONTUDEF VALUES ('Company','Contact1','Company','C','40',''), ('Contact','Contact1','Contact','C','40',''),"
    " ('LastName','Contact1','Last Name','C','25',''), ('Phone1','Contact1','Phone','C','25',''),"
    " ('Address1','Contact1','Address','C','40',''), ('City','Contact1','City','C','30',''),"
    " ('State','Contact1','State','C','20',''), ('Zip','Contact1','Zip','C','10',''),"
    " ('Country','Contact1','Country','C','20',''), ('Department','Contact1','Department','C','35',''),"
    " ('KEY1','Contact1','Key 1','C','20',''), ('KEY2','Contact1','Key 2','C','20',''),"
    " ('Key3','Contact1','Key 3','C','20',''), ('Key4','Contact1','Key 4','C','20',''),"
    " ('Key5','Contact1','Key 5','C','20',''), ('UFIRSTBUY','Contact2','First purchase','D','8','')",
};

} // namespace

GoldMineFolder::GoldMineFolder()
{
    // Qt keeps connections by name for the whole process, and adding a name again replaces the old
    // connection. The folder path keeps the names of two fixtures apart.
    const QString name = QStringLiteral("fixture-") + m_dir.path();
    {
        // The database handle and the query live in this inner block because they must be gone
        // before removeDatabase is called; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("goldmine.sqlite")));
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char *statement : kSchema)
            EXPECT_TRUE(q.exec(QString::fromLatin1(statement))) << statement;
        // This row set is built here and not in kSchema because the folder's path is known only at
        // run time. The path goes between single quotes, so it must not contain one.
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO SPFILES VALUES ('Main', '%1'), ('Sql', 'GMSQL:'),"
                                          " ('Drive', 'C:\\GM\\Other'), ('Gone', '')")
                               .arg(path())));
    }
    QSqlDatabase::removeDatabase(name);
}

void GoldMineFolder::exec(const QString &sql) { rows(sql); }

QStringList GoldMineFolder::rows(const QString &sql)
{
    QStringList out;
    const QString name = QStringLiteral("rows-") + m_dir.path();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("goldmine.sqlite")));
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        // A statement that is not a SELECT yields no rows, which lets exec share this method; the
        // list is then empty.
        while (q.isSelect() && q.next()) {
            QStringList values;
            // For example, SELECT RECID, CITY FROM CONTACT1 WHERE RECID = 'r1' gives the one entry
            // "r1|Cork". A NULL becomes an empty text.
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

void GoldMineFolder::fail(const QString &call, const QString &code, int times)
{
    // Each call adds a row with its own REMAINING count and leaves earlier rows for the same call
    // in place. The texts are pasted between quotes, so they must not contain a single quote.
    exec(QStringLiteral("INSERT INTO KV_FAIL VALUES ('%1', '%2', 'Injected failure', %3)").arg(call, code).arg(times));
}

QStringList GoldMineFolder::calls()
{
    QFile file(m_dir.filePath(QStringLiteral("calls.log")));
    QStringList names;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            // An XML request names its call in "call"; the client library's log
            // lines start with the entry point's name.
            const int at = line.indexOf("call=\"");
            // The marker is 6 characters long. With the marker at 10 and the closing quote at 21,
            // the name starts at 16 and has 21 - 10 - 6 = 5 characters.
            if (at >= 0)
                names << QString::fromUtf8(line.mid(at + 6, line.indexOf('"', at + 6) - at - 6));
            else if (!line.isEmpty())
                names << QString::fromUtf8(line.split(' ').first());
        }
    }
    // Deleting the log makes the next look start afresh. It also takes the requests away from
    // lastRequest, so ask for those first.
    file.remove();
    return names;
}

QString GoldMineFolder::lastRequest(const QString &call)
{
    QFile file(m_dir.filePath(QStringLiteral("calls.log")));
    QString found;
    if (file.open(QIODevice::ReadOnly)) {
        // Reads to the end and keeps overwriting, so the latest match wins; without a match or a
        // log the result is empty. The log stays in place.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.contains(QStringLiteral("call=\"%1\"").arg(call).toUtf8()))
                found = QString::fromUtf8(line);
        }
    }
    return found;
}

QString GoldMineFolder::configuration(const QString &extra) const
{
    // The extra text follows "helpdesk" directly, so it has to begin with CR LF to start a setting
    // of its own.
    return QStringLiteral("SysDir=/gm/sys\r\nGoldDir=/gm/gold\r\nDefaultDatabase=%1\r\nGMNoteUserName=helpdesk%2")
        .arg(path(), extra);
}

} // namespace kvtest
