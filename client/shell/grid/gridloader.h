#pragma once

// The loading part of tGridSupport: the one path by which rows reach the
// model. A dataset (LoadData, LoadQuery, RefreshRecord) and a list of
// data-layer records (LoadList) are two kinds of TGridLoadSource; the loader
// walks either the same way: count, filter, find the group row, add the row,
// make its cells, take its colours. A refresh walks the same path over rows
// that exist already.

#include "gridcellresult.h"

#include <core/result.h>
#include <db/connection.h>
#include <framework/orvdmframework.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
class RecordSet;
}

namespace kv::grid {

class IGridCalcField;
class IGridFilter;
class TGridColumnSet;
class TGridGrouping;
class TGridModel;

// The rows of one load, as the loader reads them (see gridloader.cpp for the
// two kinds).
class TGridLoadSource {
public:
    virtual ~TGridLoadSource() = default;
    // Rows expected (0: not known).
    virtual int sizeHint() const { return 0; }
    // Moves to the next row (the first on the first call); false at the end.
    virtual bool next() = 0;
    // False when the grid's filter skips the current row.
    virtual bool accepted() = 0;
    // The current row's key; raises when the key column is missing.
    virtual qint32 key() = 0;
    // The display text and sort key of the current row's group value of
    // `field` (level `level` of the grouping); raises when the field is missing.
    virtual void groupValue(int level, const QString &field, QString &display, QString &sort) = 0;
    // Makes the cell of `line` for the current row and stores it in model row
    // `row`. A cell that cannot be made is stored empty and its failure comes back.
    virtual std::optional<kv::Error> storeCell(size_t line, int row) = 0;
    // The text of colour `which` (normal text, normal back, selected text,
    // selected back) of the current row; empty when there is none.
    virtual QString colorText(int which) = 0;
};

class TGridLoader {
public:
    TGridLoader(TGridModel *model, TGridColumnSet &columns, TGridGrouping &grouping);

    // Rows are coloured from these four columns: normal text, normal back,
    // selected text, selected back.
    void colorize(const QStringList &names);
    bool colorized() const { return m_colorized; }

    // Replaces the model's rows with the source's; returns the row whose key
    // is `focusKey` (-1 when none).
    int load(TGridLoadSource &source, qint32 focusKey);
    // Replaces the model's rows with those of a statement, each row made into
    // cells as the engine reads it (no record set in between; dataset rules:
    // `filter`, the key column, colours). Returns the focus row as load()
    // does; a statement that fails leaves the grid empty and comes back as
    // the error.
    kv::Result<int> loadQuery(db::Connection &connection, const QString &sql, const db::Params &params,
                              const QString &primaryKey, IGridFilter *filter, qint32 focusKey);
    // Rebuilds the cells and colours of rows that exist already: `rowOfKey`
    // finds (and focuses) the row of a key, -1 to skip the record. A cell
    // that cannot be made ends the refresh: raised as kv::Exception.
    void refresh(TGridLoadSource &source, const std::function<int(qint32)> &rowOfKey);

    // The sources. A dataset must outlive the source made from it.
    std::unique_ptr<TGridLoadSource> datasetSource(db::RecordSet &ds, const QString &primaryKey, IGridFilter *filter);
    std::unique_ptr<TGridLoadSource> recordSource(const data::IInterfaceList &list, const QString &primaryKey,
                                                  IGridCalcField *calc);

    int recordCount() const { return m_recordCount; }
    int filteredCount() const { return m_filteredCount; }
    int highestPrimaryKey() const { return m_highestPrimaryKey; }

private:
    class Run;
    void fillRow(TGridLoadSource &source, int row, bool raiseFailures);

    TGridModel *m_model;        // not owned
    TGridColumnSet &m_columns;  // the grid's layout part
    TGridGrouping &m_grouping;  // the grid's grouping part
    bool m_colorized = false;
    QStringList m_colorNames;
    int m_recordCount = 0;
    int m_filteredCount = 0;
    int m_highestPrimaryKey = 0;
};

} // namespace kv::grid
