/*
 * Keeps the grouping in force and turns the group values of data rows into a tree of group rows.
 * Choices are registered with addGroupBy and put in force by setGroupBy, while groupByLine groups
 * by a single line without a choice. Lookup tables are read once, in addLookup, into maps of texts
 * that recordText then answers from. For each load, TGridGroupRows maps a row's joined values to
 * its group row and adds the missing levels to the model.
 */
#include "gridgrouping.h"

#include "gridcelltext.h"
#include "gridmodel.h"
#include "gridsortkeys.h"

#include <framework/framework.h>

namespace kv::grid {

// The id is the index in m_choices; choices are only ever appended, so an id stays valid.
int TGridGrouping::addGroupBy(const QString &fields, const QString &caption, int groupType)
{
    m_choices.push_back({caption, fields, groupType});
    return int(m_choices.size()) - 1;
}

// An unknown id returns before anything changes, so the former grouping stays in force. Field
// names are compared as split, without trimming, so the list must have no blanks around its
// commas.
bool TGridGrouping::setGroupBy(int id, const std::vector<TGridLayoutLine> &lines)
{
    if (id < 0 || size_t(id) >= m_choices.size())
        return false;
    const tGridGroupBy &choice = m_choices[size_t(id)];
    m_current = id;
    m_currentFields = choice.fields;
    m_captions.clear();
    const QStringList fields = choice.fields.split(QLatin1Char(','));
    for (const QString &f : fields) {
        QString caption;
        for (const TGridLayoutLine &line : lines)
            if (line.field.compare(f, Qt::CaseInsensitive) == 0) {
                caption = line.caption;
                break;
            }
        // Added even when no line matched, so that captions and fields keep the same indexes.
        m_captions << caption;
    }
    // Safe on an empty field list too, as split then still returns one empty entry.
    m_leafField = fields.last();
    m_groupType = choice.groupType;
    m_active = true;
    return true;
}

void TGridGrouping::groupByLine(const TGridLayoutLine &line)
{
    m_current = kMenuGrouping;
    m_currentFields = line.field;
    m_leafField = line.field;
    m_captions = QStringList{line.caption};
    m_groupType = 1;
    m_active = true;
}

// Only id 0 forgets the fields. With another id currentFields() still returns them, while fields()
// is empty because the grouping is inactive.
void TGridGrouping::stop(int id)
{
    m_current = id;
    if (id == 0) {
        m_currentFields.clear();
        m_groupType = 0;
    }
    m_active = false;
}

QStringList TGridGrouping::fields() const
{
    return m_active ? m_currentFields.split(QLatin1Char(',')) : QStringList();
}

// Replaces all texts set earlier for the field. Example: "1=Open|2=Closed|1=New|x" gives 1 the
// text Open and 2 the text Closed; the second 1 and the piece without "=" are dropped. Only the
// first "=" separates, so a text may contain more of them.
void TGridGrouping::setValueTexts(const QString &field, const QString &values)
{
    QHash<QString, QString> map;
    for (const QString &pair : values.split(QLatin1Char('|'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = pair.left(eq).toUpper();
        if (!map.contains(name))
            map.insert(name, pair.mid(eq + 1));
    }
    m_valueTexts.insert(field.toUpper(), map);
}

// The pointer leads into m_valueTexts, so it must not be kept across a setValueTexts call.
const QHash<QString, QString> *TGridGrouping::valueTexts(const QString &field) const
{
    const auto it = m_valueTexts.constFind(field.toUpper());
    return it != m_valueTexts.cend() && !it->isEmpty() ? &*it : nullptr;
}

QString TGridGrouping::groupText(const QString &field, const QString &valueText) const
{
    if (const QHash<QString, QString> *texts = valueTexts(field)) {
        const QString text = texts->value(valueText.toUpper());
        if (!text.isEmpty())
            return text;
    }
    return valueText;
}

void TGridGrouping::addLookup(const QString &table, const QString &fieldNames, const QString &linkKey,
                              const QString &primaryKey, const FormatSettings &format)
{
    const data::IInterfaceList records = data::SelectObjects(table, QString(), primaryKey, 0);
    for (const QString &f : fieldNames.split(QLatin1Char('|'))) {
        Lookup lookup;
        lookup.link = linkKey;
        for (const data::IInterfacePtr &item : records) {
            auto meta = std::dynamic_pointer_cast<data::IMetaData>(item);
            if (!meta)
                throw kv::Exception(
                    QStringLiteral("Unable to load lookup list, item does not support the IMetadata interface."));
            const QString key = meta->FieldByName(primaryKey).AsString().toUpper();
            // The first record with a key wins; keys are upper-cased, so "a7" and "A7" count as
            // the same.
            if (lookup.display.contains(key))
                continue;
            const data::TPDField &field = meta->FieldByName(f);
            lookup.display.insert(key, displayText(field.Value(), format));
            // Made from the field and its type rather than from the display text, so sorting need
            // not follow the shown wording.
            lookup.sort.insert(key, fieldSortKey(field, meta->FieldType(meta->IndexOfField(f))));
        }
        m_lookups.insert(f.toUpper(), lookup);
    }
}

// For a lookup column the record supplies only the link field, whose upper-cased text is the key
// into the stored maps. A key that is not there gives an empty text, not an error. `sort` makes no
// difference for other columns.
kv::Result<QString> TGridGrouping::recordText(data::IMetaData &record, const QString &field, bool sort,
                                                const FormatSettings &format) const
{
    const auto it = m_lookups.constFind(field.toUpper());
    const QString &name = it == m_lookups.cend() ? field : it->link;
    const int index = record.IndexOfField(name);
    if (index < 0)
        return unsupportedField();
    const data::TPDField &f = record.FieldByIndex(index);
    if (it == m_lookups.cend())
        return displayText(f.Value(), format);
    const QString link = f.AsString().toUpper();
    return sort ? it->sort.value(link) : it->display.value(link);
}

int TGridGroupRows::parentOf(const QString &displayPath, const QString &sortPath)
{
    // Most rows join a group that exists already: one lookup by the path as it
    // stands. The table also holds each path as met, next to its folded form;
    // both lead to the same group, as paths differing only in case share one.
    const auto exact = m_groups.constFind(displayPath);
    if (exact != m_groups.cend())
        return *exact;
    const auto it = m_groups.constFind(foldSortKey(displayPath));
    int g;
    if (it != m_groups.cend()) {
        g = *it;
    } else {
        // A value holding "|" opens extra levels: the paths are cut at every "|".
        const QStringList display = displayPath.split(QLatin1Char('|'));
        const QStringList sort = sortPath.split(QLatin1Char('|'));
        g = groupRow(display, sort, int(display.size()));
    }
    // Remembers this spelling: after "acme" made the group, "ACME" is found once by its folded
    // form and from then on directly.
    m_groups.insert(displayPath, g);
    return g;
}

// Makes the parent first, since addGroup needs its index. For "East|Shoes", level 2 is missing, so
// level 1 "East" is added under -1 and "Shoes" under it; a later "East|Hats" reuses "East". The
// first row met decides the shown spelling and the sort text.
int TGridGroupRows::groupRow(const QStringList &display, const QStringList &sort, int levels)
{
    const QString path = foldSortKey(display.mid(0, levels).join(QLatin1Char('|')));
    const auto it = m_groups.constFind(path);
    if (it != m_groups.cend())
        return *it;
    const int parent = levels >= 2 ? groupRow(display, sort, levels - 1) : -1;
    const int g = m_model->addGroup(parent, display.value(levels - 1), sort.value(levels - 1), levels);
    m_groups.insert(path, g);
    return g;
}

} // namespace kv::grid
