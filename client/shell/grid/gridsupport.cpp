#include "gridsupport.h"

#include "gridsortkeys.h"
#include "gridrowsource.h"
#include "igridlayoutstore.h"

#include <db/recordset.h>
#include <foundation/dateconvert.h>
#include <framework/framework.h>

#include <QDomDocument>
#include <QSqlError>

#include <typeinfo>

namespace kv::grid {

namespace {

// Ends a model reset even when a load is cut short by an exception.
class LoadGuard {
public:
    LoadGuard(TGridModel *model, int lines, bool colorized) : m_model(model) { model->beginLoad(lines, colorized); }
    ~LoadGuard() { m_model->endLoad(); }

private:
    TGridModel *m_model;
};

quint32 colorOf(const QString &text, quint32 fallback)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? quint32(v) : fallback;
}

// A row's colours from the texts of its four colour columns, in the order
// normal text, normal back, selected text, selected back; a text that is no
// number gives the system colour of that part.
template <typename TextOf>
TGridModel::RowColors rowColors(TextOf text)
{
    TGridModel::RowColors colors;
    colors.normalText = colorOf(text(0), 0xFF000008);
    colors.normalBack = colorOf(text(1), 0xFF000005);
    colors.selectedText = colorOf(text(2), 0xFF00000E);
    colors.selectedBack = colorOf(text(3), 0xFF00000D);
    return colors;
}

qint32 keyOfVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return kv::StrToIntStrict(v.toString());
    return qint32(v.toLongLong());
}

} // namespace

tGridSupport::tGridSupport(const QString &aColumns, const QString &sDefaultName, IGridLayoutStore *store,
                           bool supervisor, TGridContextPtr context, QObject *parent)
    : QObject(parent), m_context(context ? std::move(context) : defaultGridContext()), m_store(store),
      m_supervisor(supervisor), m_model(new TGridModel(this)), m_selection(new QItemSelectionModel(m_model, this))
{
    QString layout = aColumns;
    fDefaultName = sDefaultName;
    if (!sDefaultName.isEmpty() && m_store) {
        const QString stored = m_store->ReadLayout(sDefaultName);
        if (!stored.trimmed().isEmpty())
            layout = stored;
    }
    applyConstruction(layout);
}

tGridSupport::~tGridSupport() = default;

