#pragma once
// The editor of one filter without widgets: its name, the quick-filter flag
// and the criteria grid ("(", field caption, operation, value, ")", And/Or).
// Criteria added, changed or deleted change the edited filter at once (the
// list dialog's copy, so cancelling the list still discards them); the name,
// the flag and the filter text are written back only by accept().
#include "fieldlist.h"
#include "filteritem.h"
#include "filterlistmodel.h"

#include <QAbstractTableModel>

namespace kv::filters {

class FilterEditModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OpenColumn, FieldColumn, OperationColumn, ValueColumn, CloseColumn, JoinColumn, ColumnCount };

    explicit FilterEditModel(QObject *parent = nullptr);

    void SetFields(const QString &setTitle, const QString &fieldList);
    void SetKind(FilterKind kind);
    QString caption() const;
    bool quickFilterVisible() const { return m_kind != FilterKind::KnownIssues; }
    const QString &setTitle() const { return m_setTitle; }
    const QString &fieldList() const { return m_fieldList; }
    const QList<FilterField> &fields() const { return m_fields; }

    // Starts editing `filter` (not owned; it must outlive the editing).
    void setFilter(TFilterItem *filter);

    QString name() const { return m_name; }
    void setName(const QString &name);
    bool quickFilter() const { return m_quick; }
    void setQuickFilter(bool on) { m_quick = on; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setCurrent(int row);
    int current() const { return m_current; }
    bool canEditCriteria() const { return m_current >= 0; }
    const TCriteriaItem &currentCriteria() const;

    // Opening minus closing parentheses (their order is not checked).
    int parenthesesCount() const;
    bool statusVisible() const { return parenthesesCount() != 0; }
    bool okEnabled() const { return parenthesesCount() == 0 && !m_name.isEmpty(); }
    static QString statusText() { return QStringLiteral("Parentheses do not match"); }

    void addCriteria(const TCriteriaItem &criterion);
    void replaceCurrent(const TCriteriaItem &criterion);
    void deleteCurrent();

    // OK: name, quick-filter flag and the filter text built from the criteria.
    void accept();

Q_SIGNALS:
    void stateChanged();

private:
    QString m_setTitle;
    QString m_fieldList;
    QList<FilterField> m_fields;
    FilterKind m_kind = FilterKind::Contacts;
    TFilterItem *m_filter = nullptr;
    QString m_name;
    bool m_quick = false;
    int m_current = -1;
};

} // namespace kv::filters
