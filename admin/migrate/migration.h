#pragma once

// KvMigrate's data module (TData) without widgets: the old (version 4) and
// new server folders, the analysis of the old installation and the three
// moves: the database file, the inquiries' linked files, the mail folders.
//
// Every copy and rename is checked and stops the move with a message that
// says what failed: a target that exists already, a file that another
// program holds locked (in use), a copy whose bytes differ, a rename the
// system refused. Nothing is deleted. A file is copied under a temporary
// name and then linked to its final name, so a target never appears half
// written and an existing target is never overwritten.
//
// Paths stored in the database keep their case: a moved link is the new
// server folder followed by the rest of the old path as it was written, so
// that it names the copied file on a case-sensitive file system as well.

#include <core/result.h>
#include <db/connection.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::registry {
class Registry;
}

namespace kv::migrate {

enum class MoveOption { Database = 1, Links = 2, Email = 4 };

// The five mail and link folders, in the order the e-mail page handles them.
enum class Folder { Inbox, Outbox, Sent, Deleted, Linked };

class TData {
public:
    using Clock = std::function<QDateTime()>;

    TData(registry::Registry &registry, Clock clock = {});

    // Step 1 of the analysis: the two server folders from the registry and
    // the database of the old installation (else the new one).
    [[nodiscard]] Result<void> readRegistry();
    // Step 2: the mail and link folders and the send method.
    [[nodiscard]] Result<void> loadConfigurationPaths();
    // Step 3: how many links lie under the old folder.
    [[nodiscard]] Result<int> countOldLinks();
    // Closes the database the analysis read (it may be the one that moves).
    void closeAnalysis() { m_analysis.reset(); }

    QString OldServerDir() const { return m_oldDir; }
    QString NewServerDir() const { return m_newDir; }
    QString EmailSendMethod() const { return m_sendMethod; }
    QString folder(Folder f) const { return m_folders[int(f)]; }
    int oldLinks() const { return m_oldLinks; }

    // The options page: each box is offered when its move can be done.
    bool databaseMovable() const;
    bool linksMovable() const;
    bool emailMovable() const;

    // "kelvaro4_" + yyyymmddhhmm + ".mdb".
    QString renamedDatabaseName() const;

    // The database page's three steps.
    [[nodiscard]] Result<void> copyDatabase();
    [[nodiscard]] Result<void> renameOldDatabase();
    [[nodiscard]] Result<void> updateConnectionStrings();
    // The links page: `progress` sees each link's id.
    [[nodiscard]] Result<int> moveLinks(const std::function<void(qint64 linkId, int done, int total)> &progress = {});
    // The e-mail page: one folder (a folder outside the old one is skipped: false).
    bool folderUnderOld(Folder f) const;
    [[nodiscard]] Result<void> moveFolder(Folder f);
    // The finish page's "Remove from Kelvaro Tools Menu".
    [[nodiscard]] Result<void> markMoved(const QString &computer, const QString &user);

    // The data link files of the two installations.
    QString oldDataLink() const;
    QString newDataLink() const;

private:
    [[nodiscard]] Result<std::shared_ptr<db::Connection>> openNew() const;
    [[nodiscard]] Result<void> writeSetting(const QString &group, const QString &name, const QString &value);
    QString localOld(const QString &stored) const;
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    registry::Registry &m_registry;
    Clock m_clock;
    QString m_oldDir; // as stored, with a trailing separator; empty: no old installation
    QString m_newDir;
    QString m_sendMethod;
    QString m_folders[5];
    int m_oldLinks = 0;
    std::shared_ptr<db::Connection> m_analysis; // the database the analysis read
    QDateTime m_started;
};

// Copies `from` to `to`, which must not exist: the bytes go to a temporary
// file beside the target that is synced and then linked to its name. Fails
// when the source is in use (another process holds a lock on it), when the
// target exists ("The specified file already exists"), or when the copy
// differs from the source.
[[nodiscard]] Result<void> copyFileChecked(const QString &from, const QString &to);
// True while another process holds a lock on the file (a database or mail
// program working on it).
bool fileInUse(const QString &path);
// `path` with the prefix `oldPrefix` (compared without regard to case, "\"
// and "/" alike) replaced by `newPrefix`; the rest keeps its case.
QString replacePrefix(const QString &path, const QString &oldPrefix, const QString &newPrefix);

namespace migratetexts {
inline QString oldKey() { return QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4"); }
inline QString newKey() { return QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 5"); }
inline QString fileExists() { return QStringLiteral("The specified file already exists"); }
inline QString inUse()
{
    return QStringLiteral("The file %1 is in use by another program. Make sure that all users are out of Kelvaro and that "
                          "KvScheduler is closed, then run the upgrade again.");
}
} // namespace migratetexts

} // namespace kv::migrate
