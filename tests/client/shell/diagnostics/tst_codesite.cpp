/*
 * Checks when the log manager writes and where, using temporary folders in place of the program
 * and documents folders. Each test writes a debug.ini, builds a manager over both folders, sends a
 * line and reads the log file back while the manager is still alive, so a sent line must reach the
 * disk without waiting for the manager to end.
 */
#include <diagnostics/codesitemanager.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::diagnostics;

namespace {
// Leaving the function closes the file, so its text is complete before a manager is built.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(CodeSiteManager, SwitchedByDebugIni)
{
    QTemporaryDir program;
    QTemporaryDir docs;
    {
        // Without a debug.ini logging stays off.
        TdmCodeSiteManager none(program.path(), docs.path());
        EXPECT_FALSE(none.loggingEnabled());
    }
    // remote with an empty file path logs into the documents folder.
    writeFile(QDir(program.path()).filePath(QStringLiteral("debug.ini")), "[control]\r\ncodesite=1\r\nremote=1\r\nfilepath=\r\n");
    TdmCodeSiteManager manager(program.path(), docs.path());
    EXPECT_TRUE(manager.loggingEnabled());
    EXPECT_EQ(manager.logFolder(), docs.path());
    manager.send(QStringLiteral("connect Password=abc"));
    QFile log(manager.logFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Begin Logging"));
    EXPECT_TRUE(text.contains("Password=*****"));
    // Looks through the whole log, so the password may not slip in beside its masked form either.
    EXPECT_FALSE(text.contains("abc"));
}

TEST(CodeSiteManager, FilePathMayNameTheDocumentsFolder)
{
    QTemporaryDir program;
    QTemporaryDir docs;
    writeFile(QDir(program.path()).filePath(QStringLiteral("debug.ini")),
              "[control]\r\ncodesite=1\r\nremote=1\r\nfilepath=$(mydocs)/Logs\r\n");
    TdmCodeSiteManager manager(program.path(), docs.path());
    // The test never creates the Logs folder, so opening the log below also shows that the manager
    // made it.
    EXPECT_EQ(manager.logFolder(), docs.path() + QStringLiteral("/Logs"));
    manager.send(QStringLiteral("one line"));
    QFile log(manager.logFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << manager.logFileName().toStdString();
    EXPECT_TRUE(log.readAll().contains("one line"));
}
