/*
 * Builds the ground every publisher test stands on, by running SetUp in a fixed order: the Qt
 * application, the base fixture's database, the schema, then the rows and folders. A derived
 * fixture calls this SetUp first and then adds its own tips with addTip, whose default product is
 * the row inserted here. The server and program folders lie inside one temporary folder that goes
 * away with the test object, and writeTags writes the tag files into that program folder.
 */
#pragma once
// A new database of the system's schema with hot tips, keywords and one
// operator whose password is kept as a hash, and a program folder holding
// the publisher's fixed files, for the publisher tests.
#include <dbfixture.h>
#include <newdb/newdatabase.h>
#include <passwords/userpasswords.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvtest {

// Creates the application once per process and never deletes it, so later tests find the first
// instance and go on using it.
inline void guiApplication()
{
    // QGuiApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals of one call.
    static int argc = 1;
    static char name[] = "tst_authoring_tippublisher";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

// A tip's RTF body with the text given.
inline QString rtfBody(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + text + QStringLiteral("\\par }");
}

class PublisherTest : public DbTest {
protected:
    void SetUp() override
    {
        guiApplication();
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns here normally, so it has to be checked
        // before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("first-secret");
        ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
        exec("INSERT INTO USERS (USERS_ID, OPERID) VALUES (701, 'PUBLISH')");
        ASSERT_TRUE(kv::SetUserPassword(*db, 701, QStringLiteral("Mixed Case pw"), kv::secrets::HashCost::Interactive).ok());
        exec("INSERT INTO CATEGORY (CATEGORY_ID, CATNAME) VALUES (61, 'Hardware')");
        exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODDESC) VALUES (62, 61, 'Printer X')");
        // The server path ends in a slash because names are appended to it directly, as in server
        // + "USERS"; the program path has none and is joined with filePath.
        server = dir.filePath("server") + '/';
        program = dir.filePath("program");
        QDir().mkpath(server + "USERS");
        copyProgramFiles(program);
    }

    // The fixed files installed with the program.
    static void copyProgramFiles(const QString &target)
    {
        const QString source = QStringLiteral(KV_TIPPUBLISHER_FILES);
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The path relative to the source is kept, so a file in templates/ lands in templates/
            // under the target as well.
            const QString to = QDir(target).filePath(QDir(source).relativeFilePath(path));
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(path, to);
        }
    }

    void addTip(int id, const QString &tipId, const QString &desc, const QString &text, const QStringList &keywords,
                const QString &attach = {}, int prod = 62)
    {
        exec("INSERT INTO HOTTIPS (HOTTIPS_ID, TIPID, TIPDESC, TIPMEMO, TIPATTACH, TIPSTATUS, PROD_ID, TIPLDATE) "
             "VALUES (:i, :t, :d, :m, :a, 'Active', :p, :l)",
             {{":i", id}, {":t", tipId}, {":d", desc}, {":m", rtfBody(text)}, {":a", attach.isEmpty() ? QVariant() : attach},
              {":p", prod}, {":l", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))}});
        // Key ids are the tip's id times 100 plus the keyword's place: tip 1 with two keywords
        // gets 100 and 101. Keywords must differ within a tip, because indexOf gives a repeated
        // one the same id.
        for (const QString &k : keywords)
            exec("INSERT INTO HTKEYS (HTKEYS_ID, HOTTIPS_ID, KEYWORD) VALUES (:k, :h, :w)",
                 {{":k", id * 100 + int(keywords.indexOf(k))}, {":h", id}, {":w", k}});
    }

    void writeTags(const QStringList &tips, const QStringList &attachments)
    {
        for (const auto &[name, lines] : {std::pair{QStringLiteral("HotTips.txt"), tips},
                                          std::pair{QStringLiteral("HTAttach.txt"), attachments}}) {
            QFile f(QDir(program).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (const QString &l : lines)
                f.write(l.toUtf8() + "\r\n");
        }
    }

    QTemporaryDir dir;
    QString server;
    QString program;
};

} // namespace kvtest
