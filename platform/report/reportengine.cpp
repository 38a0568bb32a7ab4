/*
 * Turns a report design plus its data into a PageModel, a list of pages carrying positioned items.
 * Each prepare() builds a fresh Run, which opens the first page, walks the master bands row by
 * row, prints group headers, details and footers around them, and ends with the summary. A band
 * goes through printBand, which builds its atoms with atomsOf; place then finds room, cutting the
 * band or opening pages, and placeAt writes the items. Names in texts and conditions resolve
 * through lookup against the stack of open cursors, so a dataset must be on that stack while its
 * bands print. The first failure is kept in m_error; the loops stop on it and run() returns it
 * instead of pages.
 */
#include "reportengine.h"

#include "condition.h"
#include "layoutunits.h"
#include "sqlguard.h"
#include "valueformat.h"

#include <db/connection.h>
#include <richtext/rtfreader.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

namespace kv::report {

// Wraps rows held in memory as callbacks. The row position lives in a shared integer captured by
// the callbacks, so copies of the returned dataset move together. UserCursor calls first() when it
// opens the dataset, which is why the same one can be read again for each master row.
UserDataset memoryDataset(std::shared_ptr<const QList<QHash<QString, QVariant>>> rows)
{
    auto at = std::make_shared<qsizetype>(0);
    UserDataset ds;
    ds.first = [at] { *at = 0; };
    ds.eof = [at, rows] { return *at >= rows->size(); };
    ds.next = [at] { ++*at; };
    // Outside the rows, and for an unknown column, the result is invalid with *found false, which
    // lets the caller go on to other sources of the name.
    ds.value = [at, rows](const QString &name, bool *found) -> QVariant {
        *found = false;
        if (*at < 0 || *at >= rows->size())
            return {};
        const QHash<QString, QVariant> &row = rows->at(*at);
        if (auto exact = row.constFind(name); exact != row.cend()) {
            *found = true;
            return exact.value();
        }
        // Slow path for a name written in another case. If two keys differ only in case, the hash
        // order decides which one wins, so exact matches are tried first.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                *found = true;
                return it.value();
            }
        return {};
    };
    return ds;
}

namespace {

// Tolerance for comparing positions that are built by adding and subtracting doubles, so that a
// band which exactly fills a page is not pushed off it by rounding.
constexpr double kEps = 1e-6;
const QString kPageMarker = QStringLiteral("\x01P\x01");
const QString kTotalMarker = QStringLiteral("\x01T\x01");

// One forward pass over a dataset, whatever its source. The engine reads rows with eof() and
// next(), and value() reports through *found whether the dataset has the field at all, as distinct
// from a field that is null.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    virtual QVariant value(const QString &field, bool *found) const = 0;
    // Steps back one row and forth again, so that a group footer sees the
    // last row of its group; a dataset that cannot step back keeps its row.
    virtual void back() {}
    virtual void forth() {}
};

class SqlCursor final : public Cursor {
public:
    explicit SqlCursor(std::unique_ptr<db::RecordSet> rows) : m_rows(std::move(rows)) { m_rows->first(); }
    bool eof() const override { return m_rows->eof(); }
    void next() override { m_rows->next(); }
    void back() override { m_rows->seek(m_rows->row() - 1); }
    void forth() override { m_rows->seek(m_rows->row() + 1); }
    QVariant value(const QString &field, bool *found) const override
    {
        const int i = m_rows->indexOf(field);
        *found = i >= 0;
        return i >= 0 ? m_rows->value(i) : QVariant();
    }

private:
    std::unique_ptr<db::RecordSet> m_rows;
};

// Adapts the callbacks of a UserDataset and rewinds them on construction. It does not override
// back(), so a group footer over such a dataset reads the row the callbacks currently stand on.
class UserCursor final : public Cursor {
public:
    explicit UserCursor(const UserDataset &ds) : m_ds(ds)
    {
        if (m_ds.first)
            m_ds.first();
    }
    // A dataset without an eof callback counts as empty, so its bands print no rows.
    bool eof() const override { return !m_ds.eof || m_ds.eof(); }
    void next() override
    {
        if (m_ds.next)
            m_ds.next();
    }
    QVariant value(const QString &field, bool *found) const override
    {
        *found = false;
        return m_ds.value ? m_ds.value(field, found) : QVariant();
    }

private:
    // A reference to the engine's entry, not a copy, so that entry must stay in place as long as
    // the cursor lives.
    const UserDataset &m_ds;
};

// A piece of a band: one item at a position relative to the band's top.
// A rich text atom may be cut at the bottoms of its lines (`breaks`).
struct Atom {
    // Its rectangle is relative to the band until placeAt moves it to its place on the page.
    PageItem item;
    // Measured from the top of what is left of the band: placeAt lowers it when an upper part has
    // been printed.
    double top = 0;
    double height = 0;
    QList<double> breaks; // offsets from the atom's top where it may be cut
};

// Converts a variable's text to its declared type when it is read, so that comparisons, formats
// and SQL parameters get a typed value. Null values and values that are not strings pass through
// unchanged, and so does text that cannot be parsed as a date, date-time or number.
QVariant typedVariable(const Variable &v, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return value;
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString t = value.toString().trimmed();
    switch (v.type) {
    case VariableType::Date: {
        // Takes the first ten characters, so a time after the date is dropped: "2024-03-05 14:30"
        // gives 5 March 2024.
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : value;
    }
    case VariableType::DateTime: {
        // Accepts a blank between date and time as well as the ISO "T"; a date alone means
        // midnight of that day.
        QDateTime dt = QDateTime::fromString(QString(t).replace(u' ', u'T'), Qt::ISODateWithMs);
        if (!dt.isValid() && QDate::fromString(t, Qt::ISODate).isValid())
            dt = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
        return dt.isValid() ? QVariant(dt) : value;
    }
    case VariableType::Number: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok ? QVariant(d) : value;
    }
    case VariableType::Boolean:
        // There is no error case here: "true" and "yes" in any case and "1" are true, any other
        // text is false.
        return QVariant(t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
                        || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
    case VariableType::String: break;
    }
    return value;
}

} // namespace

