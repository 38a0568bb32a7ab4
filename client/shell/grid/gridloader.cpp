/*
 * Moves rows from a record set, a running statement or a list of records into the grid's model. A
 * Run spans one load: it begins the model's load, adds rows one at a time and ends the load when
 * destroyed. For each accepted row it finds the group, takes the key and lets fillRow() have the
 * source store the cells straight into the model. load() pulls rows with next(), while loadQuery()
 * has the connection push them through TLoadSink. refresh() uses only fillRow(), on rows already
 * in the model.
 */
#include "gridloader.h"

#include "gridcolumnset.h"
#include "gridgrouping.h"
#include "gridmodel.h"
#include "gridrowsource.h"
#include "gridsortkeys.h"
#include "gridhooks.h"

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <foundation/dateconvert.h>

#include <typeinfo>

namespace kv::grid {

namespace {

// Ends a model reset even when a load is cut short by an exception.
class LoadGuard {
public:
    LoadGuard(TGridModel *model, int lines, bool colorized) : m_model(model) { model->beginLoad(lines, colorized); }
    ~LoadGuard() { m_model->endLoad(); }
    // A copy would call endLoad() a second time for one beginLoad().
    LoadGuard(const LoadGuard &) = delete;
    LoadGuard &operator=(const LoadGuard &) = delete;

private:
    TGridModel *m_model;
};

// Parsed as 64 bits so that the whole unsigned 32-bit range fits; a negative number wraps, "-1"
// giving 4294967295. Empty text or text that is no number gives the fallback.
quint32 colorOf(const QString &text, quint32 fallback)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? quint32(v) : fallback;
}

// A null key counts as 0. Text goes through the strict conversion because toLongLong() would
// quietly turn text that is no number into 0.
qint32 keyOfVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return kv::StrToIntStrict(v.toString());
    return qint32(v.toLongLong());
}

[[noreturn]] void fieldNotFound(const QString &name)
{
    throw kv::Exception(QStringLiteral("Field '%1' not found").arg(name));
}

// ---- the rows of a dataset

// Column positions are resolved once per load. Plain lines whose sort key
// reads their own column take a shortcut: one read makes the text and the key
// and they go straight into the model's pools. The rows are a record set's
// (`ds` walks them) or those of a statement being read (`ds` null: the
// reader moves `rows` on and adds each row itself).
class TDatasetSource : public TGridLoadSource {
public:
    TDatasetSource(IGridRowSource &rows, db::RecordSet *ds, int sizeHint, const QString &primaryKey,
                   IGridFilter *filter, TGridModel *model, TGridColumnSet &columns, const TGridGrouping &grouping,
                   const QStringList &colorNames)
        : m_ds(ds), m_sizeHint(sizeHint), m_rows(rows), m_filter(filter), m_model(model), m_columns(columns),
          m_format(columns.context()->format), m_primaryKey(primaryKey)
    {
        // The factories are prepared before the first cell is made, and only here, so a source
        // serves the one set of rows it was built on.
        for (size_t i = 0; i < columns.lineCount(); ++i)
            columns.factory(i).Prepare(m_rows);
        for (const TGridLayoutLine &line : columns.lines()) {
            const int sortColumn = m_rows.indexOf(columns.sortFieldOf(line.field));
            // A line NAME sorted by NAME has its own key; a line NAME sorted by another column has
            // not, and neither has a line whose field is missing, since the index must be at least
            // 0.
            const bool ownColumn = sortColumn >= 0 && sortColumn == m_rows.indexOf(line.field);
            m_sortColumns.push_back(sortColumn);
            m_ownKey.push_back(ownColumn);
        }
        // typeid compares the exact class. A factory derived from tGridItemFactory may make its
        // cells differently, so it must not take the shortcut.
        for (size_t i = 0; i < columns.lineCount(); ++i)
            m_plain.push_back(m_ownKey[i] && typeid(columns.factory(i)) == typeid(tGridItemFactory));
        // A missing key column is only noted here as a negative index; key() raises when a row
        // first needs it.
        m_keyColumn = m_rows.indexOf(primaryKey);
        for (int k = 0; k < 4; ++k)
            m_colorColumns[k] = m_rows.indexOf(colorNames.value(k));
        // These three lists run parallel, one entry per grouping level. groupValue() indexes them
        // by the level that Run counts over the same field list, so the grouping must not change
        // between making the source and loading from it.
        for (const QString &f : grouping.fields()) {
            m_groupValueColumns.push_back(m_rows.indexOf(f));
            m_groupSortColumns.push_back(m_rows.indexOf(columns.sortFieldOf(f)));
            m_groupTexts.push_back(grouping.valueTexts(f));
        }
    }

