/*
 * Parses the text form of a field list into field records and turns stored criterion values into
 * display text. Pick choices stay as raw text in the record and are split into pairs at each
 * request, so callers should not ask for them in a tight loop.
 */
#include "fieldlist.h"

#include "filtertypes.h"

namespace kv::filters {

QList<std::pair<QString, QString>> FilterField::lookupEntries() const
{
    QList<std::pair<QString, QString>> out;
    if (pick != Pick::Lookup)
        return out;
    for (const QString &entry : pickSource.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // An entry without "=" is its own code: "A=Active,B" gives (A, Active) and (B, B).
        if (eq < 0)
            out.append({entry, entry});
        else
            out.append({entry.left(eq), entry.mid(eq + 1)});
    }
    return out;
}

QList<FilterField> parseFieldList(const QString &text)
{
    QList<FilterField> out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines that start with it, which have no name.
        if (eq <= 0)
            continue;
        FilterField field;
        field.name = line.left(eq).trimmed();
        const QStringList pieces = line.mid(eq + 1).split(QLatin1Char('|'));
        // Pieces count from 1, and a missing one reads as empty. In
        // "ST=10|State|3|1|LOOKUP|O=Open,C=Closed" piece 2 is "State", piece 4 is "1", piece 5 is
        // "LOOKUP" and the rest holds the choices.
        const auto piece = [&](int n) { return n <= pieces.size() ? pieces.at(n - 1) : QString(); };
        field.caption = piece(2);
        bool ok = false;
        const int type = piece(4).trimmed().toInt(&ok);
        field.fieldType = ok ? type : 1;
        const QString kind = piece(5).trimmed();
        if (kind.compare(QLatin1String("LOOKUP"), Qt::CaseInsensitive) == 0)
            field.pick = FilterField::Pick::Lookup;
        else if (kind.compare(QLatin1String("DBPICKLIST"), Qt::CaseInsensitive) == 0)
            field.pick = FilterField::Pick::DbPicklist;
        // The choices are the rest of the line: a query may itself hold "|".
        field.pickSource = pieces.size() > 5 ? pieces.mid(5).join(QLatin1Char('|')) : QString();
        out.append(field);
    }
    return out;
}

const FilterField *findField(const QList<FilterField> &fields, const QString &name)
{
    for (const FilterField &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString criterionValueText(const TCriteriaItem &criterion, const FilterField *field)
{
    // The type stored in the criterion decides here, not the field's, so dates also show when
    // `field` is null.
    if (fieldGroup(criterion.FieldType) == FieldGroup::Date)
        return criterion.UseValueIndex ? variableDateName(criterion.ValueIndex) : criterion.ValueString;
    if (field && field->pick == FilterField::Pick::Lookup) {
        for (const auto &[code, text] : field->lookupEntries())
            if (code == criterion.ValueString)
                return text;
    }
    return criterion.ValueString;
}

} // namespace kv::filters
