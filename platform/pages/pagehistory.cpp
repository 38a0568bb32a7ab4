/*
 * Works on the history from its newest end: entries are taken off one by one until a name or a
 * mark stops the loop. Names are compared with the mark stripped from both sides, so a page and
 * its return mark match each other.
 */
#include "pagehistory.h"

namespace kv::pages {

QString PageHistory::stripMark(const QString &entry) { return isMark(entry) ? entry.mid(1) : entry; }

bool PageHistory::names(const QString &entry, const QString &name)
{
    return stripMark(entry).compare(stripMark(name), Qt::CaseInsensitive) == 0;
}

bool PageHistory::hasMark() const
{
    for (const QString &entry : m_entries)
        if (isMark(entry))
            return true;
    return false;
}

void PageHistory::pushUnlessOnTop(const QString &name)
{
    if (!topNames(name))
        push(name);
}

QString PageHistory::pop() { return m_entries.isEmpty() ? QString() : m_entries.takeLast(); }

void PageHistory::dropTop()
{
    if (!m_entries.isEmpty())
        m_entries.removeLast();
}

bool PageHistory::popThrough(const QString &name)
{
    // The entry is taken off before it is compared, so the match goes too, even when it is a mark.
    while (!m_entries.isEmpty())
        if (names(m_entries.takeLast(), name))
            return true;
    return false;
}

void PageHistory::unwindTo(const QString &name)
{
    // Unwinding to B turns A, #B, C into A, #B, but A, B, C into A.
    while (!m_entries.isEmpty()) {
        if (topNames(name)) {
            if (!isMark(m_entries.last()))
                m_entries.removeLast();
            return;
        }
        m_entries.removeLast();
    }
}

void PageHistory::unwindToMark()
{
    // The size test comes first, so last() is not called on an empty list.
    while (m_entries.size() >= 2 && !isMark(m_entries.last()))
        m_entries.removeLast();
}

} // namespace kv::pages
