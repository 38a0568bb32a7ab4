/*
 * Reads, writes and orders the BUGLINKS rows of a known issue and opens the files they name. An
 * attachment refers to its way of opening by a LINKLAUNCH key, which findLaunchType turns into the
 * LaunchType that launchAttachment acts on. Dropped files are stored first and come back as
 * attachments with key 0; storeAttachment inserts such an attachment and writes the new key into
 * it, so a second call updates the row. No function here opens a transaction, so a caller whose
 * writes must stand or fall together has to hold one.
 */
#include "bugattachments.h"

#include <links/droppedlinks.h>
#include <links/linkservices.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <launcher/launcher.h>

#include <QFileInfo>

namespace kv::bugs {

Result<QList<LaunchType>> launchTypes(db::Connection &connection)
{
    // The values are read by position and fill LaunchType as an aggregate, so the SELECT list must
    // keep the order of its members.
    auto rows = connection.query(QStringLiteral("SELECT LINKLAUNCH_ID, DESCRIPTION, DEFAULTEXT, LINKCOMMAND, LINKPARAMS, LINKTOKEN, LINKTYPE "
                                                "FROM LINKLAUNCH ORDER BY LINKLAUNCH_ID"));
    if (!rows)
        return rows.failure();
    QList<LaunchType> out;
    for (db::RecordSet &r = **rows; !r.eof(); r.next())
        out.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(), r.value(4).toString(),
                    r.value(5).toInt(), r.value(6).toInt()});
    return out;
}

// With linkType 2, token 1 stays and token 0 is left out; with linkType 1 the token does not
// matter.
QList<LaunchType> offeredLaunchTypes(const QList<LaunchType> &all)
{
    QList<LaunchType> out;
    for (const LaunchType &t : all)
        if (t.linkType != 2 || t.token == 1)
            out << t;
    return out;
}

// The result points into `types`, so that list must outlive it and stay unchanged meanwhile. A key
// of 0 or below means "no type" and gives null, as does a key the list does not hold.
const LaunchType *findLaunchType(const QList<LaunchType> &types, qint64 id)
{
    if (id <= 0)
        return nullptr;
    for (const LaunchType &t : types)
        if (t.id == id)
            return &t;
    return nullptr;
}

Result<QList<BugAttachment>> loadAttachments(db::Connection &connection, qint64 bugsId)
{
    QList<BugAttachment> out;
    // An issue that is not stored yet has no key and so no rows; the empty list counts as success.
    if (bugsId <= 0)
        return out;
    auto rows = connection.query(QStringLiteral("SELECT BUGLINKS_ID, LINKADDEDBY, LINKADDEDON, LINKDESCR, LINKFILENAME, LINKTYPE, LINKSYSFLAG "
                                                "FROM BUGLINKS WHERE BUGS_ID = :id ORDER BY BUGLINKS_ID"),
                                 {{QStringLiteral(":id"), bugsId}});
    if (!rows)
        return rows.failure();
    for (db::RecordSet &r = **rows; !r.eof(); r.next())
        out.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toDateTime(), r.value(3).toString(), r.value(4).toString(),
                    r.value(5).toLongLong(), r.value(6).toInt()});
    return out;
}

Result<void> storeAttachment(db::Connection &connection, qint64 bugsId, BugAttachment &a)
{
    // Texts are cut to `max` characters, and an empty one is written as a NULL of string type.
    auto text = [](const QString &t, int max) { return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t.left(max)); };
    const QVariant type = a.linkType > 0 ? QVariant(a.linkType) : QVariant(QMetaType(QMetaType::LongLong));
    // Key 0 means a new row. Creator, date and flag are written only by this insert; the update
    // below leaves them as first stored.
    if (a.linkId == 0) {
        auto id = connection.insert(QStringLiteral("BUGLINKS"), QStringLiteral("BUGLINKS_ID"),
                                    {{QStringLiteral("BUGS_ID"), bugsId},
                                     {QStringLiteral("LINKADDEDBY"), text(a.addedBy, 8)},
                                     {QStringLiteral("LINKADDEDON"), a.addedOn},
                                     {QStringLiteral("LINKDESCR"), text(a.descr, 30)},
                                     {QStringLiteral("LINKFILENAME"), text(a.fileName, 4000)},
                                     {QStringLiteral("LINKTYPE"), type},
                                     {QStringLiteral("LINKSYSFLAG"), a.sysFlag ? QVariant(a.sysFlag) : QVariant(QMetaType(QMetaType::Int))}});
        if (!id)
            return id.failure();
        // The key is set as soon as the insert succeeds, even if the caller's transaction is still
        // open. BugDetailsModel::save therefore passes copies and keeps them only after its
        // commit.
        a.linkId = *id;
        return {};
    }
    auto done = connection.execute(QStringLiteral("UPDATE BUGLINKS SET LINKDESCR = :d, LINKFILENAME = :f, LINKTYPE = :t WHERE BUGLINKS_ID = :id"),
                                   {{QStringLiteral(":d"), text(a.descr, 30)},
                                    {QStringLiteral(":f"), text(a.fileName, 4000)},
                                    {QStringLiteral(":t"), type},
                                    {QStringLiteral(":id"), a.linkId}});
    if (!done)
        return done.failure();
    return {};
}

