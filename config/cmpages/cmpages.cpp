/*
 * Fills the page registry with factories for the contact-manager pages, keyed by the names from
 * cmpagenames.h and pagenames.h. Registration builds no page: one comes into being when its
 * factory is called with a PageContext.
 */
#include "cmpages.h"

#include "advancedpages.h"
#include "cmpagenames.h"
#include "customfields.h"
#include "goldminepages.h"
#include "inquirytabpages.h"
#include "linkpages.h"
#include "linkverify.h"
#include "mappingpages.h"

namespace kv::config {

namespace {
// Page has to be named in the call, as it cannot be deduced from the arguments, and it must be
// constructible from a const PageContext &. The lambda captures nothing, so it holds no reference
// to registry or name after the call.
template <typename Page>
void add(PageRegistry &registry, const QString &name)
{
    registry.add(name, [](const PageContext &c) { return std::make_unique<Page>(c); });
}
} // namespace

// Class and name are paired by hand: a class registered under another page's name still compiles,
// and the wrong page would open.
void registerCMPages(PageRegistry &registry)
{
    add<TCMLinkSelect>(registry, pages::cmLinkSelect());
    add<TCMLinkMenu>(registry, pages::cmLinkMenu());
    add<TCMLinkVerify>(registry, pages::cmLinkVerify());
    add<TCMActConfig>(registry, pages::cmActConfig());
    add<TCMActDNConfig>(registry, pages::cmActDNConfig());
    add<TCMGoldmineDbase>(registry, pages::cmGoldmineDbase());
    add<TCMGoldmineCorp>(registry, pages::cmGoldmineCorp());
    add<TCMGoldmineLogin>(registry, pages::cmGoldmineLogin());
    add<TCMGoldmineDBSelect>(registry, pages::cmGoldmineDBSelect());
    add<TCMOutlookFolders>(registry, pages::cmOutlookFolders());
    add<TCMMapGeneralFields>(registry, pages::cmMapGeneralFields());
    add<TCMMapAdditionalFields>(registry, pages::cmMapAdditionalFields());
    add<TCMMapUserFields>(registry, pages::cmMapUserFields());
    add<TCMCustomFieldsMenu>(registry, pages::cmCustomFieldsMenu());
    add<TCMCustomFieldProperties>(registry, pages::cmCustomFieldProperties());
    add<TCMInquiryTabFields>(registry, pages::cmInquiryTabFields());
    add<TCMInquiryTabDetails>(registry, pages::cmInquiryTabDetails());
    add<TCMInquiryTabFieldDetails>(registry, pages::cmInquiryTabFieldDetails());
    add<TCMActAdvanced>(registry, pages::cmActAdvanced());
    add<TCMGoldmineAdvanced>(registry, pages::cmGoldmineAdvanced());
    add<TCMSAAdvanced>(registry, pages::cmSAAdvanced());
    add<TCMOutlookAdvanced>(registry, pages::cmOutlookAdvanced());
}

} // namespace kv::config
