/*
 * Describes the RMA listing as a landscape report of three bands, a page header, one row per
 * record and a closing line, and has the report engine lay it out. The query's parameters become
 * typed variables of the design, and a single column table places both captions and cells. The
 * date formats are adapted to the operator before the design goes to the engine.
 */
#include "rmareports.h"

#include <report/reportengine.h>

#include <QHash>

namespace kv::rma {

using report::Band;
using report::BandKind;
using report::ReportObject;

namespace {

ReportObject text(double left, double top, double width, double height, const QString &content, bool bold = false, double size = 9)
{
    return report::textObject(left, top, width, height, content, bold, size);
}

// Square brackets in values would read as placeholders; a value is always
// printed through a field of the dataset instead.
QString field(const QString &name) { return report::fieldPlaceholder(name); }

} // namespace

report::ReportDesign rmaListDesign(const QString &sql, const db::Params &params, const QString &userLabel1, const QString &userLabel2)
{
    report::ReportDesign design;
    design.name = QStringLiteral("RMA List");
    design.landscape = true;
    for (const auto &[name, value] : params) {
        report::Variable v;
        // The statement writes ":f1" while the variable is called "f1"; a name without the colon
        // is taken as it is.
        v.name = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
        // Day limits such as shippedFrom keep their date and time type; values of other types are
        // declared as strings.
        v.type = value.typeId() == QMetaType::QDateTime ? report::VariableType::DateTime : report::VariableType::String;
        v.value = value;
        design.variables << v;
    }
    report::Dataset ds;
    // The master band below refers to the dataset by this same name.
    ds.name = QStringLiteral("rmas");
    ds.sql = sql;
    design.datasets << ds;

    // The statement must deliver each of these columns under the name given here, COMPLETETEXT
    // included. The widths add up to 266, within the 277 that the title and page number take up,
    // so a wider column has to be paid for by another.
    const struct {
        const char *caption;
        const char *column;
        double width;
        const char *format;
    } columns[] = {{"RMA #", "RMANO", 32, ""},     {"Owner", "RMAUSER", 24, ""},     {"Company", "CUSTCOM", 40, ""},
                   {"Product", "PRODUCT", 36, ""}, {"Status", "STATUS", 26, ""},     {"Shipped", "SHIPDATE", 22, "dd/mm/yyyy"},
                   {"Created", "RMADATE", 22, "dd/mm/yyyy"}, {"Done", "COMPLETETEXT", 12, ""}, {"", "USERFLD01", 26, ""},
                   {"", "USERFLD02", 26, ""}};
    Band header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("Header");
    header.height = 16;
    header.objects << text(0, 0, 200, 8, QStringLiteral("RMA List"), true, 14)
                   << text(200, 0, 77, 6, QStringLiteral("Page [Page#] of [TotalPages#]"));
    // Applies to the page number, the object appended last; it has to run before the captions are
    // added.
    header.objects.last().align = Qt::AlignRight | Qt::AlignTop;
    double left = 0;
    for (const auto &c : columns) {
        // The two user fields have no caption in the table and take the labels passed in.
        QString caption = QLatin1String(c.caption);
        if (QLatin1String(c.column) == QLatin1String("USERFLD01"))
            caption = userLabel1;
        else if (QLatin1String(c.column) == QLatin1String("USERFLD02"))
            caption = userLabel2;
        // User labels are free text, so the caption goes through literalText() and is not placed
        // as it stands.
        header.objects << text(left, 10, c.width, 5, report::literalText(caption), true);
        // Each column starts where the one before ends: RMA # at 0, Owner at 32, Company at 56.
        left += c.width;
    }
    design.bands << header;

    Band row;
    row.kind = BandKind::Master;
    row.name = QStringLiteral("Row");
    row.dataset = QStringLiteral("rmas");
    row.height = 5;
    // Starts over at 0 with the same widths, which puts the cells under their captions.
    left = 0;
    for (const auto &c : columns) {
        // One unit narrower than the column, so neighbouring texts do not touch: RMA # gets 31 of
        // its 32.
        ReportObject o = text(left, 0, c.width - 1, 5, field(QLatin1String(c.column)));
        o.format = QLatin1String(c.format);
        row.objects << o;
        left += c.width;
    }
    design.bands << row;

    Band summary;
    summary.kind = BandKind::Summary;
    summary.name = QStringLiteral("Summary");
    summary.height = 8;
    summary.objects << text(0, 2, 200, 5, QStringLiteral("Printed [Date] [Time]"));
    design.bands << summary;
    return design;
}

Result<report::PageModel> rmaListReport(const std::shared_ptr<db::Connection> &connection, const QString &sql, const db::Params &params,
                                        const QString &userLabel1, const QString &userLabel2, const FormatSettings &fs)
{
    // The design marks its date columns with the exact text "dd/mm/yyyy", and the loop below finds
    // them by it. A date column with another spelling would keep its fixed format.
    report::ReportDesign design = rmaListDesign(sql, params, userLabel1, userLabel2);
    // Dates in the operator's own short form.
    for (Band &band : design.bands)
        for (ReportObject &o : band.objects)
            if (o.format == QLatin1String("dd/mm/yyyy"))
                o.format = fs.shortDateFormat;
    // The engine gets the design only after the formats are replaced. Its outcome, error included,
    // is returned to the caller as a Result.
    report::ReportEngine engine;
    engine.setDesign(design);
    engine.setConnection(connection);
    engine.setFormatSettings(fs);
    engine.setTitle(QStringLiteral("RMA List"));
    return engine.prepare();
}

} // namespace kv::rma
