#pragma once
// The filter list dialog without widgets: entry 0 is a fixed placeholder
// ("Quick Filter" / "All Known Issues (no filtering)"), the others are the
// set's filters in stored order. The dialog's copies of the filters live here
// until StoreFilters writes them; nothing reaches the file before that.
#include "filteritem.h"

#include <core/result.h>

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace kv::filters {

class TFilterData;

// The two lists that keep filter sets.
enum class FilterKind { Contacts = 0, KnownIssues = 1 };

class FilterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FilterListModel(QObject *parent = nullptr);

    // Keeps the title and the field list for the editors and copies the
    // set's filters in stored order.
    void LoadFilters(const QString &setTitle, const QString &fieldList, const TFilterData &data);
    void SetKind(FilterKind kind);
    FilterKind kind() const { return m_kind; }
    QString caption() const;
    QString placeholderText() const;
    const QString &setTitle() const { return m_setTitle; }
    const QString &fieldList() const { return m_fieldList; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The focused entry (-1: none) and the commands it allows.
    void setCurrent(int row);
    int current() const { return m_current; }
    bool canEdit() const;   // also Delete and Copy
    bool canMoveUp() const;
    bool canMoveDown() const;

    // A new filter for Add (quick filter on), a copy of the focused one for Copy.
    TFilterItem newFilter() const;
    TFilterItem copyOfCurrent() const;
    // The focused filter (only while canEdit()).
    const TFilterItem &currentFilter() const;
    // Appends a filter (Add, Copy confirmed) and focuses it.
    void append(const TFilterItem &filter);
    // Replaces the focused filter (Edit confirmed).
    void replaceCurrent(const TFilterItem &filter);
    void deleteCurrent();
    void moveUp();
    void moveDown();

    int filterCount() const { return int(m_filters.size()); }
    const QList<TFilterItem> &filters() const { return m_filters; }

    // Writes the filters, in list order, as the whole set.
    [[nodiscard]] Result<void> StoreFilters(TFilterData &data) const;

Q_SIGNALS:
    void stateChanged();

private:
    void swap(int a, int b);

    QString m_setTitle;
    QString m_fieldList;
    FilterKind m_kind = FilterKind::Contacts;
    QList<TFilterItem> m_filters; // entry i + 1 of the list
    int m_current = -1;
};

} // namespace kv::filters
