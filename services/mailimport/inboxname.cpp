/*
 * Picks the Inbox base name of a drop file so that two different messages never share one.
 * inboxNameFor starts with the drop file's own name and takes further candidates from
 * nextInboxName, checking each against the names claimed in this run, the Inbox files and the
 * EMAILINBOX rows. It stops at a name that is free or already holds the same bytes. upperCaseNames
 * and knownRows collect files and rows beforehand, which spares folder searches and single
 * queries.
 */
#include "inboxname.h"

#include <services/common/postoffice.h>
#include <db/connection.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace kv::services {

namespace {

// The same file, or two files with the same bytes.
bool sameContent(const QString &a, const QString &b)
{
    if (sameFile(a, b))
        return true;
    // A differing size settles it without reading; a missing file fails at the open below and
    // counts as different.
    if (QFileInfo(a).size() != QFileInfo(b).size())
        return false;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    // The other file may have grown since the sizes were compared; bytes left over make the two
    // different.
    return fb.atEnd();
}

} // namespace

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    // An inode number is unique only within its device, so both must match. A path that stat
    // cannot read gives false.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString nextInboxName(const QString &dropBaseName, int step)
{
    // yyyymmddhhnnsszzz + the server's message number: the time stamp moves on.
    static const QRegularExpression stamped(QStringLiteral("^(\\d{17})(\\d{3,})$"));
    const QRegularExpressionMatch m = stamped.match(dropBaseName);
    if (m.hasMatch()) {
        const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddHHmmsszzz"));
        // With step 1, "20240131235959999001" becomes "20240201000000000001": the date rolls over
        // and the trailing "001" is kept. Digits that form no real date, such as month 13, get the
        // suffix instead.
        if (t.isValid())
            return t.addMSecs(step).toString(QStringLiteral("yyyyMMddHHmmsszzz")) + m.captured(2);
    }
    return dropBaseName + QStringLiteral("_%1").arg(step);
}

QSet<QString> upperCaseNames(const QString &folder)
{
    QSet<QString> names;
    // Hidden and system entries are listed too: inboxNameFor skips its file lookups for a name
    // missing from this set.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        names.insert(name.toUpper());
    return names;
}

Result<KnownRows> knownRows(db::Connection &database, const QStringList &messageFileNames)
{
    // A few hundred bound names a statement, well inside every engine's limit.
    constexpr qsizetype chunk = 250;
    KnownRows known;
    // 500 names take two statements, and the marks start again at :m0 in each. An empty list asks
    // nothing.
    for (qsizetype first = 0; first < messageFileNames.size(); first += chunk) {
        const QStringList names = messageFileNames.mid(first, chunk);
        QStringList marks;
        db::Params params;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString mark = QStringLiteral(":m%1").arg(i);
            marks << mark;
            params.append({mark, names.at(i)});
        }
        auto rows = database.query(
            QStringLiteral("select EMAILMESSAGE from EMAILINBOX where EMAILMESSAGE in (%1)").arg(marks.join(QLatin1Char(','))),
            params);
        if (!rows)
            return rows.failure();
        for (db::RecordSet &set = *rows.value(); !set.eof(); set.next())
            known.withRows.insert(set.value(0).toString());
        // Names without a row are recorded as well, so that "asked, but no row" differs from "not
        // asked yet".
        for (const QString &name : names)
            known.asked.insert(name);
    }
    return known;
}

Result<InboxName> inboxNameFor(const QString &dropPath, const MessageFolder &inbox, db::Connection &database,
                               const QSet<QString> &present, const QSet<QString> &claimed, const KnownRows *known)
{
    const QString dropBase = messageBaseName(QFileInfo(dropPath).fileName());
    QString candidate = dropBase;
    for (int step = 1; step <= 100000; ++step) {
        const QString upper = candidate.toUpper();
        // A name claimed in this run may have no row yet, and `present` was read before it was
        // given out, so only this set shows it.
        if (!claimed.contains(upper)) {
            const bool files = present.contains(upper + ext::Received.toUpper())
                || present.contains(upper + ext::Original.toUpper()) || present.contains(upper + ext::Attachments.toUpper());
            const auto copy = files ? inbox.find(candidate, ext::Received) : std::nullopt;
            const auto original = files ? inbox.find(candidate, ext::Original) : std::nullopt;
            const auto archive = files ? inbox.find(candidate, ext::Attachments) : std::nullopt;
            const QString messageFile = candidate + ext::Received;
            bool row = false;
            // A later candidate is usually not among the names asked for, and costs a query of its
            // own.
            if (known && known->asked.contains(messageFile)) {
                row = known->withRows.contains(messageFile);
            } else {
                auto rows = database.scalar(QStringLiteral("select count(*) from EMAILINBOX where EMAILMESSAGE = :m"),
                                            {{QStringLiteral(":m"), messageFile}});
                if (!rows)
                    return rows.failure();
                row = rows.value().toInt() > 0;
            }
            // A row without any file still blocks the name, as there are no bytes to show that it
            // is this message.
            if (!copy && !original && !archive && !row)
                return InboxName{candidate, false};
            if ((copy && sameContent(*copy, dropPath)) || (original && sameContent(*original, dropPath)))
                return InboxName{candidate, true};
        }
        // Steps count from the drop file's name, not from the last candidate: steps 1 and 2 give
        // one and two milliseconds later, not one and three.
        candidate = nextInboxName(dropBase, step);
    }
    return makeError(QStringLiteral("No free Inbox name for %1").arg(dropPath));
}

} // namespace kv::services
