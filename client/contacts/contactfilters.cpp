/*
 * Turns the saved filters of one set into conditions the page can apply. The constructor picks the
 * set once, and load() may then be called as often as needed.
 */
#include "contactfilters.h"

#include <filters/filtertext.h>

namespace kv::client {

ContactFilterSet::ContactFilterSet(QString serverFolder, QString userName, prompt::Prompter *prompter, db::SqlMode mode,
                                   std::function<QDateTime()> clock)
    : m_data(std::move(serverFolder), std::move(userName), prompter), m_mode(mode), m_clock(std::move(clock))
{
    m_data.SetFilterSet(setName());
}

QList<ContactSavedFilter> ContactFilterSet::load()
{
    // Cleared first, so a good read removes the reason left by an earlier failure.
    m_error.clear();
    if (auto loaded = m_data.LoadFilters(); !loaded)
        m_error = loaded.error();
    // Taken once, so date tags in different filters expand from the same moment.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    QList<ContactSavedFilter> out;
    for (const filters::TFilterRow &row : m_data.Filters()) {
        ContactSavedFilter f;
        f.id = row.FilterId;
        f.name = row.Filter.FilterName;
        f.condition = filters::FilterCondition(row.Filter, m_mode, now);
        f.useQuickFilter = row.Filter.UseQuickFilter;
        out << f;
    }
    return out;
}

} // namespace kv::client