    int sizeHint() const override { return m_sizeHint; }

    bool next() override
    {
        // Without a record set there is nothing to walk: rows of a statement are handed to the
        // load by TLoadSink, not fetched from here.
        if (!m_ds)
            return false;
        // The first call goes to the first record wherever the record set stood before, so a
        // record set already read can be loaded again.
        if (m_started)
            m_ds->next();
        else
            m_ds->first();
        m_started = true;
        return !m_ds->eof();
    }

    bool accepted() override { return !m_filter || m_filter->AcceptRecord(m_rows); }

    qint32 key() override
    {
        if (m_keyColumn < 0)
            fieldNotFound(m_primaryKey);
        const db::RawValue raw = m_rows.raw(m_keyColumn);
        // An integer key needs no QVariant; other kinds, null included, take the slower way
        // through keyOfVariant().
        if (raw.kind == db::RawValue::Kind::Integer)
            return qint32(raw.integer);
        return keyOfVariant(m_rows.value(m_keyColumn));
    }

    void groupValue(int level, const QString &field, QString &display, QString &sort) override
    {
        const size_t i = size_t(level);
        if (m_groupValueColumns[i] < 0 || m_groupSortColumns[i] < 0)
            fieldNotFound(field);
        display = displayText(m_rows.value(m_groupValueColumns[i]), m_format);
        // The map is searched by the upper-cased display text, so "a" finds the entry for "A". A
        // value without an entry, or with an empty one, keeps its own text.
        if (const QHash<QString, QString> *texts = m_groupTexts[i]) {
            const QString mapped = texts->value(display.toUpper());
            if (!mapped.isEmpty())
                display = mapped;
        }
        // The key comes from the sort field's raw value, not from the mapped text, so renaming a
        // group value does not move it in the order.
        sort = variantSortKey(m_rows.value(m_groupSortColumns[i]));
    }

    std::optional<kv::Error> storeCell(size_t line, int row) override
    {
        const int l = int(line);
        // m_plain implies an own sort column, so the index below is at least 0 and needs no check.
        if (m_plain[line]) {
            // A number or text as the engine holds it goes in without a QVariant.
            const db::RawValue raw = m_rows.raw(m_sortColumns[line]);
            switch (raw.kind) {
            case db::RawValue::Kind::Text:
                m_model->setUtf8TextCell(l, row, raw.text, raw.size);
                return std::nullopt;
            case db::RawValue::Kind::Integer:
                m_model->setIntegerCell(l, row, raw.integer);
                return std::nullopt;
            case db::RawValue::Kind::Double:
                m_model->setFloatCell(l, row, raw.real, m_format.decimalSeparator);
                return std::nullopt;
            case db::RawValue::Kind::None:
                break;
            }
            const QVariant v = m_rows.value(m_sortColumns[line]);
            // A typed null still reports its column's type and would be stored as the number 0 or
            // as empty text; mapping it to UnknownType sends it to the default branch instead.
            switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::QString:
                m_model->setTextCell(l, row, v.toString());
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
                m_model->setIntegerCell(l, row, v.toLongLong());
                break;
            case QMetaType::Double:
                m_model->setFloatCell(l, row, v.toDouble(), m_format.decimalSeparator);
                break;
            // Nulls, dates and the remaining types have no pool call of their own here, so text
            // and sort key are both made from the variant.
            default: {
                TGridCell cell;
                cell.value = displayText(v, m_format);
                cell.sortValue = variantSortKey(v);
                m_model->setCell(l, row, cell);
            }
            }
            return std::nullopt;
        }
        TGridCellResult made = m_columns.factory(line).CreateItem(m_rows);
        // The empty cell is stored before the failure goes back, because a load ignores the
        // failure and shows what the model holds.
        if (!made) {
            m_model->setCell(l, row, TGridCell{});
            return made.failure();
        }
        TGridCell &cell = *made;
        // Only a cell whose factory left the sort key open qualifies; a key set by the factory has
        // to be kept.
        if (cell.isImage && cell.sortValue.isEmpty() && m_ownKey[line]) {
            // An image sorted by its own integer column: the key goes
            // straight into the pool.
            const QVariant v = m_rows.value(m_sortColumns[line]);
            // A null or a type other than these two falls through to the general path below, which
            // makes the key as text.
            const int id = v.isNull() ? QMetaType::UnknownType : v.typeId();
            if (id == QMetaType::Int || id == QMetaType::LongLong) {
                m_model->setImageCell(l, row, cell.imageIndex, v.toLongLong());
                return std::nullopt;
            }
        }
        if (cell.sortValue.isEmpty()) {
            // The sort column matters only when the factory gave no key of its own. If it is
            // missing, the finished display text is dropped as well and the cell is stored empty.
            if (m_sortColumns[line] < 0) {
                m_model->setCell(l, row, TGridCell{});
                return missingColumn(m_columns.sortFieldOf(m_columns.lines()[line].field));
            }
            cell.sortValue = variantSortKey(m_rows.value(m_sortColumns[line]));
        }
        m_model->setCell(l, row, cell);
        return std::nullopt;
    }

    QString colorText(int which) override
    {
        const int c = m_colorColumns[which];
        return c < 0 ? QString() : displayText(m_rows.value(c), m_format);
    }

