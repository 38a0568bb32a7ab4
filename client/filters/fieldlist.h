#pragma once
// The field list a list window hands the filter editors: one line per column
// that may be filtered, NAME=width|caption|column|type|LOOKUP or DBPICKLIST|
// choices. The editors read the name, the caption (piece 2), the type code
// (piece 4; missing or not a number: 1, text) and the pick list (pieces 5, 6).
#include "filteritem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kv::filters {

struct FilterField {
    enum class Pick { None, Lookup, DbPicklist };
    QString name;
    QString caption;
    int fieldType = 1;
    Pick pick = Pick::None;
    QString pickSource; // Lookup: code=text,code=text...; DbPicklist: the query of the choices

    // The code=text pairs of a Lookup field, in order.
    QList<std::pair<QString, QString>> lookupEntries() const;
};

// The lines of `text` (CR LF or LF) with a name before "="; other lines are skipped.
QList<FilterField> parseFieldList(const QString &text);
// The field named `name` (case ignored), or null.
const FilterField *findField(const QList<FilterField> &fields, const QString &name);

// What the criteria grid shows as a criterion's value: a Lookup field's text
// for the stored code (the code itself when no entry has it), a variable
// date's name (nothing outside 0-14), otherwise the stored value.
QString criterionValueText(const TCriteriaItem &criterion, const FilterField *field);

} // namespace kv::filters