// The state of a single preparation. It refers to the engine and its design rather than copying
// them, so both must stay unchanged until run() returns. As run() moves the model out, an instance
// serves for one call.
class ReportEngine::Run {
public:
    explicit Run(ReportEngine &engine) : e(engine), d(engine.m_design) {}

    Result<PageModel> run();

private:
    // --- values
    QVariant lookup(const QString &name, bool *found) const;
    QString expand(const QString &text, const QString &format);
    // [SUM(FIELD)] and [COUNT()]: the total of the group whose footer prints,
    // or of the whole report in the summary; nullopt for any other name.
    std::optional<QVariant> aggregate(const QString &name);
    bool holds(const QString &condition);
    QVariant groupValue(const QString &condition);

    // --- datasets
    Result<std::unique_ptr<Cursor>> open(const Dataset &ds);

    // --- bands
    bool printBand(const Band &band);
    void printChildren(const Band &band);
    QList<Atom> atomsOf(const Band &band, double *height);
    void place(const Band &band, QList<Atom> atoms, double height);
    void placeAt(const QString &band, QList<Atom> &atoms, double cut);
    void runMaster(int index);
    void runDetails(const QString &masterDataset);
    void newPage();
    void finishPage();
    // True once something was printed below the bands that open the page. It keeps the engine from
    // leaving such a page empty and from asking for new pages in a loop when a band is too tall
    // for an empty one.
    bool pageHasBody() const { return m_y > m_bodyTop + kEps; }
    // Keeps the first error only, since later ones are often its consequences. It does not stop
    // anything by itself: callers go on until they next test m_error.
    void fail(const QString &message, ErrorKind kind = ErrorKind::InvalidInput)
    {
        if (m_error.isEmpty()) {
            m_error = message;
            m_errorKind = kind;
        }
    }
    void fail(const Error &error) { fail(error.message, error.kind); }

    ReportEngine &e;
    const ReportDesign &d;
    PageModel m_model;
    // Index of the page being filled; -1 until the first newPage(), which therefore has no earlier
    // page to finish.
    int m_page = -1;
    // Where the next band starts, measured from the top edge of the page.
    double m_y = 0;
    // Lower limit for bands: the page height less the bottom margin and the declared heights of
    // the page footers.
    double m_bottom = 0;
    // Where the body begins. It is the top margin while a page is being opened and moves below the
    // page headers and repeated group headers afterwards.
    double m_bodyTop = 0;
    // True while newPage() runs, so that a page opened from within it, by a title that overflows,
    // can be told from an ordinary one.
    bool m_inHeader = false;
    bool m_inPageTop = false; // printing the bands that open every page (page headers, repeated group headers)
    // The pointers are not owned. The function that opens a cursor pushes it here and must pop it
    // before the cursor goes out of scope.
    QList<std::pair<QString, Cursor *>> m_open; // open datasets, innermost last
    QList<const Band *> m_repeatHeaders;        // group headers printed again on each new page
    // Totals of group footers and the summary: "SUM(FIELD)" and "COUNT()"
    // (upper case) to their value, per open group level and for the report.
    struct Totals {
        QHash<QString, double> sums;
        qint64 count = 0;
    };
    void collectAggregates();
    void accumulate(int groupLevels);
    QStringList m_sumFields;   // the fields some total adds up, as written
    // Indexed like the group headers of the running master, outermost first. It grows on demand
    // and a level is reset when its group closes.
    QList<Totals> m_groupTotals;
    Totals m_reportTotals;
    const Totals *m_totals = nullptr; // what [SUM(...)] / [COUNT()] read while a footer or the summary prints
    QString m_error;
    ErrorKind m_errorKind = ErrorKind::InvalidInput;
};

// Resolves a name in a fixed order: a field of an open dataset, innermost first, then a variable,
// then the built-in Date, Time and ReportTitle. A detail field thus hides a master field of the
// same name, and a field or variable called "Date" hides the built-in one.
QVariant ReportEngine::Run::lookup(const QString &name, bool *found) const
{
    *found = false;
    const qsizetype dot = name.indexOf(u'.');
    // With a prefix, as in "Orders.Total", only the open dataset of that name is asked. There is
    // no fall-back to other datasets or to variables, so a missing field or a dataset that is not
    // open leaves *found false.
    if (dot > 0) {
        const QString ds = name.left(dot);
        const QString field = name.mid(dot + 1);
        for (auto it = m_open.crbegin(); it != m_open.crend(); ++it)
            if (it->first.compare(ds, Qt::CaseInsensitive) == 0)
                return it->second->value(field, found);
        return {};
    }
    for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
        QVariant v = it->second->value(name, found);
        if (*found)
            return v;
    }
    const int vi = d.variableIndex(name);
    if (vi >= 0) {
        *found = true;
        return typedVariable(d.variables[vi], d.variables[vi].value);
    }
    if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
        *found = true;
        return e.m_now.date();
    }
    if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) {
        *found = true;
        // Time is returned as text already in the long time format, while Date above stays a date
        // that the object's own format can shape.
        return e.m_formats.formatDateTime(e.m_formats.longTimeFormat, e.m_now);
    }
    if (name.compare(QLatin1String("ReportTitle"), Qt::CaseInsensitive) == 0) {
        *found = true;
        return e.m_title;
    }
    return {};
}