Result<void> deleteAttachment(db::Connection &connection, qint64 linkId)
{
    auto done = connection.execute(QStringLiteral("DELETE FROM BUGLINKS WHERE BUGLINKS_ID = :id"), {{QStringLiteral(":id"), linkId}});
    if (!done)
        return done.failure();
    return {};
}

bool attachmentLess(const BugAttachment &a, const BugAttachment &b, AttachmentColumn column)
{
    int c = 0;
    switch (column) {
    case AttachmentColumn::Description:
        c = QString::compare(a.descr, b.descr, Qt::CaseSensitive);
        break;
    case AttachmentColumn::Type:
        // Keys compare as texts, so type 10 comes before type 9 because "1" sorts before "9".
        c = QString::compare(QString::number(a.linkType), QString::number(b.linkType), Qt::CaseSensitive);
        break;
    case AttachmentColumn::CreatedBy:
        c = QString::compare(a.addedBy, b.addedBy, Qt::CaseSensitive);
        break;
    // c stays 0 here, which leaves the decision to the date comparison below.
    case AttachmentColumn::Date:
        break;
    }
    if (c != 0)
        return c < 0;
    if (a.addedOn != b.addedOn)
        return a.addedOn < b.addedOn;
    // Unsaved attachments (key 0) after the stored ones, in the order made.
    const qint64 ka = a.linkId > 0 ? a.linkId : std::numeric_limits<qint64>::max();
    const qint64 kb = b.linkId > 0 ? b.linkId : std::numeric_limits<qint64>::max();
    // Two unsaved attachments share the maximum key and neither is less than the other, so it
    // takes a stable sort to keep them in the order made.
    return ka < kb;
}

QString attachmentsCaption(int count)
{
    return count == 0 ? QStringLiteral("Attachments") : QStringLiteral("Attachments (%1)").arg(count);
}

QString unknownAttachmentType() { return QStringLiteral("Unknown Attachment Type"); }

QString deleteAttachmentQuestion()
{
    return QStringLiteral("Are you sure you wish to delete the selected link?\r\n\r\nThis will delete the link from the known issue, but \r\n"
                          "will not delete the attached file on disk.");
}

Result<void> launchAttachment(const BugAttachment &attachment, const LaunchType *type, launch::Launcher &launcher)
{
    // This comes before the type is looked at, so a missing file is reported even for an e-mail
    // type. A folder is refused too, since isFile() is false for it.
    if (attachment.fileName.isEmpty() || !QFileInfo(attachment.fileName).isFile())
        return makeError(ErrorKind::NotFound, QStringLiteral("Unable to locate the attached file to \r\nlaunch the attached item."));
    // Without a type, or with token 0, control falls through to opening the document itself.
    if (type && type->token != 0) {
        if (type->token == 2)
            return makeError(ErrorKind::Refused, QStringLiteral("Email attachment are not yet supported"));
        QStringList arguments = links::programArguments(type->params, attachment.fileName);
        auto started = launcher.startProgram(type->command, arguments);
        if (!started)
            return started.failure();
        return {};
    }
    return launcher.openDocument(attachment.fileName);
}

Result<QList<BugAttachment>> storeDroppedAttachments(db::Connection &connection, const QString &linksFolder,
                                                     const QList<links::TKVDragNDropLink> &items)
{
    QList<BugAttachment> out;
    for (const links::TKVDragNDropLink &item : items) {
        auto stored = links::StoreDroppedItem(linksFolder, item);
        if (!stored)
            return stored.failure();
        BugAttachment a;
        a.fileName = *stored;
        if (item.contents) {
            const QString name = QFileInfo(*stored).fileName();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // The lookup keeps the dot: "report.final.pdf" asks for ".pdf". A name without a dot,
            // or with its only dot in front as in ".profile", skips the lookup and keeps type 0.
            if (dot > 0) {
                auto type = connection.scalar(QStringLiteral("SELECT LINKLAUNCH_ID FROM LINKLAUNCH WHERE UPPER(DEFAULTEXT) = UPPER(:e) "
                                                             "ORDER BY DESCRIPTION"),
                                              {{QStringLiteral(":e"), name.mid(dot)}});
                if (!type)
                    return type.failure();
                a.linkType = type->toLongLong();
            }
        }
        // Cut to the same 30 characters storeAttachment writes, so the text shown before saving is
        // the text stored.
        a.descr = links::GetFileTypeDescription(*stored).left(30);
        out << a;
    }
    return out;
}

} // namespace kv::bugs
