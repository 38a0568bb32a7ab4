/*
 * Buffers one contact's field values between callers and the link's contact manager, in a cache
 * keyed by lower-case name. A read goes to the link on a cache miss, while a write changes the
 * cache and a list of modified names. SaveModifiedContactData later walks that list and takes each
 * value from the cache, so the two must be kept in step.
 */
#include "contacttransaction.h"

#include "cmlinks.h"

#include <contract/linkerrors.h>

namespace kv::cmlinks {

TContactTransaction::TContactTransaction(const QString &contactId, const QString &altContactId, LinkRef link)
    : m_contactId(contactId), m_altContactId(altContactId), m_link(std::move(link))
{
    if (contactId.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to create contact transaction.  Invalid contact id"));
    // Queried from m_link because the link parameter has already been moved from.
    m_manager = queryInterface<IOrvContactManager>(m_link);
    if (!m_manager)
        throw ELinkAssertion(QStringLiteral("CM does not support IORVContactManager"));
}

bool TContactTransaction::isAlternateMapping(const QString &fieldName)
{
    // On a link without IOrvAlternateContacts every field belongs to the main contact.
    auto *alt = queryInterface<IOrvAlternateContacts>(m_link);
    return alt && valueOrRaise(alt->IsAlternateMapping(fieldName));
}

void TContactTransaction::KeepReadValue(const QString &fieldName, const QString &value)
{
    // The first value wins, so a bulk read cannot overwrite a pending write.
    if (!fieldName.isEmpty() && !m_cache.contains(fieldName.toLower()))
        m_cache.insert(fieldName.toLower(), value);
}

QString TContactTransaction::GetContactField(const QString &fieldName)
{
    if (fieldName.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to get contact field.  field not specified."));
    const QString key = fieldName.toLower();
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return *it;
    const QString id = isAlternateMapping(fieldName) ? m_altContactId : m_contactId;
    // A failed read raises before the insert, so the next call asks the link again.
    const QString value = valueOrRaise(m_manager->LoadContact(id, fieldName));
    m_cache.insert(key, value);
    return value;
}

void TContactTransaction::PutContactField(const QString &fieldName, const QString &value)
{
    if (fieldName.isEmpty())
        throw ELinkAssertion(QStringLiteral("Unable to set contact field.  Field not specified."));
    // Putting "Phone" = 1 and then "PHONE" = 2 leads to one write of "Phone" with 2.
    m_cache.insert(fieldName.toLower(), value);
    if (!m_modifiedFields.contains(fieldName, Qt::CaseInsensitive))
        m_modifiedFields << fieldName;
}

void TContactTransaction::SaveModifiedContactData()
{
    for (const QString &name : std::as_const(m_modifiedFields)) {
        const QString value = m_cache.value(name.toLower());
        if (isAlternateMapping(name)) {
            if (!valueOrRaise(m_manager->UpdateContact(m_altContactId, name, value)))
                throw EContactManagerException(QStringLiteral("SaveModifiedContactData(Alt): ")
                                               + valueOrRaise(m_manager->ErrorResultString()));
        } else if (!valueOrRaise(m_manager->UpdateContact(m_contactId, name, value))) {
            throw EContactManagerException(QStringLiteral("SaveModifiedContactData: ")
                                           + valueOrRaise(m_manager->ErrorResultString()));
        }
    }
    // Reached only when no write failed; after a failure the next save repeats the earlier writes
    // too.
    m_modifiedFields.clear();
}

} // namespace kv::cmlinks
