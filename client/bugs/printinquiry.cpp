#include "printinquiry.h"

#include <db/recordset.h>
#include <report/reportengine.h>

#include <QStringList>

namespace kv::bugs {

using report::Band;
using report::BandKind;
using report::ReportObject;

Result<InquiryQuery> buildInquirySql(db::Connection &connection, const PrintInquiryChoice &choice)
{
    InquiryQuery q;
    QStringList conditions;
    const QString inqNo = choice.inqNo.trimmed();
    if (!inqNo.isEmpty()) {
        conditions << QStringLiteral("I.INQNO LIKE :inqno");
        q.params.append({QStringLiteral(":inqno"), QLatin1Char('%') + inqNo + QLatin1Char('%')});
    } else {
        const QString assignment = choice.assignment.trimmed();
        const QString department = choice.department.trimmed();
        if (choice.byAssignment && !assignment.isEmpty()) {
            conditions << QStringLiteral("I.NOPER = :noper");
            q.params.append({QStringLiteral(":noper"), assignment});
        } else if (!department.isEmpty()) {
            auto dept = connection.scalar(QStringLiteral("SELECT DEPTS_ID FROM DEPTS WHERE DEPTID = :d"), {{QStringLiteral(":d"), department}});
            if (!dept)
                return dept.failure();
            if (dept->isNull())
                return makeError(ErrorKind::NotFound, QStringLiteral("Department ") + department + QStringLiteral(" not found"));
            auto users = connection.query(QStringLiteral("SELECT OPERID FROM USERS WHERE DEPTS_ID = :d ORDER BY OPERID"),
                                          {{QStringLiteral(":d"), dept->toLongLong()}});
            if (!users)
                return users.failure();
            QStringList owners;
            for (db::RecordSet &r = **users; !r.eof(); r.next()) {
                const QString name = QStringLiteral(":u%1").arg(owners.size());
                owners << QStringLiteral("I.NOPER = ") + name;
                q.params.append({name, r.value(0).toString()});
            }
            // A department without users narrows nothing.
            if (!owners.isEmpty())
                conditions << QLatin1Char('(') + owners.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        }
        if (choice.priorityId > 0) {
            conditions << QStringLiteral("I.PRIORITY_ID = :priority");
            q.params.append({QStringLiteral(":priority"), choice.priorityId});
        }
    }
    q.sql = QStringLiteral("SELECT I.*, P.ESCDESC AS PRIDESC FROM INQUIRY I LEFT JOIN PRIORITY P ON P.PRIORITY_ID = I.PRIORITY_ID");
    if (!conditions.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    q.sql += QStringLiteral(" ORDER BY I.INQNO");
    return q;
}

Result<report::PageModel> inquiryListReport(const std::shared_ptr<db::Connection> &connection, const InquiryQuery &query,
                                            const FormatSettings &fs)
{
    auto text = [](double left, double top, double width, double height, const QString &content, bool bold = false, double size = 9) {
        return report::textObject(left, top, width, height, content, bold, size);
    };
    auto field = [](const char *name) { return report::fieldPlaceholder(QLatin1String(name)); };
    report::ReportDesign design;
    design.name = QStringLiteral("Inquiries");
    for (const auto &[name, value] : query.params) {
        report::Variable v;
        v.name = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
        v.type = value.typeId() == QMetaType::LongLong ? report::VariableType::Number : report::VariableType::String;
        v.value = value;
        design.variables << v;
    }
    report::Dataset ds;
    ds.name = QStringLiteral("qryInquiry");
    ds.sql = query.sql;
    design.datasets << ds;

    Band header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("Header");
    header.height = 10;
    header.objects << text(0, 0, 130, 8, QStringLiteral("Inquiries"), true, 14) << text(130, 0, 60, 6, QStringLiteral("Page [Page#] of [TotalPages#]"));
    header.objects.last().align = Qt::AlignRight | Qt::AlignTop;
    design.bands << header;

    Band row;
    row.kind = BandKind::Master;
    row.name = QStringLiteral("Inquiry");
    row.dataset = QStringLiteral("qryInquiry");
    row.height = 40;
    const struct {
        const char *label;
        const char *column;
        double left;
        double top;
    } values[] = {{"Inquiry #", "INQNO", 0, 2},      {"Priority", "PRIDESC", 95, 2}, {"Company", "CONCOM", 0, 8},
                  {"Contact", "CONNAME", 95, 8},     {"Owner", "NOPER", 0, 14},      {"Status", "STATUS", 95, 14},
                  {"Category", "CATEGORY", 0, 20},   {"Product", "PRODUCT", 95, 20}, {"Description", "DESCR", 0, 26}};
    for (const auto &v : values) {
        row.objects << text(v.left, v.top, 25, 5, QLatin1String(v.label), true);
        row.objects << text(v.left + 25, v.top, QLatin1String(v.column) == QLatin1String("DESCR") ? 165 : 68, 5, field(v.column));
    }
    ReportObject problem = text(0, 33, 190, 5, field("ORIGPROB"));
    problem.stretch = true;
    row.objects << problem;
    design.bands << row;

    Band summary;
    summary.kind = BandKind::Summary;
    summary.name = QStringLiteral("Summary");
    summary.height = 8;
    summary.objects << text(0, 2, 190, 5, QStringLiteral("Printed [Date] [Time]"));
    design.bands << summary;

    report::ReportEngine engine;
    engine.setDesign(design);
    engine.setConnection(connection);
    engine.setFormatSettings(fs);
    engine.setTitle(QStringLiteral("Inquiries"));
    return engine.prepare();
}

} // namespace kv::bugs
