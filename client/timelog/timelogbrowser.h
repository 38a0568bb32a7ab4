#pragma once

// The time-log browser (TTimeLogFrm) without widgets: one inquiry's contact,
// priority, category, product and notes with its time logs, read-only, and
// stepping through a set of inquiries. Query mode steps through the rows of
// an inquiry query (the current queue's own SQL); list mode through a list of
// inquiry records. "Properties" shows an entry in the billing dialog,
// read-only. Nothing is written.

#include "timelogtab.h"

#include <db/connection.h>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace kv::timelog {

class TimeLogBrowserModel {
public:
    enum Column { Date, StartTime, EndTime, User, Action, Billable, Logged, Billed, ColumnCount };

    explicit TimeLogBrowserModel(TimeLogServices services);

    static QStringList ColumnTitles();
    // "Billable" and "Billed" are shown with SEC_VIEW_BILLING only.
    bool ColumnShown(int column) const { return m_viewBilling || (column != Billable && column != Billed); }

    // Query mode: the rows of `sql` (it delivers Inquiry_ID, ConName,
    // Concom, Conphone, Origprob, Notes, InqNo, maybe Escdesc, CatName and
    // PRODCODE), starting on the row of `inquiryId` (the first when absent).
    void OpenQuery(const QString &sql, int inquiryId);
    // Query mode over that one inquiry with its priority, category and
    // product (the inquiry window's history tab).
    void OpenInquiry(int inquiryId);
    // List mode.
    void SetInquiryList(const inquiry::RecordList &list);
    // Shows the list item with this INQUIRY_ID; nothing when there is none.
    void GotoInquiry(int inquiryId);

    bool PreviousEnabled() const { return m_previous; }
    bool NextEnabled() const { return m_next; }
    void Previous();
    void Next();

    QString Caption() const { return m_caption; }
    QString Contact() const { return m_contact; }
    QString Company() const { return m_company; }
    QString Phone() const { return m_phone; }
    QString Priority() const { return m_priority; }
    QString Category() const { return m_category; }
    QString Product() const { return m_product; }
    QString OriginalProblem() const { return m_origProb; }
    QString ResolutionNotes() const { return m_notes; }
    int InquiryId() const { return m_inquiryId; }

    bool SystemEventsBoxShown() const { return m_timelineEvents; }
    bool ShowSystemEvents() const { return m_showSystemEvents; }
    void SetShowSystemEvents(bool on);

    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int row, int column) const;
    // The rows as an item model, in the same order.
    TimeLogRowsModel *Rows() const { return m_model.get(); }
    void TitleClick(int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_descending; }

    // "Properties": the entry in the billing dialog, read-only.
    void Properties(int row);

private:
    void openRows(const QString &sql, const db::Params &params, int inquiryId);
    void showQueryRow();
    void showListItem();
    void loadLogs();
    void sortRows();

    TimeLogServices m_services;
    bool m_viewBilling = false, m_timelineEvents = false, m_showSystemEvents = false;
    // query mode
    std::vector<QVariantMap> m_queryRows;
    // list mode
    inquiry::RecordList m_list;
    bool m_listMode = false;
    int m_index = -1;
    std::shared_ptr<data::IINQUIRY> m_inquiry;

    int m_inquiryId = 0;
    QString m_caption = QStringLiteral("Time Log");
    QString m_contact, m_company, m_phone, m_priority, m_category, m_product, m_origProb, m_notes;
    bool m_previous = false, m_next = false;
    std::vector<std::shared_ptr<data::ITIMELOG>> m_logs, m_rows;
    int m_sortColumn = Date;
    bool m_descending = true;
    std::unique_ptr<TimeLogRowsModel> m_model;
};

} // namespace kv::timelog
