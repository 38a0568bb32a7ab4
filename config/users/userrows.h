#pragma once

// Reading and writing the parts of USERS, DEPTS and the rows that name a user
// or a department, shared by the users pages.
//
// A user's OPERID and a department's DEPTID share one name space: the owner
// of an inquiry (INQUIRY.NOPER), the owner given by a priority's escalation
// (PRIORITY.ESCUSER) and a priority's notification recipients (one per line
// of PRIORITY.EMAIL) hold either. Billing rates name a user or a department by
// its key (RATES.RATEUSERONLY, RATEDEPTONLY).

#include "rightstree.h"

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::config {

class TKelvaroData;

// The rights of the USERS row `usersId`; an empty row (everything false)
// when there is no such row.
Result<RightsRow> readRights(TKelvaroData &data, qint64 usersId);
// Writes the 75 rights columns of the row.
Result<void> writeRights(TKelvaroData &data, qint64 usersId, const RightsRow &rights);

// What still names an id, as lines the refusal message can list; empty when
// nothing does. `openInquiriesOnly`: finished inquiries do not count.
struct OwnerReferences {
    int inquiries = 0;
    QStringList priorities; // ESCDESC of the priorities that escalate or notify to it
    int rates = 0;
    bool any() const { return inquiries > 0 || !priorities.isEmpty() || rates > 0; }
};
Result<OwnerReferences> ownerReferences(TKelvaroData &data, const QString &ownerId, bool openInquiriesOnly,
                                        const QString &rateColumn, qint64 key);

// Changes a department's id in the rows that name it (inquiry owners,
// priority escalation owners and recipients). Runs inside the caller's
// transaction.
Result<void> renameOwner(TKelvaroData &data, const QString &oldId, const QString &newId);

} // namespace kv::config
