#pragma once

// The inquiry's RMA tab (TInqTab_Rma) without widgets: the rows of the
// window's RMA list, New (a new return from the window's product, stored with
// the inquiry), Properties (saved at once), Delete (into the window's deleted
// list, removed when the inquiry is saved) and sorting by a column title.

#include "rmaservices.h"

#include <window/tabpages.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kv::data {
class IINQUIRY;
class IRMA;
} // namespace kv::data

namespace kv::rma {

class RmaTabModel : public inquiry::ITabPage,
                    public inquiry::IRmaListHolder,
                    public inquiry::IInquiryHolder,
                    public inquiry::ICategoryProductUser,
                    public inquiry::IRefreshableList,
                    public inquiry::IReadOnlyTab {
public:
    explicit RmaTabModel(const RmaServices &services);
    ~RmaTabModel() override;

    static QStringList ColumnTitles();

    // IRmaListHolder
    void SetDeletedRmas(const inquiry::RecordList &list) override;
    void SetRmas(const inquiry::RecordList &list) override;
    // IInquiryHolder
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    // ICategoryProductUser
    void SetCategoryProductSource(inquiry::IGetCurrentCategoryProduct *source) override { m_source = source; }
    // IRefreshableList
    void RefreshList() override;
    // IReadOnlyTab
    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool value) override { m_readOnly = value; }

    // The rows in display order: each an RMA of the list and its six texts.
    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int row, int column) const;
    std::shared_ptr<data::IRMA> RmaAt(int row) const;
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_descending; }
    void TitleClick(int column);

    // The buttons follow the rights only (also on a read-only page).
    bool NewEnabled() const { return m_rights.add; }
    bool DeleteEnabled() const { return m_rights.remove; }
    // Double click opens Properties except when read-only.
    bool DoubleClickOpens() const { return !m_readOnly; }

    // New: the return joins the list when the dialog closes with OK; the
    // row it got, or -1.
    int New();
    // Properties of a row: OK saves the RMA at once.
    void Properties(int row);
    // Delete of a row after the question: it moves to the deleted list.
    bool Delete(int row);

private:
    struct Row {
        std::shared_ptr<data::IRMA> rma;
        QStringList cells;
    };
    Row makeRow(const std::shared_ptr<data::IRMA> &rma) const;
    void sortRows();

    RmaServices m_services;
    RmaRights m_rights;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    inquiry::RecordList m_rmas, m_deleted;
    inquiry::IGetCurrentCategoryProduct *m_source = nullptr;
    bool m_readOnly = false;
    std::vector<Row> m_rows;
    int m_sortColumn = -1;
    bool m_descending = false;
};

} // namespace kv::rma
