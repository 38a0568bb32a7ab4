/*
 * Compares two views of the Inbox, the ".kve" files on disk and the EMAILINBOX rows, and gathers
 * the mismatches as lines of text instead of stopping at the first. Files are matched to messages
 * by the marker inside them, rows to files by name.
 */
#include "mailinchecks.h"

#include "mailcorpus.h"

#include <db/recordset.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kvtest::mailin {

QString inboxHoldsEachOnce(const MailInFolders &folders, int count)
{
    QStringList problems;
    const QStringList kve = MailInFolders::files(folders.inbox(), QStringLiteral(".kve"));
    QHash<int, QStringList> filesOf;
    for (const QString &path : kve) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            problems << QStringLiteral("cannot read ") + path;
            continue;
        }
        const QByteArray bytes = f.readAll();
        const int at = bytes.indexOf("X-Kv-Seq: ");
        if (at < 0) {
            problems << QStringLiteral("no marker in ") + path;
            continue;
        }
        // The marker text is 10 bytes long and 5 digits follow it, so "X-Kv-Seq: 00042" puts the
        // file under 42.
        filesOf[bytes.mid(at + 10, 5).toInt()] << QFileInfo(path).fileName();
    }
    for (int seq = 0; seq < count; ++seq)
        if (filesOf.value(seq).size() != 1)
            problems << QStringLiteral("message %1 is in %2 inbox files").arg(seq).arg(filesOf.value(seq).size());
    // Also catches a file numbered `count` or higher, which the loop above never looks up.
    if (kve.size() != count)
        problems << QStringLiteral("%1 inbox files for %2 messages").arg(kve.size()).arg(count);

    auto rows = folders.database()->query(QStringLiteral("select EMAILMESSAGE from EMAILINBOX"));
    if (!rows)
        return rows.error();
    QSet<QString> names;
    int rowCount = 0;
    for (auto &rs = *rows.value(); !rs.eof(); rs.next()) {
        ++rowCount;
        const QString name = rs.value(QStringLiteral("EMAILMESSAGE")).toString();
        // Names are compared in upper case, so two rows that differ only in case count as
        // duplicates.
        if (names.contains(name.toUpper()))
            problems << QStringLiteral("two rows for ") + name;
        names.insert(name.toUpper());
        if (!QFile::exists(folders.inbox() + name))
            problems << QStringLiteral("row without file: ") + name;
    }
    if (rowCount != count)
        problems << QStringLiteral("%1 rows for %2 messages").arg(rowCount).arg(count);
    return problems.mid(0, 20).join(QLatin1Char('\n'));
}

} // namespace kvtest::mailin
