#pragma once

#include <core/result.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::status {

struct StatusReportRow {
    QString inquiryNumber;
    QString contactName; // name, ", ", company
    QString phone;
    QString status;
};

// The run report, "StatusGenReport.pdf": the FTP page (when FTP publishing is
// set up; red and bold when it failed) and the list of published inquiries.
struct StatusReport {
    QList<StatusReportRow> rows;
    bool ftpConfigured = false;
    bool ftpOk = true;
    QStringList ftpLines;
    QDateTime when;
};

QString reportSubTitle(const QDateTime &when);
Result<void> writeStatusReportPdf(const StatusReport &report, const QString &path);

} // namespace kv::status
