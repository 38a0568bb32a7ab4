/*
 * Keeps page makers under lower-cased kinds in a map shared with the factories it hands out, so a
 * factory sees later registrations and still works after the registry is gone.
 */
#include "tabpages.h"

#include "tablayout.h"

namespace kv::inquiry {

void TabPageRegistry::add(const QString &kind, TabPageFactory maker)
{
    (*m_makers)[kind.toLower()] = std::move(maker);
}

bool TabPageRegistry::contains(const QString &kind) const
{
    return m_makers->count(kind.toLower()) != 0;
}

TabPageFactory TabPageRegistry::factory() const
{
    return [makers = m_makers](const TabItem &item) -> std::unique_ptr<ITabPage> {
        const auto it = makers->find(item.kind.toLower());
        if (it == makers->end() || !it->second)
            return nullptr;
        return it->second(item);
    };
}

} // namespace kv::inquiry
