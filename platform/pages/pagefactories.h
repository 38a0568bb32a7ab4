#pragma once

// Pages made by class name: a wizard navigates by name, never by a reference
// to another page. Each host owns its table (no registry is global), filled
// where the program is composed.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace kv::pages {

// `Product` is what a factory returns (a page model, a page widget); an
// unknown name gives Product{}. Names compare as `sensitivity` says; the
// spelling a name was added with is kept.
template <typename Product, typename... Args>
class PageFactories {
public:
    using Factory = std::function<Product(Args...)>;

    explicit PageFactories(Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive) : m_sensitivity(sensitivity) {}

    void add(const QString &className, Factory factory) { m_factories.insert(key(className), {className, std::move(factory)}); }
    // Adds class T, made from the factory's arguments.
    template <typename T>
    void addClass(const QString &className)
    {
        add(className, [](Args... args) -> Product { return std::make_unique<T>(std::forward<Args>(args)...); });
    }
    bool contains(const QString &className) const { return m_factories.contains(key(className)); }
    // The spelling the class was added with; empty when unknown.
    QString canonicalName(const QString &className) const
    {
        auto it = m_factories.constFind(key(className));
        return it == m_factories.constEnd() ? QString() : it->first;
    }
    Product create(const QString &className, Args... args) const
    {
        auto it = m_factories.constFind(key(className));
        if (it == m_factories.constEnd())
            return Product{};
        return it->second(std::forward<Args>(args)...);
    }
    QStringList classNames() const
    {
        QStringList names;
        for (const auto &entry : m_factories)
            names << entry.first;
        return names;
    }

private:
    QString key(const QString &className) const { return m_sensitivity == Qt::CaseInsensitive ? className.toUpper() : className; }

    Qt::CaseSensitivity m_sensitivity;
    QMap<QString, std::pair<QString, Factory>> m_factories;
};

} // namespace kv::pages
