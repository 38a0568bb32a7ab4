/*
 * Copies the company fields of an inquiry into plain texts and writes edits back. addressColumns
 * sets the column order for both directions, so an index in address means the same column on
 * loading and in Apply. Apply does nothing until SetInquiry has supplied an inquiry.
 */
#include "companydetails.h"

#include <tables/kelvarodminterfaces.h>

#include <framework/fieldassign.h>

namespace kv::inquiry {

namespace {

std::array<data::TPDField *, 6> addressColumns(data::IINQUIRY &q)
{
    return {&q.CONADDR1(), &q.CONADDR2(), &q.CONCITY(), &q.CONSTATE(), &q.CONZIP(), &q.CONCOUNTRY()};
}

} // namespace

void ContactDetailsModel::SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    m_inquiry = inquiry;
    if (!inquiry)
        return;
    company = inquiry->CONCOM().AsString();
    const auto columns = addressColumns(*inquiry);
    for (size_t i = 0; i < columns.size(); ++i)
        address[i] = columns[i]->AsString();
    fax = m_faxLoaded = inquiry->CONFAX().AsString();
}

void ContactDetailsModel::Apply()
{
    if (!m_inquiry)
        return;
    if (!m_readOnly) {
        const auto columns = addressColumns(*m_inquiry);
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i]->AsString() != address[i])
                data::AssignFieldText(address[i], *columns[i]);
    }
    if (fax != m_faxLoaded) {
        data::AssignFieldText(fax, m_inquiry->CONFAX());
        // The written text becomes the new starting point, so another Apply does not write it
        // again.
        m_faxLoaded = fax;
    }
}

} // namespace kv::inquiry