private:
    db::RecordSet *m_ds;
    int m_sizeHint;
    IGridRowSource &m_rows;
    IGridFilter *m_filter;
    TGridModel *m_model;
    TGridColumnSet &m_columns;
    // A reference into the columns' context, not a copy, so the context has to outlive the source.
    const FormatSettings &m_format;
    QString m_primaryKey;
    bool m_started = false;
    std::vector<int> m_sortColumns; // by line: the column its fallback sort key reads
    std::vector<char> m_ownKey;     // by line: that column is the line's own
    std::vector<char> m_plain;      // by line: plain factory on its own column
    int m_keyColumn = -1;
    int m_colorColumns[4] = {-1, -1, -1, -1};
    std::vector<int> m_groupValueColumns, m_groupSortColumns;
    std::vector<const QHash<QString, QString> *> m_groupTexts; // display texts of group values, by level
};

// The rows of a record set: the source keeps the rows' view of it.
struct TRecordSetRowsHolder {
    explicit TRecordSetRowsHolder(const db::RecordSet &ds) : recordSetRows(ds) {}
    TRecordSetRows recordSetRows;
};

// Base classes are built in the order listed. The holder comes first because the TDatasetSource
// constructor already looks up columns in recordSetRows; as an ordinary member it would not exist
// yet at that point.
class TRecordSetSource final : private TRecordSetRowsHolder, public TDatasetSource {
public:
    TRecordSetSource(db::RecordSet &ds, const QString &primaryKey, IGridFilter *filter, TGridModel *model,
                     TGridColumnSet &columns, const TGridGrouping &grouping, const QStringList &colorNames)
        : TRecordSetRowsHolder(ds),
          TDatasetSource(recordSetRows, &ds, ds.rowCount(), primaryKey, filter, model, columns, grouping, colorNames)
    {
    }
};

// ---- the rows of a list of data-layer records

class TRecordSource final : public TGridLoadSource {
public:
    TRecordSource(const data::IInterfaceList &list, const QString &primaryKey, IGridCalcField *calc,
                  TGridModel *model, const TGridColumnSet &columns, const TGridGrouping &grouping,
                  const QStringList &colorNames)
        : m_list(list), m_primaryKey(primaryKey), m_calc(calc), m_model(model), m_columns(columns),
          m_grouping(grouping), m_format(columns.context()->format), m_colorNames(colorNames)
    {
        // Whether a line is a lookup is asked once here rather than for each cell.
        for (const TGridLayoutLine &line : columns.lines())
            m_lookupLine.push_back(grouping.isLookup(line.field));
    }

    int sizeHint() const override { return int(m_list.size()); }

    bool next() override
    {
        if (m_next >= m_list.size())
            return false;
        // An item of another kind ends the load with an exception; it is not skipped.
        auto meta = std::dynamic_pointer_cast<data::IMetaData>(m_list[m_next++]);
        if (!meta)
            throw kv::Exception(QStringLiteral("Unable to retrieve IMetaData interface from list item."));
        m_record = std::move(meta);
        return true;
    }

    // Records have no filter: every item counts.
    bool accepted() override { return true; }

