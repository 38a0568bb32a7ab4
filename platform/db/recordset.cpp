#include "recordset.h"

#include <QHash>
#include <QReadWriteLock>

#include <algorithm>

namespace kv::db {

namespace {

struct CanonicalNames {
    QReadWriteLock lock;
    QHash<QString, QString> byLower;
};

CanonicalNames &canonical()
{
    static CanonicalNames names;
    return names;
}

} // namespace

void setCanonicalNames(const QStringList &names)
{
    CanonicalNames &c = canonical();
    QWriteLocker locker(&c.lock);
    c.byLower.clear();
    for (const QString &name : names)
        c.byLower.insert(name.toLower(), name);
}

void addCanonicalNames(const QStringList &names)
{
    CanonicalNames &c = canonical();
    QWriteLocker locker(&c.lock);
    for (const QString &name : names)
        c.byLower.insert(name.toLower(), name);
}

QString canonicalName(const QString &name)
{
    CanonicalNames &c = canonical();
    QReadLocker locker(&c.lock);
    return c.byLower.value(name.toLower(), name);
}

RecordSet::RecordSet(QList<Field> fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

QString RecordSet::fieldName(int i) const
{
    return i >= 0 && i < m_fields.size() ? m_fields.at(i).name : QString();
}

QString RecordSet::tableName(int i) const
{
    return i >= 0 && i < m_fields.size() ? m_fields.at(i).table : QString();
}

QStringList RecordSet::fieldNames() const
{
    QStringList names;
    names.reserve(m_fields.size());
    for (const Field &f : m_fields)
        names << f.name;
    return names;
}

int RecordSet::indexOf(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString table = name.left(dot);
        const QString column = name.mid(dot + 1);
        for (int i = 0; i < m_fields.size(); ++i) {
            const Field &f = m_fields.at(i);
            if (f.column.compare(column, Qt::CaseInsensitive) == 0
                && f.table.compare(table, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).column.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RecordSet::next()
{
    if (m_row < m_rows.size())
        ++m_row;
}

void RecordSet::seek(int row)
{
    m_row = std::clamp<qsizetype>(row, 0, m_rows.size());
}

QVariant RecordSet::value(int i) const
{
    if (eof() || i < 0 || i >= m_fields.size())
        return {};
    return m_rows.at(m_row).at(i);
}

QVariant RecordSet::value(const QString &name) const
{
    return value(indexOf(name));
}

bool RecordSet::isNull(int i) const
{
    const QVariant v = value(i);
    return !v.isValid() || v.isNull();
}

bool RecordSet::isNull(const QString &name) const
{
    return isNull(indexOf(name));
}

} // namespace kv::db
