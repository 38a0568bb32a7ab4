/*
 * Loads a user's known-issue rights from the USERS row into a BugRights, which BugDetailsModel
 * consults when it opens, adds or links issues, and supplies the caption of the message boxes.
 */
#include "bugcontext.h"

#include <db/connection.h>
#include <db/recordset.h>

namespace kv::bugs {

Result<BugRights> BugRights::read(db::Connection &connection, qint64 usersId)
{
    // The values below are read by index, so a column added or moved here needs the same change
    // there.
    auto rows = connection.query(QStringLiteral("SELECT OPERID, DEPTS_ID, SUPERVISOR, SEC_ADD_KISS, SEC_EDIT_KISS, SEC_DEL_KISS, "
                                                "SEC_KI_INQADD, SEC_KI_NOTIFY, SEC_KIA_NEW, SEC_KIA_EDIT, SEC_KIA_DELETE FROM USERS WHERE USERS_ID = :id"),
                                 {{QStringLiteral(":id"), usersId}});
    if (!rows)
        return rows.failure();
    db::RecordSet &r = **rows;
    if (r.eof())
        return makeError(ErrorKind::NotFound, QStringLiteral("The user %1 was not found.").arg(usersId));
    BugRights rights;
    rights.usersId = usersId;
    rights.operId = r.value(0).toString();
    // A NULL department becomes an empty text, because toLongLong() would turn it into 0 and so
    // into the key "0".
    rights.deptKey = r.value(1).isNull() ? QString() : QString::number(r.value(1).toLongLong());
    rights.supervisor = r.value(2).toBool();
    rights.add = r.value(3).toBool();
    rights.edit = r.value(4).toBool();
    rights.remove = r.value(5).toBool();
    rights.linkInquiries = r.value(6).toBool();
    rights.notify = r.value(7).toBool();
    rights.attachNew = r.value(8).toBool();
    rights.attachEdit = r.value(9).toBool();
    rights.attachDelete = r.value(10).toBool();
    return rights;
}

QString messageCaption() { return QStringLiteral("Kelvaro"); }

} // namespace kv::bugs
