#include "seampage.h"

#include "entrymenu.h"
#include "loginpage.h"
#include "pagenames.h"
#include "wizardhost.h"

namespace kv::config {

QStringList seamPageNames()
{
    return {};
}

void registerCorePages(PageRegistry &registry)
{
    for (const QString &name : seamPageNames())
        registry.add(name, [name](const PageContext &c) { return std::make_unique<SeamPage>(name, c); });
    registry.addClass<TfrmLoginKelvaro>(pages::login());
    registry.addClass<TEntryMenuForm>(pages::hub());
    registry.addClass<TConfigSelectForm>(pages::configSelect());
}

} // namespace kv::config