    qint32 key() override
    {
        // Kept for storeCell(), which passes it to CalcField(). So key() has to be called before
        // the cells of a row are made, as both add() and refresh() do.
        m_key = m_record->FieldByName(m_primaryKey).AsInteger();
        return m_key;
    }

    void groupValue(int, const QString &field, QString &display, QString &sort) override
    {
        // The false asks for the display text; sortKey() passes true to get the sort text of a
        // lookup. Unlike a cell, a group value that cannot be read raises, since without it the
        // row has no group.
        const auto text = m_grouping.recordText(*m_record, field, false, m_format);
        if (!text)
            throw kv::Exception(text.failure().message);
        const auto key = sortKey(field);
        if (!key)
            throw kv::Exception(key.failure().message);
        display = m_grouping.groupText(field, *text);
        sort = *key;
    }

    std::optional<kv::Error> storeCell(size_t line, int row) override
    {
        const QString &field = m_columns.lines()[line].field;
        std::optional<kv::Error> failure;
        TGridCell cell;
        if (TGridCellResult made = m_columns.factory(line).CreateFrameworkItem(*m_record)) {
            cell = std::move(*made);
            // Completing can fail after the factory succeeded; the half-made cell is then emptied
            // so that no value stands without its sort key.
            failure = completeCell(cell, line, field);
            if (failure)
                cell = TGridCell{};
        } else {
            failure = made.failure();
        }
        // Calculation comes last, so CalcField() sees the finished or emptied cell and may
        // overwrite both texts. An earlier failure is still returned, whatever it fills in.
        if (m_calc && m_columns.isCalculated(line)) {
            m_calc->CalcField(field, *m_record, m_key, cell.value, cell.sortValue);
            // For an image column the calculated text is the image index: "3" shows image 3 and
            // leaves no text, while text that is no number gives -1.
            if (cell.isImage) {
                bool ok = false;
                const int image = cell.value.trimmed().toInt(&ok);
                cell.imageIndex = ok ? image : -1;
                cell.value.clear();
            }
        }
        m_model->setCell(int(line), row, cell);
        return failure;
    }

    // Colours may come from lookup columns; a colour field the record lacks
    // leaves the system colour.
    QString colorText(int which) override
    {
        return m_grouping.recordText(*m_record, m_colorNames.value(which), false, m_format).valueOr(QString());
    }

private:
    // A lookup column shows the other table's text; an empty sort text is
    // filled with the record's sort key.
    std::optional<kv::Error> completeCell(TGridCell &cell, size_t line, const QString &field) const
    {
        if (m_lookupLine[line]) {
            auto text = m_grouping.recordText(*m_record, field, false, m_format);
            if (!text)
                return text.failure();
            cell.value = std::move(*text);
        }
        // A sort key set by the factory wins, even for a lookup line whose text was just replaced.
        if (cell.sortValue.isEmpty()) {
            auto key = sortKey(field);
            if (!key)
                return key.failure();
            cell.sortValue = std::move(*key);
        }
        return std::nullopt;
    }

    // The sort key of a record's field: its sort field's lookup sort text, or
    // the key by the field's declared type.
    kv::Result<QString> sortKey(const QString &field) const
    {
        const QString name = m_columns.sortFieldOf(field);
        // Lookups are tested first because recordText() finds them by name; only the record's own
        // fields need the index below.
        if (m_grouping.isLookup(name))
            return m_grouping.recordText(*m_record, name, true, m_format);
        const int index = m_record->IndexOfField(name);
        if (index < 0)
            return unsupportedField();
        return fieldSortKey(m_record->FieldByIndex(index), m_record->FieldType(index));
    }

    // Held by reference: the list must outlive the source and stay unchanged while it is walked.
    const data::IInterfaceList &m_list;
    QString m_primaryKey;
    IGridCalcField *m_calc;
    TGridModel *m_model;
    const TGridColumnSet &m_columns;
    const TGridGrouping &m_grouping;
    const FormatSettings &m_format;
    QStringList m_colorNames;
    std::vector<char> m_lookupLine;
    size_t m_next = 0;
    std::shared_ptr<data::IMetaData> m_record;
    qint32 m_key = 0;
};

} // namespace

TGridLoader::TGridLoader(TGridModel *model, TGridColumnSet &columns, TGridGrouping &grouping)
    : m_model(model), m_columns(columns), m_grouping(grouping)
{
}

