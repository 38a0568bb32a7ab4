#pragma once
// The inquiry report picker without widgets (TfrmInquiryReport's rules): the
// reports of kind "I" of the Reports table, and printing the chosen one for
// one inquiry. The report's layout file lies in the server folder's REPORTS
// folder; it runs in the client's own band engine (no outside runner), with
// the inquiry handed in through the design's variables "RecordId" (the
// inquiry's id), "InquiryNumber" and "User" where the design declares them.
#include <report/pagemodel.h>

#include <core/result.h>

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::client::reports {

class InquiryReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Report {
        int id = 0;
        QString title;
        QString description;
        QString fileName;
    };

    InquiryReportModel(std::shared_ptr<db::Connection> connection, QString serverFolder, QObject *parent = nullptr);

    // Reads the reports of kind "I" (VIEWREPORTS), sorted by title.
    [[nodiscard]] Result<void> load();
    const QList<Report> &reports() const { return m_reports; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The inquiry being printed.
    void SetInquiry(int inquiryId, const QString &inqNo, const QString &operId);

    // The layout file of a report: REPORTS/<base name of REPORT_FILENAME>.
    QString layoutPath(const Report &report) const;
    // Runs report `row` for the inquiry. No row: NotFound; an inquiry without
    // a number: InvalidInput; a missing layout file: NotFound.
    [[nodiscard]] Result<report::PageModel> print(int row) const;

private:
    std::shared_ptr<db::Connection> m_connection;
    QString m_serverFolder;
    QList<Report> m_reports;
    int m_inquiryId = 0;
    QString m_inqNo;
    QString m_operId;
};

} // namespace kv::client::reports
