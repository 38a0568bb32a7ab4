/*
 * Keeps two separate name lists for the whole process, one of renderers and one of picture widths.
 * Registering and finding go through the same case-blind search, so a name that can be found
 * cannot be added twice to its list. The lists are independent: a width may exist without a
 * renderer, and the other way round. Nothing here locks.
 */
#include "cellrenderregistry.h"

#include <core/exception.h>

#include <QStringList>

#include <utility>
#include <vector>

namespace kv::grid {

namespace {
struct Registry {
    std::vector<std::pair<QString, data::IInterfacePtr>> renders;
    std::vector<std::pair<QString, int>> widths;
};
// The process's renderers and widths (constant-initialised, filled at start-up).
Registry g_registry;
Registry &registry() { return g_registry; }
template <typename List>
auto findName(List &list, const QString &name)
{
    // A linear search that serves both lists, since each entry keeps its name in first. No match
    // gives list.end(), which callers must test before using the iterator.
    return std::find_if(list.begin(), list.end(),
                        [&](const auto &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}
} // namespace

void RegisterCellRender(const QString &name, data::IInterfacePtr render)
{
    auto &list = registry().renders;
    // Checked before the insertion, so a refused duplicate leaves the list as it was.
    if (findName(list, name) != list.end())
        throw kv::Exception(QStringLiteral("The \"%1\" view cell render is already registered").arg(name));
    list.emplace_back(name, std::move(render));
}

data::IInterfacePtr FindCellRender(const QString &name)
{
    auto &list = registry().renders;
    const auto it = findName(list, name);
    return it == list.end() ? nullptr : it->second;
}

void RegisterCellBitmapWidth(const QString &name, int width)
{
    auto &list = registry().widths;
    if (findName(list, name) != list.end())
        throw kv::Exception(QStringLiteral("The \"%1\" bitmap width is already registered").arg(name));
    list.emplace_back(name, width);
}

int CellBitmapWidth(const QString &name)
{
    auto &list = registry().widths;
    const auto it = findName(list, name);
    return it == list.end() ? 0 : it->second;
}

QStringList RegisteredCellRenders()
{
    QStringList out;
    for (const auto &e : registry().renders)
        out << e.first;
    return out;
}

void ClearCellRenderRegistry()
{
    registry().renders.clear();
    registry().widths.clear();
}

} // namespace kv::grid
