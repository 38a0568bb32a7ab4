#include "cmpages.h"

#include "advancedpages.h"
#include "bcmconfig.h"
#include "cmpagenames.h"
#include "customfields.h"
#include "goldminepages.h"
#include "inquirytabpages.h"
#include "linkpages.h"
#include "linkverify.h"
#include "mappingpages.h"

namespace kv::config {

void registerCMPages(PageRegistry &registry)
{
    registry.addClass<TCMLinkSelect>(pages::cmLinkSelect());
    registry.addClass<TCMLinkMenu>(pages::cmLinkMenu());
    registry.addClass<TCMLinkVerify>(pages::cmLinkVerify());
    registry.addClass<TCMActConfig>(pages::cmActConfig());
    registry.addClass<TCMActDNConfig>(pages::cmActDNConfig());
    registry.addClass<TCMGoldmineDbase>(pages::cmGoldmineDbase());
    registry.addClass<TCMGoldmineSql>(pages::cmGoldmineSql());
    registry.addClass<TCMGoldmineCorp>(pages::cmGoldmineCorp());
    registry.addClass<TCMGoldmineLogin>(pages::cmGoldmineLogin());
    registry.addClass<TCMGoldmineDBSelect>(pages::cmGoldmineDBSelect());
    registry.addClass<TCMBCMConfig>(pages::cmBCMConfig());
    registry.addClass<TCMOutlookFolders>(pages::cmOutlookFolders());
    registry.addClass<TCMMapGeneralFields>(pages::cmMapGeneralFields());
    registry.addClass<TCMMapAdditionalFields>(pages::cmMapAdditionalFields());
    registry.addClass<TCMMapUserFields>(pages::cmMapUserFields());
    registry.addClass<TCMCustomFieldsMenu>(pages::cmCustomFieldsMenu());
    registry.addClass<TCMCustomFieldProperties>(pages::cmCustomFieldProperties());
    registry.addClass<TCMInquiryTabFields>(pages::cmInquiryTabFields());
    registry.addClass<TCMInquiryTabDetails>(pages::cmInquiryTabDetails());
    registry.addClass<TCMInquiryTabFieldDetails>(pages::cmInquiryTabFieldDetails());
    registry.addClass<TCMActAdvanced>(pages::cmActAdvanced());
    registry.addClass<TCMGoldmineAdvanced>(pages::cmGoldmineAdvanced());
    registry.addClass<TCMSAAdvanced>(pages::cmSAAdvanced());
    registry.addClass<TCMOutlookAdvanced>(pages::cmOutlookAdvanced());
}

} // namespace kv::config