TGridModel::HeaderColumn tGridSupport::headerFor(int line, bool rightAlignCurrency) const
{
    const TGridLayoutLine &l = fColumns[size_t(line)];
    TGridModel::HeaderColumn c;
    c.tag = line;
    c.width = l.pixelWidth();
    c.text = l.headerText();
    c.headerImage = l.headerImage();
    c.fixed = l.fixedHeader();
    if (rightAlignCurrency && l.renderKind() == QLatin1String("currency"))
        c.align = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

void tGridSupport::buildFactories(TFactoryKinds kinds)
{
    std::vector<std::unique_ptr<tGridItemFactory>> factories;
    for (const TGridLayoutLine &line : fColumns)
        factories.push_back(makeGridFactory(line, kinds, m_context));
    fGridFactories = std::move(factories);
}

void tGridSupport::applyConstruction(const QString &layout)
{
    fColumns = parseLayoutText(layout);
    buildFactories(TFactoryKinds::All);
    std::vector<TGridModel::HeaderColumn> header;
    for (size_t i = 0; i < fColumns.size(); ++i)
        if (fColumns[i].isVisible())
            header.push_back(headerFor(int(i), true));
    m_model->resetHeader(header);
    for (int c = 0; c < int(header.size()); ++c) {
        int pos = 0;
        if (fColumns[size_t(header[size_t(c)].tag)].positionValue(&pos))
            m_model->moveColumn(c, pos);
    }
    Q_EMIT m_model->headerColumnsChanged();
    fSortCol = -1;
}

std::unique_ptr<tGridSupport> tGridSupport::CreateFromXml(const QString &xml, TGridContextPtr context)
{
    auto grid = std::unique_ptr<tGridSupport>(new tGridSupport(QString(), QString(), nullptr, false, context));
    grid->m_xml = true;
    QDomDocument doc;
    if (!doc.setContent(xml))
        throw kv::Exception(QStringLiteral("Invalid grid column definitions"));
    auto intAttr = [](const QDomElement &e, const char *name, int fallback) {
        bool ok = false;
        const int v = e.attribute(QLatin1String(name)).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    std::vector<TGridModel::HeaderColumn> header;
    std::vector<std::pair<int, int>> positions; // header column, position
    int index = 0;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement(), ++index) {
        TGridLayoutLine line;
        line.field = e.attribute(QStringLiteral("fieldname"));
        line.caption = e.attribute(QStringLiteral("caption"));
        line.width = QStringLiteral("xml");
        grid->fColumns.push_back(line);
        const QString render = e.attribute(QStringLiteral("render")).trimmed().toLower();
        const QString &f = line.field;
        std::unique_ptr<tGridItemFactory> factory;
        if (render == QLatin1String("imagebool"))
            factory = std::make_unique<tGridImageBoolFactory>(f, grid->m_context, intAttr(e, "falseimage", -1),
                                                              intAttr(e, "trueimage", -1));
        else if (render == QLatin1String("imageint"))
            factory = std::make_unique<tGridImageIntFactory>(f, grid->m_context, e.attribute(QStringLiteral("indexmap")));
        else if (render == QLatin1String("imageint0"))
            factory = std::make_unique<tGridImageIntZeroFactory>(f, grid->m_context, intAttr(e, "firstimage", -1));
        else if (render == QLatin1String("sysalert"))
            factory = std::make_unique<tGridImageSysAlertFactory>(f, grid->m_context, intAttr(e, "firstimage", -1));
        else if (render == QLatin1String("imagedate"))
            factory = std::make_unique<tGridImageDateFactory>(f, grid->m_context, intAttr(e, "firstimage", -1),
                                                              intAttr(e, "secondimage", -1), intAttr(e, "thirdimage", -1));
        else if (render == QLatin1String("whowhatwhen"))
            factory = std::make_unique<tGridImageWhoWhatWhenFactory>(f, grid->m_context, intAttr(e, "firstimage", -1),
                                                                     e.attribute(QStringLiteral("who")),
                                                                     e.attribute(QStringLiteral("when")));
        else if (render == QLatin1String("imagenonzero"))
            factory = std::make_unique<tGridImageNonZeroFactory>(f, grid->m_context, intAttr(e, "firstimage", -1));
        else if (render == QLatin1String("currency"))
            factory = std::make_unique<tGridCurrencyFactory>(f, grid->m_context, intAttr(e, "precision", 2));
        else
            factory = std::make_unique<tGridItemFactory>(f, grid->m_context);
        grid->fGridFactories.push_back(std::move(factory));

        const QString calc = e.attribute(QStringLiteral("calculate")).trimmed().toLower();
        bool calcNumber = false;
        const int calcValue = calc.toInt(&calcNumber);
        if (index < 256 && ((calcNumber && calcValue != 0) || calc == QLatin1String("true")))
            grid->fCalcCols.set(size_t(index));

        if (e.hasAttribute(QStringLiteral("visible"))) {
            bool ok = false;
            const int v = e.attribute(QStringLiteral("visible")).trimmed().toInt(&ok);
            if (!ok || v != 0)
                continue;
        }
        TGridModel::HeaderColumn c;
        c.tag = index;
        c.text = line.caption;
        c.width = intAttr(e, "width", 75);
        if (e.hasAttribute(QStringLiteral("captionimg"))) {
            c.headerImage = intAttr(e, "captionimg", -1);
            c.text.clear();
            c.width = 25;
            c.fixed = true;
        }
        const QString align = e.attribute(QStringLiteral("align")).trimmed().toLower();
        if (align == QLatin1String("center"))
            c.align = Qt::AlignHCenter | Qt::AlignVCenter;
        else if (align == QLatin1String("right") || (align.isEmpty() && render == QLatin1String("currency")))
            c.align = Qt::AlignRight | Qt::AlignVCenter;
        // A position that is no number leaves the column where it is.
        if (const int pos = intAttr(e, "position", -1); pos >= 0)
            positions.emplace_back(int(header.size()), pos);
        header.push_back(c);
    }
    grid->m_model->resetHeader(header);
    for (const auto &[column, pos] : positions)
        grid->m_model->moveColumn(column, pos);
    Q_EMIT grid->m_model->headerColumnsChanged();
    return grid;
}

// ---- layout

QString tGridSupport::GetColumnSettings()
{
    std::vector<TGridHeaderState> states;
    const auto &header = m_model->headerColumns();
    for (int c = 0; c < int(header.size()); ++c)
        states.push_back({header[size_t(c)].tag, header[size_t(c)].width, m_model->positionOf(c)});
    rewriteLayout(fColumns, states);
    return joinLayoutLines(fColumns);
}

void tGridSupport::SetColumnSettings(const QString &NewLayout)
{
    std::vector<TGridLayoutLine> lines = parseLayoutText(NewLayout);
    std::vector<std::unique_ptr<tGridItemFactory>> factories;
    for (const TGridLayoutLine &line : lines)
        factories.push_back(makeGridFactory(line, TFactoryKinds::ImageKindsOnly, m_context));
    fColumns = std::move(lines);
    fGridFactories = std::move(factories);
    fCalcCols.reset();
    std::vector<TGridModel::HeaderColumn> header;
    for (int line : appliedColumnOrder(fColumns))
        header.push_back(headerFor(line, false));
    m_model->resetHeader(header);
    fSortCol = -1;
}

int tGridSupport::lastLineOf(const QString &field) const
{
    for (int i = int(fColumns.size()) - 1; i >= 0; --i)
        if (fColumns[size_t(i)].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void tGridSupport::AlterFieldPrompt(const QString &sField, const QString &NewPrompt)
{
    if (NewPrompt.isEmpty())
        return;
    const int line = lastLineOf(sField);
    if (line < 0)
        return;
    fColumns[size_t(line)].caption = NewPrompt;
    const auto &header = m_model->headerColumns();
    for (int c = 0; c < int(header.size()); ++c)
        if (header[size_t(c)].tag == line)
            m_model->setColumnText(c, NewPrompt);
}

void tGridSupport::AlterSortField(const QString &sField, const QString &altSortField)
{
    fSortMap.insert(sField.toUpper(), altSortField);
}

void tGridSupport::Sortfield(const QString &sFieldName, Qt::SortOrder SortDir)
{
    const int line = lastLineOf(sFieldName);
    if (line < 0)
        return;
    const auto &header = m_model->headerColumns();
    for (int c = 0; c < int(header.size()); ++c) {
        if (header[size_t(c)].tag == line) {
            fSortCol = c;
            m_sortOrder = SortDir;
            sortNow();
        }
    }
}

// ---- sort keys of the row sources

QString tGridSupport::dsSortKey(const db::RecordSet &ds, const QString &field) const
{
    const QString name = fSortMap.value(field.toUpper(), field);
    const int column = ds.indexOf(name);
    if (column < 0)
        throw kv::Exception(QStringLiteral("Field '%1' not found").arg(name));
    return variantSortKey(ds.value(column));
}

QString tGridSupport::lookupValue(data::IMetaData &rec, const QString &field, bool sort) const
{
    const auto it = fLookupList.constFind(field.toUpper());
    if (it == fLookupList.cend())
        return rec.FieldByName(field).AsString();
    const QString link = rec.FieldByName(it->link).AsString().toUpper();
    return sort ? it->sort.value(link) : it->display.value(link);
}

QString tGridSupport::recordSortKey(data::IMetaData &rec, const QString &field) const
{
    const QString name = fSortMap.value(field.toUpper(), field);
    if (fLookupList.contains(name.toUpper()))
        return lookupValue(rec, name, true);
    return fieldSortKey(rec.FieldByName(name), rec.FieldType(rec.IndexOfField(name)));
}

// ---- grouping helpers

QString tGridSupport::groupDisplayValue(const QString &field, const QString &valueText) const
{
    const auto it = fGroupValueLookups.constFind(field.toUpper());
    if (it != fGroupValueLookups.cend() && !it->isEmpty()) {
        const QString text = it->value(valueText.toUpper());
        if (!text.isEmpty())
            return text;
    }
    return valueText;
}

int tGridSupport::groupRowOf(QHash<QString, int> &groups, const QString &displayPath, const QString &sortPath)
{
    // Most rows join a group that exists already: one lookup by the path as it
    // stands. The list also holds each path as met, next to its folded form;
    // both lead to the same group, as paths differing only in case share one.
    const auto exact = groups.constFind(displayPath);
    if (exact != groups.cend())
        return *exact;
    const auto it = groups.constFind(foldSortKey(displayPath));
    int g;
    if (it != groups.cend()) {
        g = *it;
    } else {
        // A value holding "|" opens extra levels: the paths are cut at every "|".
        const QStringList display = displayPath.split(QLatin1Char('|'));
        const QStringList sort = sortPath.split(QLatin1Char('|'));
        g = groupRow(groups, display, sort, int(display.size()));
    }
    groups.insert(displayPath, g);
    return g;
}

int tGridSupport::groupRow(QHash<QString, int> &groups, const QStringList &display, const QStringList &sort, int n)
{
    const QString path = foldSortKey(display.mid(0, n).join(QLatin1Char('|')));
    const auto it = groups.constFind(path);
    if (it != groups.cend())
        return *it;
    const int parent = n >= 2 ? groupRow(groups, display, sort, n - 1) : -1;
    const int g = m_model->addGroup(parent, display.value(n - 1), sort.value(n - 1), n);
    groups.insert(path, g);
    return g;
}

// ---- loading

void tGridSupport::LoadData(db::RecordSet &Ds, const QString &PrimaryKey)
{
    TRecordSetRows rows(Ds);
    bool started = false;
    loadRows(
        rows,
        [&] {
            if (started)
                Ds.next();
            else
                Ds.first();
            started = true;
            return !Ds.eof();
        },
        Ds.rowCount(), PrimaryKey);
}

kv::Result<void> tGridSupport::LoadQuery(const QSqlDatabase &database, const QString &Sql, const QVariantList &Params,
                                         const QString &PrimaryKey)
{
    QSqlQuery q(database);
    q.setForwardOnly(true);
    if (!q.prepare(Sql))
        return makeError(QStringLiteral("%1: %2").arg(Sql, q.lastError().text()));
    for (qsizetype i = 0; i < Params.size(); ++i)
        q.bindValue(int(i), Params.at(i));
    if (!q.exec())
        return makeError(QStringLiteral("%1: %2").arg(Sql, q.lastError().text()));
    TQueryRows rows(q);
    loadRows(rows, [&] { return q.next(); }, 0, PrimaryKey);
    if (q.lastError().isValid())
        return makeError(QStringLiteral("%1: %2").arg(Sql, q.lastError().text()));
    m_lastQuery = {database, Sql, Params};
    return {};
}

void tGridSupport::loadRows(IGridRowSource &Ds, const std::function<bool()> &nextRow, int sizeHint,
                            const QString &PrimaryKey)
{
    fFilteredCount = 0;
    fRecordCount = 0;
    const int remembered = SelectedId();
    int focusRow = -1;
    {
        LoadGuard guard(m_model, int(fColumns.size()), fColorized);
        FHighestPrimaryKey = 0;
        m_model->setGroupCaptions(fCurGroupCaptions);

        for (auto &f : fGridFactories)
            f->Prepare(Ds);
        // Columns resolved once: the fallback sort key of each line, colours, group fields.
        std::vector<int> sortColumns;
        for (const TGridLayoutLine &line : fColumns)
            sortColumns.push_back(Ds.indexOf(fSortMap.value(line.field.toUpper(), line.field)));
        // Plain lines whose fallback sort key reads their own column: one
        // read makes both the text and the key (a text's key is the text).
        std::vector<char> plainLine;
        for (size_t i = 0; i < fColumns.size(); ++i)
            plainLine.push_back(typeid(*fGridFactories[i]) == typeid(tGridItemFactory) && sortColumns[i] >= 0
                                && sortColumns[i] == Ds.indexOf(fColumns[i].field));
        std::vector<char> imageOwnKey;
        for (size_t i = 0; i < fColumns.size(); ++i)
            imageOwnKey.push_back(sortColumns[i] >= 0 && sortColumns[i] == Ds.indexOf(fColumns[i].field));
        m_model->reserveRows(sizeHint > 0 ? sizeHint : 4096);
        const int keyColumn = Ds.indexOf(PrimaryKey);
        const QStringList names = colorNames();
        const int colorColumns[4] = {Ds.indexOf(names[0]), Ds.indexOf(names[1]), Ds.indexOf(names[2]),
                                     Ds.indexOf(names[3])};
        const QStringList groupFields = fUseGroupBy ? fCurGroupFields.split(QLatin1Char(',')) : QStringList();
        std::vector<int> groupValueColumns, groupSortColumns;
        // Display texts of group values, looked up once per load.
        std::vector<const QHash<QString, QString> *> groupTexts;
        for (const QString &f : groupFields) {
            groupValueColumns.push_back(Ds.indexOf(f));
            groupSortColumns.push_back(Ds.indexOf(fSortMap.value(f.toUpper(), f)));
            const auto it = fGroupValueLookups.constFind(f.toUpper());
            groupTexts.push_back(it != fGroupValueLookups.cend() && !it->isEmpty() ? &*it : nullptr);
        }
        QHash<QString, int> groups;

        while (nextRow()) {
            ++fRecordCount;
            if (FilterObj && !FilterObj->AcceptRecord(Ds))
                continue;
            ++fFilteredCount;
            int parent = -1;
            if (fUseGroupBy) {
                QString display, sort;
                for (qsizetype i = 0; i < groupFields.size(); ++i) {
                    if (groupValueColumns[size_t(i)] < 0 || groupSortColumns[size_t(i)] < 0)
                        throw kv::Exception(QStringLiteral("Field '%1' not found").arg(groupFields.at(i)));
                    QString text = variantText(Ds.value(groupValueColumns[size_t(i)]));
                    if (const QHash<QString, QString> *texts = groupTexts[size_t(i)]) {
                        const QString mapped = texts->value(text.toUpper());
                        if (!mapped.isEmpty())
                            text = mapped;
                    }
                    QString key = variantSortKey(Ds.value(groupSortColumns[size_t(i)]));
                    if (i == 0) {
                        display = std::move(text);
                        sort = std::move(key);
                    } else {
                        display += QLatin1Char('|') + text;
                        sort += QLatin1Char('|') + key;
                    }
                }
                parent = groupRowOf(groups, display, sort);
            }
            if (keyColumn < 0)
                throw kv::Exception(QStringLiteral("Field '%1' not found").arg(PrimaryKey));
            const qint32 key = keyOfVariant(Ds.value(keyColumn));
            const int row = m_model->addRow(parent, key);
            FHighestPrimaryKey = std::max(FHighestPrimaryKey, int(key));
            for (size_t i = 0; i < fGridFactories.size(); ++i) {
                TGridCell cell;
                if (plainLine[i]) {
                    const QVariant v = Ds.value(sortColumns[i]);
                    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
                    case QMetaType::QString:
                        m_model->setTextCell(int(i), row, v.toString());
                        break;
                    case QMetaType::Int:
                    case QMetaType::LongLong:
                    case QMetaType::UInt:
                    case QMetaType::Short:
                    case QMetaType::UShort:
                        m_model->setIntegerCell(int(i), row, v.toLongLong());
                        break;
                    case QMetaType::Double:
                        m_model->setFloatCell(int(i), row, v.toDouble());
                        break;
                    default:
                        cell.value = variantText(v);
                        cell.sortValue = variantSortKey(v);
                        m_model->setCell(int(i), row, cell);
                    }
                    continue;
                }
                try {
                    cell = fGridFactories[i]->CreateItem(Ds);
                    if (cell.isImage && cell.sortValue.isEmpty() && imageOwnKey[i]) {
                        // An image sorted by its own integer column: the key
                        // goes straight into the pool.
                        const QVariant v = Ds.value(sortColumns[i]);
                        const int id = v.isNull() ? QMetaType::UnknownType : v.typeId();
                        if (id == QMetaType::Int || id == QMetaType::LongLong) {
                            m_model->setImageCell(int(i), row, cell.imageIndex, v.toLongLong());
                            continue;
                        }
                    }
                    if (cell.sortValue.isEmpty()) {
                        if (sortColumns[i] < 0)
                            throw kv::Exception(QStringLiteral("Field not found"));
                        cell.sortValue = variantSortKey(Ds.value(sortColumns[i]));
                    }
                } catch (...) {
                    cell = TGridCell{};
                }
                m_model->setCell(int(i), row, cell);
            }
            if (fColorized) {
                m_model->setRowColors(row, rowColors([&](int k) {
                    return colorColumns[k] < 0 ? QString() : variantText(Ds.value(colorColumns[k]));
                }));
            }
            if (key == remembered && focusRow < 0)
                focusRow = row;
        }
    }
    if (fSortCol != -1)
        sortNow();
    if (focusRow >= 0) {
        const QModelIndex idx = m_model->indexOfRow(focusRow);
        m_selection->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Q_EMIT scrollToRequested(idx);
    }
}

void tGridSupport::LoadList(const data::IInterfaceList &List, const QString &PrimaryKey)
{
    fFilteredCount = 0;
    fRecordCount = 0;
    const int remembered = SelectedId();
    int focusRow = -1;
    {
        LoadGuard guard(m_model, int(fColumns.size()), fColorized);
        FHighestPrimaryKey = 0;
        m_model->setGroupCaptions(fCurGroupCaptions);
        const QStringList groupFields = fUseGroupBy ? fCurGroupFields.split(QLatin1Char(',')) : QStringList();
        QHash<QString, int> groups;
        std::vector<bool> lookupLine;
        for (const TGridLayoutLine &line : fColumns)
            lookupLine.push_back(fLookupList.contains(line.field.toUpper()));
        const QStringList names = colorNames();

        for (const data::IInterfacePtr &item : List) {
            auto meta = std::dynamic_pointer_cast<data::IMetaData>(item);
            if (!meta)
                throw kv::Exception(QStringLiteral("Unable to retrieve IMetaData interface from list item."));
            data::IMetaData &rec = *meta;
            ++fRecordCount;
            ++fFilteredCount;
            int parent = -1;
            if (fUseGroupBy) {
                QString display, sort;
                for (qsizetype i = 0; i < groupFields.size(); ++i) {
                    if (i) {
                        display += QLatin1Char('|');
                        sort += QLatin1Char('|');
                    }
                    display += groupDisplayValue(groupFields.at(i), lookupValue(rec, groupFields.at(i), false));
                    sort += recordSortKey(rec, groupFields.at(i));
                }
                parent = groupRowOf(groups, display, sort);
            }
            const qint32 key = rec.FieldByName(PrimaryKey).AsInteger();
            const int row = m_model->addRow(parent, key);
            FHighestPrimaryKey = std::max(FHighestPrimaryKey, int(key));
            for (size_t i = 0; i < fGridFactories.size(); ++i) {
                TGridCell cell;
                const QString &field = fColumns[i].field;
                try {
                    cell = fGridFactories[i]->CreateFrameworkItem(rec);
                    if (lookupLine[i])
                        cell.value = lookupValue(rec, field, false);
                    if (cell.sortValue.isEmpty())
                        cell.sortValue = recordSortKey(rec, field);
                } catch (...) {
                    cell = TGridCell{};
                }
                if (i < fCalcCols.size() && fCalcCols.test(i) && CalcFieldObj) {
                    CalcFieldObj->CalcField(field, rec, key, cell.value, cell.sortValue);
                    if (cell.isImage) {
                        bool ok = false;
                        const int image = cell.value.trimmed().toInt(&ok);
                        cell.imageIndex = ok ? image : -1;
                        cell.value.clear();
                    }
                }
                m_model->setCell(int(i), row, cell);
            }
            if (fColorized) {
                m_model->setRowColors(row, rowColors([&](int k) {
                    try {
                        return lookupValue(rec, names[k], false);
                    } catch (...) {
                        return QString();
                    }
                }));
            }
            if (key == remembered && focusRow < 0)
                focusRow = row;
        }
    }
    if (fSortCol != -1)
        sortNow();
    if (focusRow >= 0) {
        const QModelIndex idx = m_model->indexOfRow(focusRow);
        m_selection->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Q_EMIT scrollToRequested(idx);
    }
}

void tGridSupport::RefreshRecord(db::RecordSet &ds, const QString &PrimaryKey)
{
    const int remembered = SelectedId();
    TRecordSetRows rows(ds);
    for (auto &f : fGridFactories)
        f->Prepare(rows);
    const int keyColumn = ds.indexOf(PrimaryKey);
    const QStringList names = colorNames();
    for (ds.first(); !ds.eof(); ds.next()) {
        if (keyColumn < 0)
            throw kv::Exception(QStringLiteral("Field '%1' not found").arg(PrimaryKey));
        const qint32 key = keyOfVariant(ds.value(keyColumn));
        if (!SelectId(key))
            continue;
        const int row = rowOf(m_selection->currentIndex());
        for (size_t i = 0; i < fGridFactories.size(); ++i) {
            TGridCell cell = fGridFactories[i]->CreateItem(rows);
            if (cell.sortValue.isEmpty())
                cell.sortValue = dsSortKey(ds, fColumns[i].field);
            m_model->setCell(int(i), row, cell);
        }
        if (fColorized) {
            m_model->setRowColors(row, rowColors([&](int k) {
                const int c = ds.indexOf(names[k]);
                return c < 0 ? QString() : variantText(ds.value(c));
            }));
        }
        m_model->endRowRefresh(row);
    }
    SelectId(remembered);
}

QStringList tGridSupport::colorNames() const
{
    return {fNormalText, fNormalBack, fSelectedText, fSelectedBack};
}

void tGridSupport::ColorizeGrid(const QString &NormalText, const QString &NormalBack, const QString &SelectedText,
                                const QString &SelectedBack)
{
    fNormalText = NormalText;
    fNormalBack = NormalBack;
    fSelectedText = SelectedText;
    fSelectedBack = SelectedBack;
    fColorized = true;
}

// ---- selection

int tGridSupport::rowOf(const QModelIndex &index) const
{
    if (!index.isValid() || TGridModel::isGroupRef(TGridModel::refOf(index)))
        return -1;
    return int(TGridModel::refOf(index));
}

int tGridSupport::SelectedId() const
{
    const int row = rowOf(m_selection->currentIndex());
    return row < 0 ? -1 : m_model->rowKey(row);
}

QString tGridSupport::SelectedList() const
{
    QStringList keys;
    // Tree order: depth-first from the first top-level row.
    std::vector<TGridModel::Ref> stack(m_model->topLevel().rbegin(), m_model->topLevel().rend());
    while (!stack.empty()) {
        const TGridModel::Ref r = stack.back();
        stack.pop_back();
        const bool group = TGridModel::isGroupRef(r);
        const QModelIndex idx = group ? m_model->indexOfGroup(int(r & ~TGridModel::kGroupBit)) : m_model->indexOfRow(int(r));
        if (m_selection->isSelected(idx))
            keys << QString::number(group ? 0 : m_model->rowKey(int(r)));
        if (group) {
            const auto &children = m_model->childrenOf(r);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    return keys.join(QLatin1Char(','));
}

bool tGridSupport::SelectId(int Id)
{
    for (TGridModel::Ref r : m_model->topLevel()) {
        if (TGridModel::isGroupRef(r) || m_model->rowKey(int(r)) != Id)
            continue;
        const QModelIndex idx = m_model->indexOfRow(int(r));
        // Only the focused row loses its selection; other selected rows stay.
        const QModelIndex focused = m_selection->currentIndex();
        if (focused.isValid())
            m_selection->select(focused, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        m_selection->setCurrentIndex(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Q_EMIT scrollToRequested(idx);
        return true;
    }
    return false;
}

QString tGridSupport::GetDataField(const QString &FieldName) const
{
    return ReportCursorValue(m_selection->currentIndex(), FieldName);
}

static QModelIndex nextInTreeOrder(const QAbstractItemModel *m, const QModelIndex &i)
{
    if (m->rowCount(i) > 0)
        return m->index(0, 0, i);
    QModelIndex cur = i;
    while (cur.isValid()) {
        const QModelIndex sib = cur.siblingAtRow(cur.row() + 1);
        if (sib.isValid())
            return sib;
        cur = cur.parent();
    }
    return {};
}

static QModelIndex prevInTreeOrder(const QAbstractItemModel *m, const QModelIndex &i)
{
    if (i.row() == 0)
        return i.parent();
    QModelIndex cur = i.siblingAtRow(i.row() - 1);
    while (m->rowCount(cur) > 0)
        cur = m->index(m->rowCount(cur) - 1, 0, cur);
    return cur;
}

static bool isGroupIndex(const QModelIndex &i)
{
    return TGridModel::isGroupRef(TGridModel::refOf(i));
}

QModelIndex tGridSupport::InitReportCursor() const
{
    QModelIndex i = m_model->index(0, 0);
    while (i.isValid() && isGroupIndex(i))
        i = nextInTreeOrder(m_model, i);
    return i;
}

QModelIndex tGridSupport::NextReportCursor(const QModelIndex &Cursor) const
{
    if (!Cursor.isValid())
        return {};
    QModelIndex i = nextInTreeOrder(m_model, Cursor.siblingAtColumn(0));
    while (i.isValid() && isGroupIndex(i))
        i = nextInTreeOrder(m_model, i);
    return i;
}

QModelIndex tGridSupport::PrevReportCursor(const QModelIndex &Cursor) const
{
    if (!Cursor.isValid())
        return {};
    QModelIndex i = prevInTreeOrder(m_model, Cursor.siblingAtColumn(0));
    while (i.isValid() && isGroupIndex(i))
        i = prevInTreeOrder(m_model, i);
    return i;
}

int tGridSupport::ReportCursorId(const QModelIndex &Cursor) const
{
    const int row = rowOf(Cursor);
    return row < 0 ? -1 : m_model->rowKey(row);
}

QString tGridSupport::ReportCursorValue(const QModelIndex &Cursor, const QString &fieldname) const
{
    const int row = rowOf(Cursor);
    const int line = lastLineOf(fieldname);
    if (row < 0 || line < 0)
        return QString();
    return m_model->cellValue(line, row);
}

// ---- sorting

void tGridSupport::sortNow()
{
    m_model->sortRows(fSortCol, m_sortOrder);
    Q_EMIT sortIndicatorChanged(fSortCol, m_sortOrder);
}

void tGridSupport::HeaderClick(int column)
{
    if (column == fSortCol) {
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        m_sortOrder = Qt::AscendingOrder;
        fSortCol = column;
    }
    sortNow();
}

void tGridSupport::ColumnMoved(int column, int toPosition)
{
    m_model->moveColumn(column, toPosition);
}

void tGridSupport::ColumnResized(int column, int width)
{
    m_model->setColumnWidth(column, width);
}

// ---- header menu

TGridHeaderMenuState tGridSupport::MenuOpened(int column)
{
    fColumnId = column;
    TGridHeaderMenuState s;
    if (fColumnId >= 0) {
        s.sortEnabled = true;
        fCurCol = fColumnId;
        // Group By stays available unless this column is the one grouped
        // through the menu right now.
        s.groupByEnabled = !(fUseGroupBy && fCurGroup == -2 && fCurCol == fAutoGroup);
    }
    s.ungroupEnabled = fUseGroupBy;
    s.groupItemsVisible = fEnableGroupMenu;
    s.setAsDefaultVisible = m_supervisor && !fDefaultName.isEmpty() && !m_xml;
    for (size_t i = 0; i < fColumns.size(); ++i) {
        bool shown = false;
        for (const auto &c : m_model->headerColumns())
            shown = shown || c.tag == int(i);
        s.addColumnItems.emplace_back(fColumns[i].menuCaption(), !shown);
    }
    fColumnId = -1;
    return s;
}

void tGridSupport::MenuSortAsc()
{
    fSortCol = fCurCol;
    m_sortOrder = Qt::AscendingOrder;
    sortNow();
}

void tGridSupport::MenuSortDesc()
{
    fSortCol = fCurCol;
    m_sortOrder = Qt::DescendingOrder;
    sortNow();
}

void tGridSupport::startGrouping()
{
    fUseGroupBy = true;
    if (GridGroupNotifyObj)
        GridGroupNotifyObj->GroupingChanged(true);
    Q_EMIT groupingStateChanged(true);
}

void tGridSupport::endGrouping()
{
    fUseGroupBy = false;
    if (GridGroupNotifyObj)
        GridGroupNotifyObj->GroupingChanged(false);
    Q_EMIT groupingStateChanged(false);
}

void tGridSupport::MenuGroupBy()
{
    if (fCurCol == fAutoGroup && fUseGroupBy) {
        MenuUnGroupBy();
        return;
    }
    const auto &header = m_model->headerColumns();
    if (fCurCol < 0 || size_t(fCurCol) >= header.size())
        return;
    const TGridLayoutLine &line = fColumns[size_t(header[size_t(fCurCol)].tag)];
    fAutoGroup = fCurCol;
    fCurGroup = -2;
    fCurGroupFields = line.field;
    fCurLeafGroup = line.field;
    fCurGroupCaptions = QStringList{line.caption};
    fCurGroupType = 1;
    startGrouping();
    reloadForGroupMenu();
}

void tGridSupport::MenuUnGroupBy()
{
    fAutoGroup = 0;
    fCurGroup = -1;
    endGrouping();
    reloadForGroupMenu();
}

void tGridSupport::reloadForGroupMenu()
{
    if (fGroupMenuDS) {
        LoadData(*fGroupMenuDS, fGroupMenuPk);
    } else if (m_groupMenuQuery) {
        const auto loaded = LoadQuery(m_lastQuery.database, m_lastQuery.sql, m_lastQuery.params, fGroupMenuPk);
        if (!loaded)
            throw kv::Exception(loaded.error());
    }
}

void tGridSupport::MenuRemoveCol()
{
    const auto &header = m_model->headerColumns();
    if (fCurCol < 0 || size_t(fCurCol) >= header.size())
        return;
    const int sortTag = fSortCol >= 0 && size_t(fSortCol) < header.size() ? header[size_t(fSortCol)].tag : -1;
    const int tag = header[size_t(fCurCol)].tag;
    m_model->removeHeaderColumns(tag);
    fSortCol = -1;
    if (sortTag >= 0 && sortTag != tag) {
        const auto &now = m_model->headerColumns();
        for (int c = 0; c < int(now.size()); ++c)
            if (now[size_t(c)].tag == sortTag)
                fSortCol = c;
    }
}

void tGridSupport::MenuAddCol(int line)
{
    if (line < 0 || size_t(line) >= fColumns.size())
        return;
    m_model->appendHeaderColumn(headerFor(line, false));
}

void tGridSupport::MenuSetAsDefault()
{
    if (!m_store || fDefaultName.isEmpty())
        return;
    m_store->WriteLayout(fDefaultName, GetColumnSettings());
    Q_EMIT information(QStringLiteral("The grid layout has been saved as a new global default."));
}

// ---- grouping

void tGridSupport::EnableGroupMenuQuery(const QString &Primarykey)
{
    fGroupMenuDS = nullptr;
    m_groupMenuQuery = true;
    fGroupMenuPk = Primarykey;
    fEnableGroupMenu = true;
}

void tGridSupport::EnableGroupMenu(db::RecordSet *Ds, const QString &Primarykey)
{
    m_groupMenuQuery = false;
    fGroupMenuDS = Ds;
    fGroupMenuPk = Primarykey;
    fEnableGroupMenu = true;
}

int tGridSupport::AddGroupBy(const QString &FieldName, const QString &Caption, int GroupType)
{
    fGroupByList.push_back({Caption, FieldName, GroupType});
    return int(fGroupByList.size()) - 1;
}

void tGridSupport::SetGroupBy(int Id)
{
    if (Id < 0 || size_t(Id) >= fGroupByList.size())
        return;
    const tGridGroupBy &choice = fGroupByList[size_t(Id)];
    fCurGroup = Id;
    fCurGroupFields = choice.fFields;
    fCurGroupCaptions.clear();
    const QStringList fields = choice.fFields.split(QLatin1Char(','));
    for (const QString &f : fields) {
        QString caption;
        for (const TGridLayoutLine &line : fColumns)
            if (line.field.compare(f, Qt::CaseInsensitive) == 0) {
                caption = line.caption;
                break;
            }
        fCurGroupCaptions << caption;
    }
    fCurLeafGroup = fields.last();
    fCurGroupType = choice.fGroupType;
    startGrouping();
}

void tGridSupport::ClearGroupby()
{
    fCurGroup = 0;
    fCurGroupFields.clear();
    fCurGroupType = 0;
    endGrouping();
}

void tGridSupport::SetGroupValueLookup(const QString &sField, const QString &NewValues)
{
    QHash<QString, QString> map;
    for (const QString &pair : NewValues.split(QLatin1Char('|'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = pair.left(eq).toUpper();
        if (!map.contains(name))
            map.insert(name, pair.mid(eq + 1));
    }
    fGroupValueLookups.insert(sField.toUpper(), map);
}

void tGridSupport::AddFrameworkLookup(const QString &Tablename, const QString &FieldName, const QString &LinkKey,
                                      const QString &PrimaryKey)
{
    const data::IInterfaceList records = data::SelectObjects(Tablename, QString(), PrimaryKey, 0);
    for (const QString &f : FieldName.split(QLatin1Char('|'))) {
        Lookup lookup;
        lookup.link = LinkKey;
        for (const data::IInterfacePtr &item : records) {
            auto meta = std::dynamic_pointer_cast<data::IMetaData>(item);
            if (!meta)
                throw kv::Exception(
                    QStringLiteral("Unable to load lookup list, item does not support the IMetadata interface."));
            const QString key = meta->FieldByName(PrimaryKey).AsString().toUpper();
            if (lookup.display.contains(key))
                continue;
            const data::TPDField &field = meta->FieldByName(f);
            lookup.display.insert(key, field.AsString());
            lookup.sort.insert(key, fieldSortKey(field, meta->FieldType(meta->IndexOfField(f))));
        }
        fLookupList.insert(f.toUpper(), lookup);
    }
}

} // namespace kv::grid