// Call this before making a source and before loading: a source copies the names when it is built,
// and a load tells the model at its start whether rows are coloured.
void TGridLoader::colorize(const QStringList &names)
{
    m_colorNames = names;
    m_colorized = true;
}

std::unique_ptr<TGridLoadSource> TGridLoader::datasetSource(db::RecordSet &ds, const QString &primaryKey,
                                                            IGridFilter *filter)
{
    return std::make_unique<TRecordSetSource>(ds, primaryKey, filter, m_model, m_columns, m_grouping, m_colorNames);
}

std::unique_ptr<TGridLoadSource> TGridLoader::recordSource(const data::IInterfaceList &list,
                                                           const QString &primaryKey, IGridCalcField *calc)
{
    return std::make_unique<TRecordSource>(list, primaryKey, calc, m_model, m_columns, m_grouping, m_colorNames);
}

void TGridLoader::fillRow(TGridLoadSource &source, int row, bool raiseFailures)
{
    for (size_t i = 0; i < m_columns.lineCount(); ++i) {
        const std::optional<kv::Error> failure = source.storeCell(i, row);
        // A load shows the cell empty and goes on; a refresh stops.
        if (failure && raiseFailures)
            throw kv::Exception(failure->message);
    }
    // The model is asked too, because colorize() may have been called after the present rows were
    // loaded; a refresh then leaves their colours alone.
    if (m_colorized && m_model->colorized()) {
        // Starts from the default colours, and each text that is a number replaces just its own,
        // so a record may set one colour and leave the other three.
        TGridModel::RowColors colors;
        colors.normalText = colorOf(source.colorText(0), colors.normalText);
        colors.normalBack = colorOf(source.colorText(1), colors.normalBack);
        colors.selectedText = colorOf(source.colorText(2), colors.selectedText);
        colors.selectedBack = colorOf(source.colorText(3), colors.selectedBack);
        m_model->setRowColors(row, colors);
    }
}

// One load: the model's rows are replaced by those added, and the load ends
// with the run (also when a row raises).
class TGridLoader::Run {
public:
    Run(TGridLoader &loader, int sizeHint, qint32 focusKey)
        : m_loader(loader), m_guard(loader.m_model, int(loader.m_columns.lineCount()), loader.m_colorized),
          m_groupFields(loader.m_grouping.fields()), m_groups(loader.m_model), m_focusKey(focusKey)
    {
        // The counts belong to the latest load. The highest key starts at 0, so a load with only
        // negative keys reports 0.
        loader.m_filteredCount = 0;
        loader.m_recordCount = 0;
        loader.m_highestPrimaryKey = 0;
        loader.m_model->setGroupCaptions(loader.m_grouping.captions());
        // With no size known, room for 4096 rows is reserved as a start.
        loader.m_model->reserveRows(sizeHint > 0 ? sizeHint : 4096);
    }

    // Adds the source's current row.
    void add(TGridLoadSource &source)
    {
        // Counted before the filter, so recordCount() covers the skipped rows and filteredCount()
        // only the accepted ones.
        ++m_loader.m_recordCount;
        if (!source.accepted())
            return;
        ++m_loader.m_filteredCount;
        // -1 stands for a row without a group row, as in a grid that is not grouped.
        int parent = -1;
        if (!m_groupFields.isEmpty()) {
            QString display, sort;
            for (qsizetype i = 0; i < m_groupFields.size(); ++i) {
                QString text, key;
                source.groupValue(int(i), m_groupFields.at(i), text, key);
                if (i == 0) {
                    display = std::move(text);
                    sort = std::move(key);
                } else {
                    // The levels are joined into one text: "North" and "2024" make the single
                    // group "North|2024", not a group inside a group. The sort keys are joined in
                    // the same order.
                    display += QLatin1Char('|') + text;
                    sort += QLatin1Char('|') + key;
                }
            }
            parent = m_groups.parentOf(display, sort);
        }
        const qint32 key = source.key();
        const int row = m_loader.m_model->addRow(parent, key);
        m_loader.m_highestPrimaryKey = std::max(m_loader.m_highestPrimaryKey, int(key));
        m_loader.fillRow(source, row, false);
        // With duplicate keys the first row added gets the focus.
        if (key == m_focusKey && m_focusRow < 0)
            m_focusRow = row;
    }

