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

// An inquiry the run left out because its page could not be written.
struct SkippedInquiry {
    QString inquiryNumber;
    QString reason;
};

// The run report, "StatusGenReport.pdf": the FTP page (when FTP publishing is
// set up; red and bold when it failed) and the list of published inquiries.
struct StatusReport {
    QList<StatusReportRow> rows;
    bool ftpConfigured = false;
    bool ftpOk = true;
    QStringList ftpLines;
    QList<SkippedInquiry> skipped; // listed after the published inquiries
    QStringList notes;             // then these
    QDateTime when;
};

QString reportSubTitle(const QDateTime &when);
// Gives a PDF written by Qt a document information dictionary with title,
// subject and creator (Qt writes no subject), as an incremental update.
Result<void> addDocumentInfo(const QString &pdfPath, const QString &title, const QString &subject, const QString &creator);
Result<void> writeStatusReportPdf(const StatusReport &report, const QString &path);

} // namespace kv::status
