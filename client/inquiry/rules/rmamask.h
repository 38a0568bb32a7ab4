#pragma once

// The RMA number mask: fixed text with tags <CON>, <COM>, <INQ>, <PRD>, <RID>,
// <DAY>, <MTH>, <YER>, each optionally with a width ("<RID5>"). Number tags
// are zero-padded on the left to the width and keep their last width
// characters; text tags keep their first width characters; no width (or one
// that is no number, or 0) takes the whole value, a negative width nothing.
// Only the first occurrence of each tag is filled; tag names are case
// sensitive.

#include <QDate>
#include <QString>

namespace kv::inquiry {

QString BuildRmaNumber(const QString &contactName, const QString &company, const QString &inquiryNo, const QString &product,
                       const QString &recordId, const QString &mask, const QDate &today);

} // namespace kv::inquiry