    int focusRow() const { return m_focusRow; }

private:
    TGridLoader &m_loader;
    // Built before the constructor's body runs, so the captions and the reserve fall inside the
    // load. Being declared before m_groups, it is also destroyed after it, which makes ending the
    // load the later step.
    LoadGuard m_guard;
    // A copy, so the levels stay the same for the whole run.
    const QStringList m_groupFields;
    TGridGroupRows m_groups;
    qint32 m_focusKey;
    int m_focusRow = -1;
};

int TGridLoader::load(TGridLoadSource &source, qint32 focusKey)
{
    // Lives until the function is left, so the load ends after the last row and equally when
    // next() or add() throws.
    Run run(*this, source.sizeHint(), focusKey);
    while (source.next())
        run.add(source);
    return run.focusRow();
}

namespace {

// Hands each row of a statement to a load as the engine reads it.
class TLoadSink final : public db::RowSink {
public:
    using Start = std::function<std::unique_ptr<TGridLoadSource>(IGridRowSource &rows, int sizeHint)>;
    using Add = std::function<void(TGridLoadSource &source)>;

    TLoadSink(Start start, Add add) : m_start(std::move(start)), m_add(std::move(add)) {}

    void columns(const QList<db::RecordSet::Field> &fields, const std::function<QString(int)> &tableOf,
                 int expectedRows) override
    {
        // A record set with the statement's fields but no rows, enough for the source to resolve
        // its column positions before the first row arrives.
        m_shape = std::make_unique<db::RecordSet>(fields, QList<QVariant>(), 0);
        if (tableOf)
            m_shape->setTableLookup(tableOf);
        m_rows = std::make_unique<TStreamRows>(*m_shape);
        m_source = m_start(*m_rows, expectedRows);
    }

    void row(const db::RowValues &values) override
    {
        // The row's values are only pointed to, not copied, so the cells must be finished inside
        // m_add(); afterwards the pointer is cleared.
        m_rows->setCurrent(&values);
        m_add(*m_source);
        m_rows->setCurrent(nullptr);
    }

    bool started() const { return m_source != nullptr; }

private:
    Start m_start;
    Add m_add;
    // Each of these three is built on the one before it: the rows on the shape, the source on the
    // rows. Destruction runs the other way round, so keep the order.
    std::unique_ptr<db::RecordSet> m_shape;
    std::unique_ptr<TStreamRows> m_rows;
    std::unique_ptr<TGridLoadSource> m_source;
};

} // namespace

kv::Result<int> TGridLoader::loadQuery(db::Connection &connection, const QString &sql, const db::Params &params,
                                       const QString &primaryKey, IGridFilter *filter, qint32 focusKey)
{
    // Stays empty until the statement reports its columns. A failure before that has begun no run,
    // and the model still holds its former rows.
    std::optional<Run> run;
    TLoadSink sink(
        [&](IGridRowSource &rows, int sizeHint) {
            run.emplace(*this, sizeHint, focusKey);
            return std::make_unique<TDatasetSource>(rows, nullptr, sizeHint, primaryKey, filter, m_model, m_columns,
                                                    m_grouping, m_colorNames);
        },
        [&](TGridLoadSource &source) { run->add(source); });
    const Result<void> read = connection.read(sql, params, sink);
    if (!read) {
        // A statement that fails after its first rows leaves no half list.
        if (sink.started()) {
            // The broken run must end its load before the next one begins another. The empty run
            // then replaces the rows read so far and sets the counts back to 0.
            run.reset();
            Run empty(*this, 0, focusKey);
        }
        return read.failure();
    }
    // The read succeeded without columns() being called, so the old rows are still there; an empty
    // run removes them.
    if (!run) {
        // A text without a statement: no fields, no rows.
        Run empty(*this, 0, focusKey);
        return -1;
    }
    return run->focusRow();
}

// No Run is made here: counts, highest key and group rows stay as the last load left them, and the
// filter is not asked.
void TGridLoader::refresh(TGridLoadSource &source, const std::function<int(qint32)> &rowOfKey)
{
    while (source.next()) {
        // key() also sets the key that calculated columns of a record list use, so it has to
        // precede fillRow().
        const int row = rowOfKey(source.key());
        if (row < 0)
            continue;
        m_model->beginRowRefresh();
        fillRow(source, row, true);
        m_model->endRowRefresh(row);
    }
}

} // namespace kv::grid
