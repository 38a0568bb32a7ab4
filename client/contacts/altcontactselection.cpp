/*
 * Reads the flat string list of a contact link as records, each made of an id and one value per
 * result field. SetContactManager() fixes the fields and with them the group size, load() fills
 * the list for one contact, and select() picks the group that SelectedId() and value() read.
 * Setting a link drops the loaded records, so load() has to follow it.
 */
#include "altcontactselection.h"

namespace kv::client {

using namespace cmlinks;

Result<void> AltContactSelection::SetContactManager(LinkRef link)
{
    m_link = std::move(link);
    m_fields.clear();
    m_results.clear();
    m_selected = -1;
    auto *alt = queryInterface<IOrvAlternateContacts>(m_link);
    if (!alt)
        return {};
    auto list = alt->GetAltResultFields();
    if (!list)
        return list.failure();
    const QStringList lines = copyStrings(*list).value_or(QStringList());
    for (int i = 0; i < lines.size(); ++i)
        m_fields.append({lineName(lines.at(i)), fieldPiece(lineValue(lines.at(i)), 2), i + 1, i == 1});
    return {};
}

bool AltContactSelection::offersAlternateContacts() const
{
    return queryInterface<IOrvAlternateContacts>(m_link) != nullptr;
}

Result<bool> AltContactSelection::load(const QString &contactId)
{
    // Cleared before the link is called, so a failed load does not leave a record of the previous
    // contact selected.
    m_results.clear();
    m_selected = -1;
    auto *alt = queryInterface<IOrvAlternateContacts>(m_link);
    if (!alt)
        return false;
    auto list = alt->GetLinkedAltList(contactId);
    if (!list)
        return list.failure();
    m_results = copyStrings(*list).value_or(QStringList());
    select(recordCount() > 0 ? 0 : -1);
    return true;
}

int AltContactSelection::recordCount() const
{
    // Whole groups only: a cut-off last group is not a record.
    return int(m_results.size() / groupSize());
}

QStringList AltContactSelection::recordCaptions() const
{
    QStringList out;
    // Without result fields a group is just the id, and offset 1 would already be the next
    // record's id; the caption stays empty instead.
    for (int k = 0; k < recordCount(); ++k)
        out << (m_fields.isEmpty() ? QString() : m_results.value(k * groupSize() + 1));
    return out;
}

void AltContactSelection::select(int index)
{
    // An index out of range clears the selection rather than keeping the old one.
    m_selected = index >= 0 && index < recordCount() ? index : -1;
}

QString AltContactSelection::SelectedId() const
{
    return m_selected < 0 ? QString() : m_results.value(m_selected * groupSize());
}

QString AltContactSelection::value(int row) const
{
    if (m_selected < 0 || row < 0 || row >= m_fields.size())
        return QString();
    // With three fields a group has 4 entries, so record 2 starts at entry 8 and its third field
    // is entry 8 + 3 = 11.
    const int start = m_selected * groupSize();
    const ResultField &field = m_fields.at(row);
    if (!field.live)
        return m_results.value(start + field.position);
    auto *cm = queryInterface<IOrvContactManager>(m_link);
    if (!cm)
        return QString();
    // Painting never raises: a failed read shows nothing.
    return cm->LoadContact(m_results.value(start), field.fieldId).valueOr(QString());
}

} // namespace kv::client
