#pragma once

// The grouping part of tGridSupport: the caller's group-by choices, the
// grouping in force (a choice, or one column through the header menu), the
// display texts of group values, and the lookup columns whose texts come from
// another table. GroupRows builds the group rows of one load.

#include "gridcellresult.h"
#include "gridlayout.h"

#include <core/formatsettings.h>
#include <framework/orvdmframework.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace kv::grid {

class TGridModel;

// One group-by choice.
struct tGridGroupBy {
    QString caption;
    QString fields; // comma-separated, outermost first
    int groupType = 0;
};

class TGridGrouping {
public:
    // The choice id of a grouping made through the header menu.
    static constexpr int kMenuGrouping = -2;

    int addGroupBy(const QString &fields, const QString &caption, int groupType);
    // Groups by choice `id` (captions from the lines' captions); false when
    // there is no such choice.
    bool setGroupBy(int id, const std::vector<TGridLayoutLine> &lines);
    // Groups by one line's field (the header menu's Group By).
    void groupByLine(const TGridLayoutLine &line);
    // Stops grouping; the current choice becomes `id` (0 after ClearGroupby,
    // -1 after the menu's Un-Group).
    void stop(int id);

    bool active() const { return m_active; }
    int currentId() const { return m_current; }
    const QString &currentFields() const { return m_currentFields; }
    const QStringList &captions() const { return m_captions; }
    // The fields of the grouping in force, outermost first; empty when not grouped.
    QStringList fields() const;

    // ---- group value texts: value=Text|value=Text... per field
    void setValueTexts(const QString &field, const QString &values);
    // The texts of a field's values (null when none are set).
    const QHash<QString, QString> *valueTexts(const QString &field) const;
    // The text a group value of `field` shows: its set text, else the value's text.
    QString groupText(const QString &field, const QString &valueText) const;

    // ---- lookup columns
    // Reads `table`'s records through the object-type registry; raises as the
    // registry does, and "Unable to load lookup list, ..." for a record
    // without IMetaData.
    void addLookup(const QString &table, const QString &fieldNames, const QString &linkKey, const QString &primaryKey,
                   const FormatSettings &format);
    bool isLookup(const QString &field) const { return m_lookups.contains(field.toUpper()); }
    // A record's text of `field` (the other table's text for a lookup
    // column; its sort text when `sort`); an unsupported field when the
    // record lacks it.
    kv::Result<QString> recordText(data::IMetaData &record, const QString &field, bool sort,
                                     const FormatSettings &format) const;

private:
    struct Lookup {
        QString link;
        QHash<QString, QString> display; // key text -> value (first wins)
        QHash<QString, QString> sort;
    };

    std::vector<tGridGroupBy> m_choices;
    int m_current = 0;
    QString m_currentFields;
    QString m_leafField;
    int m_groupType = 0;
    bool m_active = false;
    QStringList m_captions;
    QHash<QString, QHash<QString, QString>> m_valueTexts; // upper FIELD -> upper value -> text
    QHash<QString, Lookup> m_lookups;                     // upper-cased field
};

// The group rows of one load: each distinct path of group values gets one
// group row per level, made the first time a row needs it.
class TGridGroupRows {
public:
    explicit TGridGroupRows(TGridModel *model) : m_model(model) {}
    // The group row that a data row with these paths (values joined by "|")
    // goes under. Paths that differ only in the case of a-z share a group.
    int parentOf(const QString &displayPath, const QString &sortPath);

private:
    int groupRow(const QStringList &display, const QStringList &sort, int levels);

    TGridModel *m_model;
    QHash<QString, int> m_groups;
};

} // namespace kv::grid
