/*
 * Builds the columns of a grid from layout text or XML definitions and turns the header's present
 * state back into layout text. Each definition becomes a layout line plus a cell factory at the
 * same index, and shown lines also get a header column in the model whose tag is that index.
 * Columns can therefore be moved, repeated or removed without touching the lines. The sort column
 * is a header index instead, so it has to be reset or found again when the header changes.
 */
#include "gridcolumnset.h"

#include <core/exception.h>

#include <QDomDocument>

namespace kv::grid {

namespace {

// A missing, blank or non-numeric attribute gives `fallback`, because toInt reports failure for
// each of them; bad numbers in the XML thus never raise.
int intAttribute(const QDomElement &e, const char *name, int fallback)
{
    bool ok = false;
    const int v = e.attribute(QLatin1String(name)).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Compares `render` exactly, so the caller has to trim and lower-case it first. A kind not listed
// here gets the plain factory instead of an error, and image indexes that are left out become -1.
std::unique_ptr<tGridItemFactory> xmlFactory(const QDomElement &e, const QString &field, const QString &render,
                                             const TGridContextPtr &context)
{
    if (render == QLatin1String("imagebool"))
        return std::make_unique<tGridImageBoolFactory>(field, context, intAttribute(e, "falseimage", -1),
                                                       intAttribute(e, "trueimage", -1));
    if (render == QLatin1String("imageint"))
        return std::make_unique<tGridImageIntFactory>(field, context, e.attribute(QStringLiteral("indexmap")));
    if (render == QLatin1String("imageint0"))
        return std::make_unique<tGridImageIntZeroFactory>(field, context, intAttribute(e, "firstimage", -1));
    if (render == QLatin1String("sysalert"))
        return std::make_unique<tGridImageSysAlertFactory>(field, context, intAttribute(e, "firstimage", -1));
    if (render == QLatin1String("imagedate"))
        return std::make_unique<tGridImageDateFactory>(field, context, intAttribute(e, "firstimage", -1),
                                                       intAttribute(e, "secondimage", -1),
                                                       intAttribute(e, "thirdimage", -1));
    if (render == QLatin1String("whowhatwhen"))
        return std::make_unique<tGridImageWhoWhatWhenFactory>(field, context, intAttribute(e, "firstimage", -1),
                                                              e.attribute(QStringLiteral("who")),
                                                              e.attribute(QStringLiteral("when")));
    if (render == QLatin1String("imagenonzero"))
        return std::make_unique<tGridImageNonZeroFactory>(field, context, intAttribute(e, "firstimage", -1));
    if (render == QLatin1String("currency"))
        return std::make_unique<tGridCurrencyFactory>(field, context, intAttribute(e, "precision", 2));
    return std::make_unique<tGridItemFactory>(field, context);
}

} // namespace

TGridColumnSet::TGridColumnSet(TGridModel *model, TGridContextPtr context)
    : m_model(model), m_context(std::move(context))
{
}

TGridColumnSet::~TGridColumnSet() = default;

// `line` must be a valid index, as it is not checked here. Storing it as the tag is what links the
// header column to its line and factory later on.
TGridModel::HeaderColumn TGridColumnSet::headerFor(int line, bool rightAlignCurrency) const
{
    const TGridLayoutLine &l = m_lines[size_t(line)];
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

void TGridColumnSet::setLines(std::vector<TGridLayoutLine> lines, TFactoryKinds kinds)
{
    // Every factory is made before anything changes: a bad render argument
    // leaves the layout as it was.
    std::vector<std::unique_ptr<tGridItemFactory>> factories;
    for (const TGridLayoutLine &line : lines)
        factories.push_back(makeGridFactory(line, kinds, m_context));
    // Both vectors are replaced together, so that line i still belongs to factory i.
    m_lines = std::move(lines);
    m_factories = std::move(factories);
}

// setLines comes first because it can raise, and at that point the model's header has not been
// touched.
void TGridColumnSet::construct(const QString &layout)
{
    setLines(parseLayoutText(layout), TFactoryKinds::All);
    std::vector<TGridModel::HeaderColumn> header;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isVisible())
            header.push_back(headerFor(int(i), true));
    m_model->resetHeader(header);
    for (int c = 0; c < int(header.size()); ++c) {
        int pos = 0;
        if (m_lines[size_t(header[size_t(c)].tag)].positionValue(&pos))
            m_model->moveColumn(c, pos);
    }
    Q_EMIT m_model->headerColumnsChanged();
    m_sortColumn = -1;
}

void TGridColumnSet::constructFromXml(const QString &xml)
{
    m_xml = true;
    QDomDocument doc;
    if (!doc.setContent(xml))
        throw kv::Exception(QStringLiteral("Invalid grid column definitions"));
    std::vector<TGridModel::HeaderColumn> header;
    std::vector<std::pair<int, int>> positions; // header column, position
    int index = 0;
    // The index goes up in the loop header, so a column skipped by `continue` still uses one up.
    // On a set that starts empty, this keeps the index equal to the place of the line just added.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement(), ++index) {
        TGridLayoutLine line;
        line.field = e.attribute(QStringLiteral("fieldname"));
        line.caption = e.attribute(QStringLiteral("caption"));
        line.width = QStringLiteral("xml");
        m_lines.push_back(line);
        const QString render = e.attribute(QStringLiteral("render")).trimmed().toLower();
        m_factories.push_back(xmlFactory(e, line.field, render, m_context));

        const QString calc = e.attribute(QStringLiteral("calculate")).trimmed().toLower();
        bool calcNumber = false;
        const int calcValue = calc.toInt(&calcNumber);
        // Any non-zero integer or "true" marks the line as calculated. The index is tested first
        // because bitset::set raises for a position outside its 256 bits.
        if (index < 256 && ((calcNumber && calcValue != 0) || calc == QLatin1String("true")))
            m_calculated.set(size_t(index));

        if (e.hasAttribute(QStringLiteral("visible"))) {
            bool ok = false;
            const int v = e.attribute(QStringLiteral("visible")).trimmed().toInt(&ok);
            if (!ok || v != 0)
                continue;
        }
        TGridModel::HeaderColumn c;
        c.tag = index;
        c.text = line.caption;
        c.width = intAttribute(e, "width", 75);
        // An image caption replaces the text and overrides the width read just above: width="120"
        // together with captionimg still gives 25.
        if (e.hasAttribute(QStringLiteral("captionimg"))) {
            c.headerImage = intAttribute(e, "captionimg", -1);
            c.text.clear();
            c.width = 25;
            c.fixed = true;
        }
        const QString align = e.attribute(QStringLiteral("align")).trimmed().toLower();
        // Currency goes right only when no alignment is given; an explicit "left" keeps the header
        // column's default.
        if (align == QLatin1String("center"))
            c.align = Qt::AlignHCenter | Qt::AlignVCenter;
        else if (align == QLatin1String("right") || (align.isEmpty() && render == QLatin1String("currency")))
            c.align = Qt::AlignRight | Qt::AlignVCenter;
        // A position that is no number leaves the column where it is.
        if (const int pos = intAttribute(e, "position", -1); pos >= 0)
            positions.emplace_back(int(header.size()), pos);
        // Has to follow the position entry above, which took header.size() as the index this
        // column is about to get.
        header.push_back(c);
    }
    m_model->resetHeader(header);
    // Moves are held back until the model has the whole header, since they refer to its columns by
    // index.
    for (const auto &[column, pos] : positions)
        m_model->moveColumn(column, pos);
    Q_EMIT m_model->headerColumnsChanged();
}

// Not a plain read: rewriteLayout is given the stored lines themselves to update with the header's
// widths and positions, and the text is then joined from them.
QString TGridColumnSet::layoutText()
{
    std::vector<TGridHeaderState> states;
    const auto &header = m_model->headerColumns();
    for (int c = 0; c < int(header.size()); ++c)
        states.push_back({header[size_t(c)].tag, header[size_t(c)].width, m_model->positionOf(c)});
    rewriteLayout(m_lines, states);
    return joinLayoutLines(m_lines);
}

void TGridColumnSet::applyLayout(const QString &layout)
{
    setLines(parseLayoutText(layout), TFactoryKinds::ImageKindsOnly);
    // The bits are indexed by line, so those of the former layout would mark unrelated lines of
    // the new one.
    m_calculated.reset();
    std::vector<TGridModel::HeaderColumn> header;
    // The line indexes already come in display order, so no moves follow as they do in construct.
    for (int line : appliedColumnOrder(m_lines))
        header.push_back(headerFor(line, false));
    m_model->resetHeader(header);
    m_sortColumn = -1;
}

// Searches from the end, so when two lines share a field name the later one wins.
int TGridColumnSet::lastLineOf(const QString &field) const
{
    for (int i = int(m_lines.size()) - 1; i >= 0; --i)
        if (m_lines[size_t(i)].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TGridColumnSet::headerColumnOf(int line) const
{
    const auto &header = m_model->headerColumns();
    for (int c = int(header.size()) - 1; c >= 0; --c)
        if (header[size_t(c)].tag == line)
            return c;
    return -1;
}

// An empty caption or an unknown field changes nothing. The loop doesn't stop at the first match
// because one line can have several header columns: appendColumn does not check whether the line
// is shown already.
void TGridColumnSet::setCaption(const QString &field, const QString &caption)
{
    if (caption.isEmpty())
        return;
    const int line = lastLineOf(field);
    if (line < 0)
        return;
    m_lines[size_t(line)].caption = caption;
    const auto &header = m_model->headerColumns();
    for (int c = 0; c < int(header.size()); ++c)
        if (header[size_t(c)].tag == line)
            m_model->setColumnText(c, caption);
}

// The key is upper-cased just as sortFieldOf does it, which makes the lookup ignore case. A second
// call for the same field replaces the first.
void TGridColumnSet::setSortField(const QString &field, const QString &sortField)
{
    m_sortMap.insert(field.toUpper(), sortField);
}

void TGridColumnSet::appendColumn(int line)
{
    if (line < 0 || size_t(line) >= m_lines.size())
        return;
    m_model->appendHeaderColumn(headerFor(line, false));
}

void TGridColumnSet::removeColumn(int column)
{
    const auto &header = m_model->headerColumns();
    if (column < 0 || size_t(column) >= header.size())
        return;
    // The sort column is remembered by tag, as removal shifts the indexes. Example: sorting on
    // column 3 (tag 7) and removing column 1, the only one with tag 2, moves tag 7 to column 2,
    // where headerColumnOf finds it again. Removing the sorted line itself gives -1.
    const int sortTag =
        m_sortColumn >= 0 && size_t(m_sortColumn) < header.size() ? header[size_t(m_sortColumn)].tag : -1;
    const int tag = header[size_t(column)].tag;
    m_model->removeHeaderColumns(tag);
    m_sortColumn = sortTag >= 0 && sortTag != tag ? headerColumnOf(sortTag) : -1;
}

void TGridColumnSet::setSort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
}

// Only records the choice; no rows are reordered here. After a reset to -1, the first click on any
// column sorts ascending.
void TGridColumnSet::clickSort(int column)
{
    if (column == m_sortColumn) {
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        m_sortOrder = Qt::AscendingOrder;
        m_sortColumn = column;
    }
}

} // namespace kv::grid