// Replaces each [name] in the text by its formatted value. Page numbers become markers, totals are
// tried next, and the rest goes to lookup. For "Page [Page#]: [City]" the result is the literal
// text, the page marker, and the city of the current row.
QString ReportEngine::Run::expand(const QString &text, const QString &format)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'[') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u']', i + 1);
        // An opening bracket that is never closed is ordinary text, so the rest is copied as it
        // stands.
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        const QString name = text.mid(i + 1, close - i - 1).trimmed();
        i = close + 1;
        if (name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
            out += kPageMarker;
            continue;
        }
        if (name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
            out += kTotalMarker;
            continue;
        }
        if (const auto total = aggregate(name)) {
            out += formatValue(*total, format, e.m_formats);
            continue;
        }
        bool found = false;
        const QVariant v = lookup(name, &found);
        if (!found) {
            // The unknown name adds nothing to the text, but the recorded error makes the whole
            // report fail.
            fail(QStringLiteral("The report names \"%1\", which is neither a field nor a variable").arg(name));
            continue;
        }
        QString value = formatValue(v, format, e.m_formats);
        // U+0001 delimits the page markers. Taking it out of data keeps a field value from being
        // mistaken for a marker at the end of run().
        value.remove(QChar(1));
        out += value;
    }
    return out;
}

