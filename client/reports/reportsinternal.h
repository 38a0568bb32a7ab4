#pragma once
// The built-in printouts of the client (TdmReportsInternal): the single
// inquiry, the RMA listing, the single RMA, the single known issue, the Hot
// Tip listing and the Hot Tip text that goes into e-mails as PDF. Their
// layouts are band designs built here; the operations prepare the pages and
// hand them to an output (preview window, printer, PDF file) chosen by the
// program, so the rules run without widgets.
#include <report/pagemodel.h>
#include <report/reportdesign.h>
#include <report/reportpainter.h>

#include <core/formatsettings.h>
#include <core/result.h>
#include <db/connection.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

namespace kv::report {
class ReportEngine;
}

namespace kv::client::reports {

// Where a prepared printout goes: shown in the preview window, or sent to the
// default printer (`preview` false).
using ReportOutput = std::function<Result<void>(report::PageModel pages, const report::PdfInfo &info, bool preview)>;

// A record handed in by field name (names compared ignoring case).
using RecordValues = QHash<QString, QVariant>;

class TdmReportsInternal {
public:
    explicit TdmReportsInternal(std::shared_ptr<db::Connection> connection, FormatSettings fs = FormatSettings::system());

    void setOutput(ReportOutput output) { m_output = std::move(output); }
    void setNow(const QDateTime &now) { m_now = now; }

    // The six layouts.
    static report::ReportDesign singleInquiryDesign(const QString &sql);
    static report::ReportDesign rmaListDesign(const QString &sql);
    static report::ReportDesign singleRmaDesign();
    static report::ReportDesign singleBugDesign();
    static report::ReportDesign hotTipsDesign(bool showMemo, bool showKeywords, bool showAttachments, bool newPage);
    static report::ReportDesign hotTipsAttachDesign();

    // The default statements of the listings.
    static QString defaultInquirySql();
    static QString defaultRmaSql();
    static QString defaultHotTipsSql();

    // Prepared pages. `sql` is the caller's SELECT with :name parameters.
    [[nodiscard]] Result<report::PageModel> prepareInquiries(const QString &sql, const db::Params &params = {});
    [[nodiscard]] Result<report::PageModel> prepareRmaList(const QString &sql, const db::Params &params = {});
    [[nodiscard]] Result<report::PageModel> prepareRma(const QList<std::pair<QString, QString>> &values);
    [[nodiscard]] Result<report::PageModel> prepareKnownIssue(const RecordValues &issue, const QList<RecordValues> &linkedInquiries);
    [[nodiscard]] Result<report::PageModel> prepareHotTips(const QString &sql, const db::Params &params, bool showMemo,
                                                           bool showKeywords, bool showAttachments, bool newPage);
    [[nodiscard]] Result<report::PageModel> prepareHotTipText(int hotTipId);

    // The operations of the callers: prepare, then preview or print.
    [[nodiscard]] Result<void> PrintInquiries(const QString &sql, bool preview, const db::Params &params = {});
    [[nodiscard]] Result<void> PrintRmaList(const QString &sql, bool preview, const db::Params &params = {});
    // Printed without preview.
    [[nodiscard]] Result<void> PrintRma(const QList<std::pair<QString, QString>> &values);
    [[nodiscard]] Result<void> PrintKnownIssue(const RecordValues &issue, const QList<RecordValues> &linkedInquiries);
    [[nodiscard]] Result<void> PrintHotTips(const QString &sql, bool preview, bool showMemo, bool showKeywords,
                                            bool showAttachments, bool newPage, const db::Params &params = {});
    // The Hot Tip's text as a PDF file (replaced when it exists); subject
    // TIPDESC, title TIPID. An unknown id is NotFound.
    [[nodiscard]] Result<void> ExportHotTipPdf(int hotTipId, const QString &fileName);

    // "Bug / Defect", "Wish", ... for an issue type code; the code itself otherwise.
    static QString issueTypeText(const QVariant &code);

private:
    [[nodiscard]] Result<report::PageModel> prepare(report::ReportDesign design, const QString &title,
                                                    const std::function<void(report::ReportEngine &)> &setup = {});
    [[nodiscard]] Result<void> deliver(Result<report::PageModel> pages, const QString &title, bool preview);

    std::shared_ptr<db::Connection> m_connection;
    FormatSettings m_fs;
    QDateTime m_now;
    ReportOutput m_output;
};

} // namespace kv::client::reports
