/*
 * Turns the window's list of returns into rows of ready-made texts and carries New, Properties and
 * Delete through to the records and lists. The lists come in through SetRmas and SetDeletedRmas
 * and are changed in place: New refuses without the first, Delete without either. The rows are
 * kept apart from the list, so sorting reorders only what is shown, and an action that succeeds
 * has to update both.
 */
#include "rmatab.h"

#include "rmaedit.h"

#include <maindata/globaldata.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <algorithm>

namespace kv::rma {

// The services are copied, but mainData is already read here, so it must be set before the tab is
// made.
RmaTabModel::RmaTabModel(const RmaServices &services) : m_services(services), m_rights(currentRights(*services.mainData)) {}

RmaTabModel::~RmaTabModel() = default;

QStringList RmaTabModel::ColumnTitles()
{
    return {QStringLiteral("RMA Number"), QStringLiteral("Type"), QStringLiteral("Category"),
            QStringLiteral("Product"),    QStringLiteral("Status"), QStringLiteral("Created")};
}

RmaTabModel::Row RmaTabModel::makeRow(const std::shared_ptr<data::IRMA> &rma) const
{
    Row row;
    row.rma = rma;
    QString created;
    // A return without a date keeps an empty last cell, so a row still has one text for each
    // column title.
    if (!rma->RMADATE().IsNull() && !rma->RMADATE().IsUnassigned()) {
        const FormatSettings &fs = m_services.formatSettings;
        created = fs.formatDateTime(fs.shortDateFormat + QLatin1Char(' ') + fs.shortTimeFormat, data::fromTDateTime(rma->RMADATE().AsDateTime()));
    }
    row.cells << rma->RMANO().AsString() << rma->RMATYPE().AsString() << rma->CATEGORY().AsString() << rma->PRODUCT().AsString()
              << rma->STATUS().AsString() << created;
    return row;
}

void RmaTabModel::SetInquiry(const data::IInterfacePtr &inquiry)
{
    m_inquiry = data::Supports<data::IINQUIRY>(inquiry);
    // Read again with the inquiry, so that the buttons follow the rights as they stand now.
    m_rights = currentRights(*m_services.mainData);
}

void RmaTabModel::SetRmas(const inquiry::RecordList &list)
{
    m_rmas = list;
    RefreshList();
}

void RmaTabModel::SetDeletedRmas(const inquiry::RecordList &list)
{
    m_deleted = list;
    if (!m_deleted)
        return;
    // Only rows go; the list of returns itself is left alone. The match is by RMA_ID, not by
    // object.
    std::erase_if(m_rows, [this](const Row &row) {
        return std::any_of(m_deleted->begin(), m_deleted->end(), [&row](const data::IInterfacePtr &d) {
            auto r = data::Supports<data::IRMA>(d);
            return r && r->RMA_ID().AsInteger() == row.rma->RMA_ID().AsInteger();
        });
    });
}

void RmaTabModel::RefreshList()
{
    m_rows.clear();
    if (!m_rmas)
        return;
    // Entries that are not returns are skipped, so a row number need not be a position in the
    // list.
    for (const auto &item : *m_rmas)
        if (auto rma = data::Supports<data::IRMA>(item))
            m_rows.push_back(makeRow(rma));
}

QString RmaTabModel::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    return m_rows[size_t(row)].cells.value(column);
}

std::shared_ptr<data::IRMA> RmaTabModel::RmaAt(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[size_t(row)].rma : nullptr;
}

void RmaTabModel::sortRows()
{
    if (m_sortColumn < 0)
        return;
    const int c = m_sortColumn;
    const bool desc = m_descending;
    // Both directions compare strictly, as std::stable_sort requires: equal texts give false
    // either way and keep their present order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [c, desc](const Row &a, const Row &b) {
        const int cmp = a.cells.value(c).compare(b.cells.value(c), Qt::CaseInsensitive);
        return desc ? cmp > 0 : cmp < 0;
    });
}

void RmaTabModel::TitleClick(int column)
{
    if (column < 0 || column >= ColumnTitles().size())
        return;
    // From the start, a click on column 3 sorts it ascending, a second click turns it descending,
    // and a click on column 0 then starts ascending again.
    if (column == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = column;
        m_descending = false;
    }
    sortRows();
}

int RmaTabModel::New()
{
    if (!m_rights.add || !m_inquiry || !m_rmas)
        return -1;
    // -1 stands for no choice when no source is connected.
    const int categoryId = m_source ? m_source->GetCurrentCategory() : -1;
    const int productId = m_source ? m_source->GetCurrentProduct() : -1;
    const QString contactName = m_source ? m_source->GetCurrentContactName() : m_inquiry->CONNAME().AsString();
    auto rma = NewRmaForInquiry(m_services, m_inquiry, contactName, productId);
    if (!rma)
        return -1;
    RmaEditModel dialog(m_services);
    dialog.SetRma(rma);
    dialog.SetInquiry(m_inquiry);
    dialog.SetCategoryProduct(categoryId, productId);
    // Nothing has joined the list yet, so a cancelled return is simply dropped.
    if (!m_services.editDialog || !m_services.editDialog(dialog))
        return -1;
    m_rmas->push_back(rma);
    m_rows.push_back(makeRow(rma));
    return RowCount() - 1;
}

void RmaTabModel::Properties(int row)
{
    auto rma = RmaAt(row);
    if (!rma)
        return;
    RmaEditModel dialog(m_services);
    dialog.SetRma(rma);
    dialog.SetInquiry(m_inquiry);
    dialog.SetReadOnly(m_readOnly || !m_rights.edit);
    if (m_services.editDialog && m_services.editDialog(dialog)) {
        data::SaveObject(QStringLiteral("RMA"), rma);
        // The cells are copies of the texts, so the row is rebuilt to show the edit; it keeps its
        // place.
        m_rows[size_t(row)] = makeRow(rma);
    }
}

bool RmaTabModel::Delete(int row)
{
    auto rma = RmaAt(row);
    if (!rma || !m_rights.remove || !m_rmas || !m_deleted)
        return false;
    if (!m_services.prompter->confirm(QStringLiteral("Confirm"), QStringLiteral("Delete this RMA Entry?")))
        return false;
    const int id = rma->RMA_ID().AsInteger();
    // A stored return also matches by its id. One never stored matches only as the same object,
    // otherwise two new returns with id 0 would be taken for each other.
    auto it = std::find_if(m_rmas->begin(), m_rmas->end(), [&](const data::IInterfacePtr &p) {
        auto r = data::Supports<data::IRMA>(p);
        return r == rma || (r && id > 0 && r->RMA_ID().AsInteger() == id);
    });
    if (it != m_rmas->end())
        m_rmas->erase(it);
    // A return never stored has nothing to delete later.
    if (id > 0)
        m_deleted->push_back(rma);
    m_rows.erase(m_rows.begin() + row);
    return true;
}

} // namespace kv::rma