namespace {

// "SUM(FIELD)" -> FIELD, "COUNT()" -> "" (with `isCount`); nullopt otherwise.
std::optional<QString> aggregateField(const QString &name, bool *isCount)
{
    const qsizetype open = name.indexOf(u'(');
    if (open < 0 || !name.endsWith(u')'))
        return std::nullopt;
    const QString fn = name.left(open).trimmed();
    const QString arg = name.mid(open + 1, name.size() - open - 2).trimmed();
    *isCount = fn.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0;
    if (!*isCount && fn.compare(QLatin1String("SUM"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return arg;
}

} // namespace

// Reads the totals that m_totals points to, which runMaster sets for a footer and run() for the
// summary. An empty optional means the name is no total and lookup should be tried; a total in the
// wrong place is an error and gives an invalid value.
std::optional<QVariant> ReportEngine::Run::aggregate(const QString &name)
{
    bool isCount = false;
    const auto field = aggregateField(name, &isCount);
    if (!field)
        return std::nullopt;
    if (!m_totals) {
        fail(QStringLiteral("The total \"%1\" stands outside a group footer and the summary").arg(name));
        return QVariant();
    }
    if (isCount)
        return QVariant(m_totals->count);
    // The key is upper case to match accumulate(). A field without an entry, as in a report
    // without rows, gives 0.
    return QVariant(m_totals->sums.value(field->toUpper()));
}

// Finds the fields to add up before any row is read, because a footer prints after its rows have
// gone by and the sums must be ready by then. It must run before the first accumulate().
void ReportEngine::Run::collectAggregates()
{
    for (const Band &band : d.bands) {
        if (band.kind != BandKind::GroupFooter && band.kind != BandKind::Summary)
            continue;
        for (const ReportObject &o : band.objects) {
            for (qsizetype i = o.text.indexOf(u'['); i >= 0; i = o.text.indexOf(u'[', i + 1)) {
                const qsizetype close = o.text.indexOf(u']', i + 1);
                if (close < 0)
                    break;
                bool isCount = false;
                const auto field = aggregateField(o.text.mid(i + 1, close - i - 1).trimmed(), &isCount);
                // A field used in several footers is listed once, whatever its case; listed twice,
                // it would be added twice for each row. COUNT needs no field, as rows are counted
                // anyway.
                if (field && !isCount && !m_sumFields.contains(*field, Qt::CaseInsensitive))
                    m_sumFields << *field;
            }
        }
    }
}

// Adds the current master row to the report totals and to each open group level. It runs before
// the row's details are opened, so totals cover master rows and a summed name must resolve without
// the detail datasets.
void ReportEngine::Run::accumulate(int groupLevels)
{
    while (m_groupTotals.size() < groupLevels)
        m_groupTotals.append(Totals());
    // These pointers point into m_groupTotals, so the list has to reach its full size before they
    // are taken; appending later could move its elements.
    QList<Totals *> targets{&m_reportTotals};
    for (int g = 0; g < groupLevels; ++g)
        targets << &m_groupTotals[g];
    for (Totals *t : targets)
        ++t->count;
    for (const QString &field : m_sumFields) {
        bool found = false;
        const QVariant v = lookup(field, &found);
        if (!found) {
            fail(QStringLiteral("The total names \"%1\", which is neither a field nor a variable").arg(field));
            return;
        }
        // Null and text that is not a number convert to 0, so such rows raise the count but leave
        // the sum unchanged.
        const double value = v.toDouble();
        for (Totals *t : targets)
            t->sums[field.toUpper()] += value;
    }
}

// An empty condition holds. Names inside it resolve through lookup, so it sees the same current
// rows as the band's texts; an error in the condition fails the report.
bool ReportEngine::Run::holds(const QString &condition)
{
    if (condition.trimmed().isEmpty())
        return true;
    QString error;
    const bool r = evaluateCondition(condition, [this](const QString &n, bool *f) { return lookup(n, f); }, &error);
    if (!error.isEmpty())
        fail(error);
    return r;
}

// Gives the value whose change starts a new group. A condition with brackets, such as
// "[Country]-[City]", is expanded and compared as text; a plain name keeps the type of its field.
QVariant ReportEngine::Run::groupValue(const QString &condition)
{
    if (condition.contains(u'['))
        return expand(condition, {});
    bool found = false;
    QVariant v = lookup(condition.trimmed(), &found);
    if (!found)
        fail(QStringLiteral("The group condition names \"%1\", which is neither a field nor a variable").arg(condition));
    return v;
}

// Opens a cursor on the dataset's first row. SQL parameters are bound from the rows current at
// this moment, so a detail dataset has to be opened again for each row of its master.
Result<std::unique_ptr<Cursor>> ReportEngine::Run::open(const Dataset &ds)
{
    if (ds.kind == DatasetKind::User) {
        const auto it = e.m_userDatasets.constFind(ds.name.toLower());
        if (it == e.m_userDatasets.cend())
            return makeError(ErrorKind::NotConfigured,
                             QStringLiteral("The program supplies no rows for the dataset \"%1\"").arg(ds.name));
        return std::unique_ptr<Cursor>(new UserCursor(it.value()));
    }
    if (!e.m_connection)
        return makeError(ErrorKind::NotConfigured,
                         QStringLiteral("The report has no database connection for the dataset \"%1\"").arg(ds.name));
    // The statement must pass this check before any parameter is resolved or the database is
    // asked.
    if (auto checked = checkSelectOnly(ds.sql); !checked)
        return checked.failure().reworded(QStringLiteral("Dataset \"%1\": %2").arg(ds.name, checked.error()));
    db::Params params;
    for (const QString &name : sqlParameterNames(ds.sql)) {
        bool found = false;
        QVariant v;
        // The master's field comes first and a variable of the same name is the fall-back. If the
        // master dataset is not open, lookup finds nothing and the variable is used as well.
        if (!ds.master.isEmpty())
            v = lookup(ds.master + u'.' + name, &found);
        if (!found) {
            const int vi = d.variableIndex(name);
            if (vi >= 0) {
                found = true;
                v = typedVariable(d.variables[vi], d.variables[vi].value);
            }
        }
        if (!found)
            return makeError(ErrorKind::InvalidInput,
                             QStringLiteral("Dataset \"%1\": the parameter :%2 is neither a field of its master "
                                            "nor a variable")
                                 .arg(ds.name, name));
        // A bare date is bound as midnight of that day, so a comparison such as "column <= :day"
        // leaves out later times on the same day.
        if (v.typeId() == QMetaType::QDate)
            v = QDateTime(v.toDate(), QTime(0, 0));
        params.append({u':' + name, v});
    }
    auto rows = e.m_connection->queryReadOnly(ds.sql, params);
    if (!rows)
        return rows.failure().reworded(QStringLiteral("Dataset \"%1\": %2").arg(ds.name, rows.error()));
    return std::unique_ptr<Cursor>(new SqlCursor(std::move(rows.value())));
}

// Builds the band's visible objects for the current row and reports the height they need. Nothing
// is placed yet: tops are relative to the band, and the height lets place() decide on page breaks
// first. The result is the larger of the band's own height and the lowest object bottom, so a 10
// mm band with a text at 2 mm that grows to 15 mm needs 17 mm.
QList<Atom> ReportEngine::Run::atomsOf(const Band &band, double *height)
{
    QList<Atom> atoms;
    double h = band.height;
    for (const ReportObject &o : band.objects) {
        // A hidden object is skipped before it can add to the height, so it does not make the band
        // grow.
        if (!o.visibleIf.isEmpty() && !holds(o.visibleIf))
            continue;
        PageItem item;
        item.kind = o.kind;
        item.band = band.name;
        item.object = o.name;
        item.align = o.align;
        item.wordWrap = o.wordWrap;
        item.frame = o.frame;
        item.color = o.color;
        item.fill = o.fill;
        item.lineWidth = o.lineWidth;
        item.font = layoutFont(o.fontFamily, o.fontSize, o.bold, o.italic);
        item.rect = QRectF(o.left, o.top, o.width, o.height);
        double objectHeight = o.height;
        switch (o.kind) {
        case ObjectKind::Text: {
            item.text = expand(o.text, o.format);
            if (!o.stretch) {
                atoms.append({item, o.top, o.height, {}});
                break;
            }
            // A stretching text becomes one atom per line, so that it can be
            // cut between any two lines.
            double lineTop = 0;
            QTextOption option(o.align);
            option.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
            QString text = item.text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            const QStringList paragraphs = text.split(u'\n');
            // Each paragraph gets its own layout, as QTextLayout does not break at newline
            // characters. An empty one still yields a line, which keeps blank lines at their
            // height.
            for (const QString &paragraph : paragraphs) {
                QTextLayout layout(paragraph, item.font);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    // The layout works in units of kUnitsPerMm to the millimetre, so widths are
                    // multiplied on the way in and heights divided on the way out.
                    line.setLineWidth(o.width * kUnitsPerMm);
                    const double lh = line.height() / kUnitsPerMm;
                    PageItem piece = item;
                    piece.text = paragraph.mid(line.textStart(), line.textLength());
                    // Blanks at a wrap point belong to the line in QTextLayout. Left there, they
                    // would shift right-aligned or centred lines.
                    while (piece.text.endsWith(u' '))
                        piece.text.chop(1);
                    // The line is already broken, so it must not be wrapped again when drawn, and
                    // the frame belongs to the box added below, not to each line.
                    piece.wordWrap = false;
                    piece.frame = false;
                    piece.rect = QRectF(o.left, o.top + lineTop, o.width, lh);
                    atoms.append({piece, o.top + lineTop, lh, {}});
                    lineTop += lh;
                }
                layout.endLayout();
            }
            // The object never shrinks below its designed height, even when its text is shorter.
            objectHeight = qMax(o.height, lineTop);
            if (o.frame || o.fill.isValid()) {
                PageItem box = item;
                box.kind = ObjectKind::Box;
                box.text.clear();
                box.rect = QRectF(o.left, o.top, o.width, objectHeight);
                // A frame behind the lines; it is not cut, so it stays whole on one page.
                atoms.prepend({box, o.top, objectHeight, {}});
            }
            break;
        }
        case ObjectKind::Picture: {
            QImage image;
            // Three sources in order: a picture registered under the name after "resource:" (nine
            // characters, looked up in lower case), a file given by a relative path, or, with no
            // source at all, the bytes of a field.
            if (o.source.startsWith(QLatin1String("resource:"), Qt::CaseInsensitive)) {
                image = e.m_pictures.value(o.source.mid(9).toLower());
            } else if (!o.source.isEmpty()) {
                // A picture file lies beside the design; a design cannot reach other folders.
                const QString rel = QString(o.source).replace(u'\\', u'/');
                if (QDir::isAbsolutePath(rel) || rel.split(u'/').contains(QStringLiteral(".."))) {
                    fail(QStringLiteral("The picture \"%1\" must lie in the design's folder").arg(o.source));
                    break;
                }
                image.load(QDir(e.m_designFolder).filePath(rel));
            } else {
                bool found = false;
                const QVariant v = lookup(o.field, &found);
                if (!found) {
                    fail(QStringLiteral("The picture names \"%1\", which is not a field").arg(o.field));
                    break;
                }
                // The loading result is not tested: bytes that are no picture leave an empty
                // image, and the object keeps its place on the page.
                image.loadFromData(v.toByteArray());
            }
            item.image = image;
            atoms.append({item, o.top, o.height, {}});
            break;
        }
        case ObjectKind::RichText: {
            QByteArray data;
            if (!o.field.isEmpty()) {
                bool found = false;
                const QVariant v = lookup(o.field, &found);
                if (!found) {
                    fail(QStringLiteral("The rich text names \"%1\", which is not a field").arg(o.field));
                    break;
                }
                // Binary fields are taken as they are, while text goes through a conversion back
                // to RTF bytes first.
                data = v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                             : richtext::rtfBytesFromStoredText(v.toString());
            } else {
                // Only the file name of the source is used, so any folder in it is ignored and the
                // file is sought directly in the design's folder.
                QFile f(QDir(e.m_designFolder).filePath(QFileInfo(QString(o.source).replace(u'\\', u'/')).fileName()));
                if (f.open(QIODevice::ReadOnly))
                    data = f.readAll();
            }
            auto doc = std::make_shared<QTextDocument>();
            // Measuring against the layout device keeps line breaks and heights in step with the
            // fixed units used here, not with the screen.
            doc->documentLayout()->setPaintDevice(layoutDevice());
            doc->setDefaultFont(item.font);
            // QTextDocument has a margin of its own by default, which would narrow the lines and
            // shift each break offset.
            doc->setDocumentMargin(0);
            richtext::readRtfOrPlainText(data, *doc);
            doc->setTextWidth(o.width * kUnitsPerMm);
            const double docHeight = doc->size().height() / kUnitsPerMm;
            QList<double> breaks;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                const QRectF r = doc->documentLayout()->blockBoundingRect(b);
                const QTextLayout *l = b.layout();
                for (int li = 0; l && li < l->lineCount(); ++li) {
                    const QTextLine line = l->lineAt(li);
                    // The bottom of each line, measured from the top of the document, which is
                    // also the top of the atom. Cutting at one of these offsets does not slice
                    // through a line.
                    breaks.append((r.top() + line.y() + line.height()) / kUnitsPerMm);
                }
            }
            item.text = doc->toPlainText();
            // Pieces of a cut atom share this one document; richOffset tells each piece how much
            // of it was already shown above.
            item.rich = doc;
            objectHeight = o.stretch ? qMax(o.height, docHeight) : o.height;
            item.rect.setHeight(objectHeight);
            // Without break offsets, place() treats a text of fixed height as one block and moves
            // it whole to the next page where it can.
            if (!o.stretch)
                breaks.clear();
            atoms.append({item, o.top, objectHeight, breaks});
            break;
        }
        case ObjectKind::Line:
        case ObjectKind::Box: atoms.append({item, o.top, o.height, {}}); break;
        }
        h = qMax(h, o.top + objectHeight);
    }
    *height = h;
    return atoms;
}

// Writes to the current page what lies above the cut, starting at m_y, and leaves in atoms what
// lies below it, re-based to the top of the next part. It does not move m_y, so the caller has to
// advance it.
void ReportEngine::Run::placeAt(const QString &band, QList<Atom> &atoms, double cut)
{
    Page &page = m_model.pages[m_page];
    QList<Atom> rest;
    for (Atom &a : atoms) {
        if (a.top + a.height <= cut + kEps) {
            PageItem item = a.item;
            item.rect.moveTop(m_y + a.top);
            item.rect.setHeight(a.height);
            page.items.append(item);
            continue;
        }
        // Wholly below the cut. An atom at 60 mm with a cut at 50 mm starts at 10 mm in the next
        // part of the band.
        if (a.top >= cut - kEps) {
            a.top -= cut;
            rest.append(a);
            continue;
        }
        // The atom crosses the cut: cut it at its last break above the cut,
        // or, when it has none there, clip it (it is taller than a page).
        double at = cut - a.top;
        // The offsets ascend, so the last match is the lowest usable one. With a cut at 50, an
        // atom at 40 and breaks at 4, 8 and 12, there is room for 10 and the piece ends at 8.
        for (double b : std::as_const(a.breaks))
            if (b <= cut - a.top + kEps && b > kEps)
                at = b;
        PageItem piece = a.item;
        piece.rect = QRectF(piece.rect.left(), m_y + a.top, piece.rect.width(), at);
        page.items.append(piece);
        Atom remainder = a;
        // In the example above the rest starts 8 further into the document, is 8 shorter, and its
        // break at 12 becomes 4.
        remainder.item.richOffset += at;
        remainder.top = 0;
        remainder.height -= at;
        remainder.breaks.clear();
        for (double b : std::as_const(a.breaks))
            if (b > at + kEps)
                remainder.breaks.append(b - at);
        // Only rich text can go on from an offset. Other kinds that cross the cut are clipped and
        // printed once.
        if (a.item.kind == ObjectKind::RichText)
            rest.append(remainder);
    }
    atoms = rest;
}

// Puts a band on the page at m_y and moves m_y below it. A band that does not fit first moves to a
// new page, unless it may split or the page has no body yet; whatever is still too tall is cut
// page by page. Each part is recorded in the page's bands, with `continued` set from the second
// part on.
void ReportEngine::Run::place(const Band &band, QList<Atom> atoms, double height)
{
    // The bands that open every page must fit on it together: one that does
    // not would need a new page, which prints it again, for ever.
    if (m_inPageTop && m_y + height > m_bottom + kEps) {
        fail(QStringLiteral("The band \"%1\" does not fit on a page: the bands at the top of every page "
                            "are %2 mm tall, but a page has room for %3 mm")
                 .arg(band.name)
                 .arg(m_y + height - m_bodyTop, 0, 'f', 1)
                 .arg(qMax(0.0, m_bottom - m_bodyTop), 0, 'f', 1));
        return;
    }
    if (m_y + height > m_bottom + kEps && !band.split && pageHasBody()) {
        newPage();
    }
    bool continued = false;
    int guard = 0;
    // Opening a page prints headers, which can fail, so the error is tested again for each part.
    while (m_error.isEmpty()) {
        const double available = m_bottom - m_y;
        if (height <= available + kEps) {
            placeAt(band.name, atoms, height);
            m_model.pages[m_page].bands.append({band.name, band.kind, m_y, height, continued});
            m_y += height;
            return;
        }
        double cut = available;
        // Raises the cut until no unbreakable atom crosses it. One pass is not enough, as a higher
        // cut may hit another atom: with 20 mm free, an atom from 18 to 25 moves the cut to 18,
        // and one from 15 to 19 then moves it to 15.
        for (bool changed = true; changed;) {
            changed = false;
            for (const Atom &a : std::as_const(atoms)) {
                if (!(a.top < cut - kEps && a.top + a.height > cut + kEps))
                    continue;
                bool breakable = false;
                for (double b : a.breaks)
                    breakable = breakable || (b > kEps && a.top + b <= cut + kEps);
                if (!breakable && a.top < cut) {
                    cut = a.top;
                    changed = true;
                }
            }
        }
        // The cut went up to the top of the band, so nothing would be printed here. A fresh page
        // offers more room, but only if this one already has a body; otherwise a new page would be
        // no better.
        if (cut <= kEps) {
            if (pageHasBody()) {
                newPage();
                continue;
            }
            cut = available; // nothing fits even on an empty page: clip what crosses the bottom
        }
        // Stops with an error if there is no room at all between the page's opening bands and its
        // footers, or if the parts never come to an end.
        if (cut <= kEps || ++guard > 100000) {
            fail(QStringLiteral("The band \"%1\" does not fit on a page").arg(band.name));
            return;
        }
        placeAt(band.name, atoms, cut);
        m_model.pages[m_page].bands.append({band.name, band.kind, m_y, cut, continued});
        m_y += cut;
        height -= cut;
        continued = true;
        newPage();
    }
}

// Prints a band for the current rows, then its child bands. A hidden band takes its children with
// it, and false is returned when the band was hidden or its content failed.
bool ReportEngine::Run::printBand(const Band &band)
{
    if (!band.visibleIf.isEmpty() && !holds(band.visibleIf))
        return false;
    double height = 0;
    QList<Atom> atoms = atomsOf(band, &height);
    if (!m_error.isEmpty())
        return false;
    place(band, std::move(atoms), height);
    printChildren(band);
    return true;
}

void ReportEngine::Run::printChildren(const Band &band)
{
    // Children find their parent by name, so without this test a nameless band would claim each
    // child band that names no parent.
    if (band.name.isEmpty())
        return;
    for (const Band &child : d.bands)
        if (child.kind == BandKind::Child && child.parent.compare(band.name, Qt::CaseInsensitive) == 0)
            printBand(child);
}

// Finishes the current page, then opens the next: the title on the first page only, page headers,
// then the repeated group headers. The order matters, since finishPage() still needs the old page
// index and limits. It can be re-entered when a title overflows.
void ReportEngine::Run::newPage()
{
    if (m_page >= 0)
        finishPage();
    Page page;
    page.size = d.pageSize();
    page.landscape = d.landscape;
    m_model.pages.append(page);
    m_page = int(m_model.pages.size()) - 1;
    m_y = d.margins.top();
    double footers = 0;
    for (const Band &b : d.bands)
        if (b.kind == BandKind::PageFooter)
            footers += b.height;
    // For a page 297 high with a bottom margin of 10 and footers of 8 and 5, bands must end at
    // 274.
    m_bottom = page.size.height() - d.margins.bottom() - footers;
    m_bodyTop = m_y;
    const bool wasInHeader = m_inHeader;
    m_inHeader = true;
    const int opened = m_page;
    if (m_page == 0)
        for (const Band &b : d.bands)
            if (b.kind == BandKind::Title)
                printBand(b);
    // A title taller than the page went on on a new page, which already
    // printed its page headers.
    if (m_page == opened) {
        const bool wasInPageTop = m_inPageTop;
        // Makes place() report a band that does not fit instead of opening a page from within the
        // opening of a page.
        m_inPageTop = true;
        for (const Band &b : d.bands)
            if (b.kind == BandKind::PageHeader && m_error.isEmpty())
                printBand(b);
        if (!wasInHeader)
            for (const Band *b : std::as_const(m_repeatHeaders))
                if (m_error.isEmpty())
                    printBand(*b);
        m_inPageTop = wasInPageTop;
        m_bodyTop = m_y;
    }
    m_inHeader = wasInHeader;
}

// Prints the page footers into the strip reserved below m_bottom. It runs when the page is
// complete, so their fields read the rows current at that time. They go straight to placeAt, as
// place() could open a new page.
void ReportEngine::Run::finishPage()
{
    const double saved = m_bottom;
    double y = m_bottom;
    for (const Band &b : d.bands) {
        if (b.kind != BandKind::PageFooter)
            continue;
        double height = 0;
        QList<Atom> atoms = atomsOf(b, &height);
        // placeAt positions items relative to m_y, so m_y is borrowed here; newPage() sets it
        // again for the next page.
        m_y = y;
        placeAt(b.name, atoms, height);
        m_model.pages[m_page].bands.append({b.name, b.kind, y, height, false});
        y += b.height;
    }
    m_bottom = saved;
}

// Prints the detail bands whose dataset has the given master, in design order, for the master's
// current row. It calls itself after each detail row, so details nest to whatever depth the
// datasets describe.
void ReportEngine::Run::runDetails(const QString &masterDataset)
{
    for (const Band &band : d.bands) {
        if (band.kind != BandKind::Detail || !m_error.isEmpty())
            continue;
        const Dataset *ds = d.dataset(band.dataset);
        if (!ds || ds->master.compare(masterDataset, Qt::CaseInsensitive) != 0)
            continue;
        auto cursor = open(*ds);
        if (!cursor) {
            fail(cursor.failure());
            return;
        }
        // On the stack, the detail's fields are found before those of its masters, and its own
        // details can bind parameters from it.
        m_open.append({ds->name, cursor->get()});
        for (; !(*cursor)->eof() && m_error.isEmpty(); (*cursor)->next()) {
            printBand(band);
            runDetails(ds->name);
        }
        m_open.removeLast();
    }
}

// Runs one master band over its dataset: it finds the group bands around it, then for each row
// closes the groups that ended, opens the new ones, adds to the totals, and prints the row with
// its details.
void ReportEngine::Run::runMaster(int index)
{
    const Band &master = d.bands[index];
    // Group headers stand before their master band (outermost first), group
    // footers after it (innermost first) or name their header as parent.
    QList<const Band *> headers;
    for (int i = index - 1; i >= 0 && d.bands[i].kind != BandKind::Master; --i)
        if (d.bands[i].kind == BandKind::GroupHeader)
            headers.prepend(&d.bands[i]);
    // One slot per header, null where a group has no footer. With headers Region and City and two
    // footers without a parent, the first footer goes to City and the second to Region.
    QList<const Band *> footers(headers.size(), nullptr);
    int positional = int(headers.size()) - 1;
    // The search ends at the next master or group header, because what follows belongs to another
    // master.
    for (int i = index + 1; i < d.bands.size() && d.bands[i].kind != BandKind::Master
                            && d.bands[i].kind != BandKind::GroupHeader;
         ++i) {
        if (d.bands[i].kind != BandKind::GroupFooter)
            continue;
        int at = -1;
        for (int h = 0; h < headers.size(); ++h)
            if (!d.bands[i].parent.isEmpty() && headers[h]->name.compare(d.bands[i].parent, Qt::CaseInsensitive) == 0)
                at = h;
        // A footer that names its header does not use up a position, so the unnamed ones still
        // pair from the innermost level outwards.
        if (at < 0)
            at = positional--;
        if (at >= 0 && at < footers.size())
            footers[at] = &d.bands[i];
    }

    const Dataset *ds = d.dataset(master.dataset);
    auto cursor = open(*ds);
    if (!cursor) {
        fail(cursor.failure());
        return;
    }
    m_open.append({ds->name, cursor->get()});
    QList<QVariant> current(headers.size());
    bool first = true;
    Cursor *rows = cursor->get();
    // Closes the groups from the innermost up to level `from`. It is called when the cursor
    // already stands on the next group's first row or at the end, hence the step back and forth
    // around the footers.
    auto closeGroups = [&](int from) {
        rows->back();
        for (int g = int(headers.size()) - 1; g >= from; --g) {
            if (footers[g]) {
                m_totals = g < m_groupTotals.size() ? &m_groupTotals[g] : nullptr;
                printBand(*footers[g]);
                m_totals = nullptr;
            }
            // Reset after the footer has printed, so the next group of this level starts from
            // zero, also when there is no footer.
            if (g < m_groupTotals.size())
                m_groupTotals[g] = Totals();
            // Removed only after the footer: a footer that moves to a new page still gets its
            // group's header above it.
            m_repeatHeaders.removeAll(headers[g]);
        }
        rows->forth();
    };
    while (!rows->eof() && m_error.isEmpty()) {
        // Finds the outermost level whose value changed; all levels inside it restart too. With
        // Region and City, a new city gives 1 and closes only City, a new region gives 0 and
        // closes both, and no change gives 2, which skips the closing and the opening loop.
        int changed = int(headers.size());
        for (int g = 0; g < headers.size(); ++g) {
            const QVariant v = groupValue(headers[g]->condition);
            if (first || v != current[g]) {
                changed = g;
                break;
            }
        }
        if (!first && changed < headers.size())
            closeGroups(changed);
        for (int g = changed; g < headers.size() && m_error.isEmpty(); ++g) {
            current[g] = groupValue(headers[g]->condition);
            if (headers[g]->newPage && !first && pageHasBody())
                newPage();
            printBand(*headers[g]);
            // Registered after it was printed; otherwise a page break caused by this very header
            // would print it twice on the new page.
            if (headers[g]->repeat)
                m_repeatHeaders.append(headers[g]);
        }
        first = false;
        // Comes after closeGroups(), so the row counts towards the new group and not the one just
        // closed.
        accumulate(int(headers.size()));
        printBand(master);
        runDetails(ds->name);
        rows->next();
        // The test for more rows avoids an empty page after the last one.
        if (master.newPage && !rows->eof())
            newPage();
    }
    // The last groups have no following row to close them. If there were no rows, no group was
    // opened and no footer prints.
    if (!first)
        closeGroups(0);
    m_repeatHeaders.clear();
    m_open.removeLast();
}

// Prepares the whole report. The order matters: the read-only scope before any query, the total
// fields before any row, and the page numbers after the last page. Errors from the bands are
// returned only after the last page is finished and the scope is ended.
Result<PageModel> ReportEngine::Run::run()
{
    m_model.title = e.m_title;
    // Every dataset runs inside a read-only scope that is rolled back at the
    // end: a report reads, whatever its SQL calls.
    std::optional<db::ReadOnlyScope> readOnly;
    if (e.m_connection) {
        readOnly.emplace(*e.m_connection);
        if (auto begun = readOnly->begin(e.m_statementTimeoutMs); !begun)
            return begun.failure();
    }
    collectAggregates();
    newPage();
    for (int i = 0; i < d.bands.size() && m_error.isEmpty(); ++i)
        if (d.bands[i].kind == BandKind::Master)
            runMaster(i);
    // By now the masters have popped their cursors, so a summary can use totals, variables and the
    // built-in names, but no dataset fields.
    m_totals = &m_reportTotals;
    for (const Band &b : d.bands)
        if (b.kind == BandKind::Summary && m_error.isEmpty())
            printBand(b);
    m_totals = nullptr;
    // newPage() finishes only the page before it, so the last page needs this call.
    finishPage();
    if (readOnly)
        (void)readOnly->end();
    if (!m_error.isEmpty())
        return makeError(m_errorKind, m_error);
    // The number of pages is final from here on. On the second of five pages, the two markers
    // become "2" and "5".
    const QString total = QString::number(m_model.pages.size());
    for (int p = 0; p < m_model.pages.size(); ++p) {
        const QString number = QString::number(p + 1);
        for (PageItem &item : m_model.pages[p].items)
            if (item.kind == ObjectKind::Text && item.text.contains(QChar(1)))
                item.text.replace(kPageMarker, number).replace(kTotalMarker, total);
    }
    return std::move(m_model);
}

// The clock is read once here, not while printing, so [Date] and [Time] do not shift between
// pages.
ReportEngine::ReportEngine() : m_formats(FormatSettings::system()), m_now(QDateTime::currentDateTime()) {}
ReportEngine::~ReportEngine() = default;

// Replaces the variables along with the design, so values have to be set after this call. The
// design folder stays as it was.
void ReportEngine::setDesign(ReportDesign design)
{
    m_design = std::move(design);
}

// Replaces the design only if the file loads; on failure the former design and folder stay in use.
// The file's folder becomes the base for picture and rich text files.
Result<void> ReportEngine::loadDesignFile(const QString &path)
{
    auto design = loadDesign(path);
    if (!design)
        return design.failure();
    m_design = std::move(design.value());
    m_designFolder = QFileInfo(path).absolutePath();
    return {};
}

void ReportEngine::setUserDataset(const QString &name, UserDataset dataset)
{
    // Stored in lower case because open() looks the dataset up that way, which makes the names in
    // a design independent of case.
    m_userDatasets.insert(name.toLower(), std::move(dataset));
}

// Stores the value as given; it is converted to the variable's declared type each time it is read.
// The variable must exist in the current design, so the design has to be set first.
Result<void> ReportEngine::setVariable(const QString &name, const QVariant &value)
{
    const int i = m_design.variableIndex(name);
    if (i < 0)
        return makeError(ErrorKind::NotFound, QStringLiteral("The report has no variable \"%1\"").arg(name));
    m_design.variables[i].value = value;
    return {};
}

// Gives the value converted as the report itself would see it, or an invalid QVariant for an
// unknown name.
QVariant ReportEngine::variable(const QString &name) const
{
    const int i = m_design.variableIndex(name);
    return i < 0 ? QVariant() : typedVariable(m_design.variables[i], m_design.variables[i].value);
}

QStringList ReportEngine::variableNames(const QString &category) const
{
    QStringList out;
    for (const Variable &v : m_design.variables)
        if (v.category.compare(category, Qt::CaseInsensitive) == 0)
            out.append(v.name);
    return out;
}

// Can be called again: pages, totals and errors live in the Run, while the design, variables and
// datasets stay in the engine.
Result<PageModel> ReportEngine::prepare()
{
    Run run(*this);
    return run.run();
}

} // namespace kv::report
