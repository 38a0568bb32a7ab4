/*
 * Lists the inquiry reports from the database as a two-column table and prepares a chosen one as
 * pages. load fills the rows, SetInquiry stores the inquiry's values, and print combines both: it
 * finds the layout file, hands the stored values to a fresh engine and returns its pages. load and
 * SetInquiry must therefore come before print, which refuses a row outside the list or an inquiry
 * without a number.
 */
#include "inquiryreport.h"

#include <db/connection.h>
#include <fs/fileresolver.h>
#include <report/reportengine.h>

#include <QFileInfo>

namespace kv::client::reports {

InquiryReportModel::InquiryReportModel(std::shared_ptr<db::Connection> connection, QString serverFolder, QObject *parent)
    : QAbstractTableModel(parent), m_connection(std::move(connection)), m_serverFolder(std::move(serverFolder))
{
}

Result<void> InquiryReportModel::load()
{
    // The reset spans the failure paths too, so attached views get the matching endResetModel
    // whatever the outcome.
    beginResetModel();
    // Cleared before the query, so a failed load leaves an empty table and not the rows of an
    // earlier one.
    m_reports.clear();
    Result<void> result;
    if (!m_connection) {
        result = makeError(ErrorKind::NotConfigured, QStringLiteral("No database is open for the reports."));
    } else {
        auto rs = m_connection->query(QStringLiteral("SELECT REPORT_ID, REPORT_TITLE, REPORT_DESC, REPORT_FILENAME FROM VIEWREPORTS "
                                                     "WHERE REPORTTYPE = :kind ORDER BY REPORT_TITLE"),
                                      {{QStringLiteral("kind"), QStringLiteral("I")}});
        if (!rs) {
            result = rs.failure();
        } else {
            for (auto &r = **rs; !r.eof(); r.next())
                m_reports.append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()});
        }
    }
    endResetModel();
    return result;
}

int InquiryReportModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_reports.size()); }
int InquiryReportModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant InquiryReportModel::data(const QModelIndex &index, int role) const
{
    // Roles other than the display text get an invalid value, which views take as having nothing
    // to show.
    if (!index.isValid() || index.row() >= m_reports.size() || role != Qt::DisplayRole)
        return {};
    const Report &r = m_reports.at(index.row());
    return index.column() == 0 ? r.title : r.description;
}

QVariant InquiryReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Report Title") : QStringLiteral("Description");
}

void InquiryReportModel::SetInquiry(int inquiryId, const QString &inqNo, const QString &operId)
{
    m_inquiryId = inquiryId;
    m_inqNo = inqNo;
    m_operId = operId;
}

QString InquiryReportModel::layoutPath(const Report &report) const
{
    // A base name only: a row of the table cannot point outside REPORTS.
    const QString name = QFileInfo(QString(report.fileName).replace(u'\\', u'/')).fileName();
    // A name that is empty or ends in a separator has no base name: "LAYOUTS\" becomes "LAYOUTS/"
    // and leaves "". Going on would yield the path of the folder itself.
    if (name.isEmpty())
        return {};
    const QString relative = QStringLiteral("REPORTS/") + name;
    // When find has no result, the path for writing stands in, so the caller can be given the name
    // of a file that does not exist; print checks for that.
    return fs::defaultFileResolver().find(m_serverFolder, relative).value_or(
        fs::defaultFileResolver().resolveForWrite(m_serverFolder, relative));
}

Result<report::PageModel> InquiryReportModel::print(int row) const
{
    if (row < 0 || row >= m_reports.size())
        return makeError(ErrorKind::NotFound, QStringLiteral("No report is selected."));
    if (m_inqNo.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The inquiry has no number yet, so it cannot be printed."));
    const Report &r = m_reports.at(row);
    const QString path = layoutPath(r);
    // isFile also turns down a folder of that name, before the engine tries to load it.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return makeError(ErrorKind::NotFound, QStringLiteral("The report layout \"%1\" is not in the server folder's REPORTS folder.")
                                                  .arg(r.fileName));
    report::ReportEngine engine;
    if (auto loaded = engine.loadDesignFile(path); !loaded)
        return loaded.failure();
    engine.setConnection(m_connection);
    engine.setTitle(r.title);
    const std::pair<const char *, QVariant> values[] = {
        {"RecordId", m_inquiryId}, {"InquiryNumber", m_inqNo}, {"User", m_operId}};
    // A design need not declare all three variables, so each one is set just where the design has
    // it.
    for (const auto &[name, value] : values)
        if (engine.hasVariable(QString::fromLatin1(name)))
            (void)engine.setVariable(QString::fromLatin1(name), value);
    // The engine lives for this one call; the prepared pages are returned by value.
    return engine.prepare();
}

} // namespace kv::client::reports
