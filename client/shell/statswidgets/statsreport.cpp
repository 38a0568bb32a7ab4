/*
 * Turns the rows of the statistics model into report pages. StatsReportDesign lays out the bands,
 * whose bracketed names stand for variables and dataset fields. PrepareStatsReport gives that
 * design to the engine, then sets the variables, then registers callbacks that walk over the rows,
 * and finally has the pages made. The names of the variables, the dataset and its fields must
 * agree between the two functions.
 */
#include "statsreport.h"

#include <stats/statsmodel.h>

#include <report/reportengine.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <memory>

namespace kv::stats {

namespace {

// Left and top count from the band that holds the object, in millimetres like the paper size.
report::ReportObject text(const QString &name, double left, double top, double width, double height, const QString &value,
                          double size = 10, bool bold = false)
{
    report::ReportObject o;
    o.kind = report::ObjectKind::Text;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.text = value;
    o.fontSize = size;
    o.bold = bold;
    o.wordWrap = false;
    return o;
}

// The row's three bars as a picture: hatched, scaled to the maximum.
QByteArray barsPicture(const StatsRow &row, int maximum)
{
    // Each bar has a strip of 22 pixels and is 18 high, so the last one runs from 46 to 64 of the
    // 66.
    QImage image(400, 66, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    const QColor colours[] = {Qt::red, Qt::green, Qt::yellow};
    const int values[] = {row.opened, row.started, row.finished};
    for (int i = 0; i < 3; ++i) {
        // The cast keeps the fraction: 3 of 12 gives 0.25 * 396 = 99 pixels, where integer
        // division would give 0. A count of 0 is drawn 1 pixel wide, and a maximum of 0 is never
        // divided by.
        const int w = values[i] > 0 && maximum > 0 ? int(double(values[i]) / maximum * 396) : 1;
        p.setBrush(QBrush(colours[i], Qt::BDiagPattern));
        p.drawRect(QRect(1, 2 + i * 22, w, 18));
    }
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

report::ReportDesign StatsReportDesign()
{
    report::ReportDesign d;
    d.name = QStringLiteral("Inquiry Statistics");
    d.paperSize = QSizeF(215.9, 279.4); // Letter
    d.margins = QMarginsF(16, 16, 16, 16);
    // The report's own values are variables; the rows a user dataset.
    for (const char *name : {"Title", "FromDate", "ToDate", "UserDeptCaption"})
        d.variables.append({QLatin1String(name), QString(), report::VariableType::String, QVariant()});
    // The name ties the Master band to the callbacks that PrepareStatsReport registers.
    d.datasets = {{QStringLiteral("GridData"), report::DatasetKind::User, {}, {}}};
    const double w = d.printableWidth();

    report::Band title;
    title.kind = report::BandKind::Title;
    title.name = QStringLiteral("Title");
    title.height = 22;
    title.objects = {text(QStringLiteral("Title"), 0, 0, w, 9, QStringLiteral("[Title]"), 16, true),
                     text(QStringLiteral("FromDate"), 0, 11, w, 7, QStringLiteral("[FromDate]"), 10)};
    report::Band header;
    header.kind = report::BandKind::PageHeader;
    header.name = QStringLiteral("Header");
    header.height = 8;
    header.objects = {text(QStringLiteral("UserDeptCaption"), 0, 0, 55, 6, QStringLiteral("[UserDeptCaption]"), 10, true),
                      text(QStringLiteral("GraphCaption"), 57, 0, 80, 6, QStringLiteral("Graph "), 10, true),
                      text(QStringLiteral("TotalsCaption"), w - 40, 0, 40, 6, QStringLiteral("Totals"), 10, true)};
    report::Band master;
    master.kind = report::BandKind::Master;
    master.name = QStringLiteral("Rows");
    master.dataset = QStringLiteral("GridData");
    master.height = 20;
    report::ReportObject bars;
    bars.kind = report::ObjectKind::Picture;
    bars.name = QStringLiteral("Bars");
    bars.left = 57;
    bars.top = 1;
    // With 215.9 - 2 * 16 = 183.9 to print on, the picture is 84.9 wide and ends at 141.9, 2 short
    // of the totals at w - 40 = 143.9.
    bars.width = w - 57 - 42;
    bars.height = 17;
    bars.field = QStringLiteral("GridData.Bars");
    master.objects = {text(QStringLiteral("UserDept"), 0, 1, 55, 6, QStringLiteral("[GridData.UserDept]")),
                      bars,
                      text(QStringLiteral("Opened"), w - 40, 1, 40, 5, QStringLiteral("Opened: [GridData.Opened]"), 9),
                      text(QStringLiteral("Started"), w - 40, 7, 40, 5, QStringLiteral("Started: [GridData.Started]"), 9),
                      text(QStringLiteral("Finished"), w - 40, 13, 40, 5, QStringLiteral("Finished: [GridData.Finished]"), 9)};
    report::Band footer;
    footer.kind = report::BandKind::PageFooter;
    footer.name = QStringLiteral("Footer");
    footer.height = 8;
    footer.objects = {text(QStringLiteral("PageNo"), 0, 1, w, 6, QStringLiteral("Page [Page#]"), 9)};
    // The helper text takes no alignment, so it is set on the object already in the list.
    footer.objects[0].align = Qt::AlignRight | Qt::AlignTop;
    d.bands = {title, header, master, footer};
    return d;
}

Result<report::PageModel> PrepareStatsReport(const StatsModel &model)
{
    report::ReportEngine engine;
    engine.setDesign(StatsReportDesign());
    engine.setTitle(QStringLiteral("Inquiry Statistics"));
    // FromDate takes the text of the whole range. A variable the engine refuses ends the
    // preparation, and the caller gets that failure.
    for (const auto &[name, value] : {std::pair{"Title", QStringLiteral("Inquiry Statistics")}, std::pair{"FromDate", model.reportRangeText()},
                                      std::pair{"ToDate", QString()}, std::pair{"UserDeptCaption", model.userDeptCaption()}})
        if (auto set = engine.setVariable(QLatin1String(name), value); !set)
            return set.failure();
    const QList<StatsRow> rows = model.rows();
    const int maximum = model.maximum();
    // The callbacks capture by value, so they share one position through this pointer, which lives
    // until the last of them is gone.
    auto at = std::make_shared<int>(0);
    // The callbacks in order: go to the first row, ask for the end, step on, read a field. With
    // two rows the position goes 0, 1, 2 and the end is reported at 2; with no rows it is reported
    // at once.
    engine.setUserDataset(QStringLiteral("GridData"),
                          {[at] { *at = 0; }, [at, n = int(rows.size())] { return *at >= n; }, [at] { ++*at; },
                           [=](const QString &field, bool *found) -> QVariant {
                               *found = true;
                               // A field may be read only before the end, as the position must be
                               // below the number of rows.
                               const StatsRow &r = rows.at(*at);
                               if (field.compare(QLatin1String("UserDept"), Qt::CaseInsensitive) == 0)
                                   return r.name;
                               if (field.compare(QLatin1String("Opened"), Qt::CaseInsensitive) == 0)
                                   return r.opened;
                               if (field.compare(QLatin1String("Started"), Qt::CaseInsensitive) == 0)
                                   return r.started;
                               if (field.compare(QLatin1String("Finished"), Qt::CaseInsensitive) == 0)
                                   return r.finished;
                               if (field.compare(QLatin1String("Bars"), Qt::CaseInsensitive) == 0)
                                   return barsPicture(r, maximum);
                               *found = false;
                               // An unknown field is told apart by found, since the value alone
                               // would not show it.
                               return QVariant();
                           }});
    return engine.prepare();
}

} // namespace kv::stats
