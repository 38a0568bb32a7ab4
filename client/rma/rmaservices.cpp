/*
 * Reads the user's RMA rights and the RMA settings, and creates returns for an inquiry.
 * NewRmaForInquiry() draws an unused number and gives back a return that is not yet saved.
 * CreateRmaForInquiry() shows it in the edit dialog and saves it only when that is accepted; its
 * shorter form first works out the contact name and category. A null result means that no return
 * was created, while configuration and database errors are thrown.
 */
#include "rmaservices.h"

#include "rmaedit.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <foundation/exceptionclasses.h>
#include <prompter/prompter.h>

namespace kv::rma {

RmaRights currentRights(const maindata::TMainData &mainData)
{
    // Without a current user the rights keep the defaults of RmaRights.
    RmaRights rights;
    if (const auto &user = mainData.User().user()) {
        rights.add = user->SEC_RMA_Add().AsBoolean();
        rights.edit = user->SEC_RMA_EDIT().AsBoolean();
        rights.remove = user->SEC_RMA_DELETE().AsBoolean();
    }
    return rights;
}

QString rmaSetting(maindata::TMainData &mainData, const QString &key)
{
    // A missing setting comes back as an empty string, which is what the callers test for.
    return mainData.Settings().GetSettingDef(QStringLiteral("RMA"), key, QString());
}

QString userLabel(maindata::TMainData &mainData, int field)
{
    // Both arrays are read with the same index, so their entries must stay paired: field 3 reads
    // RMA_DATE1 and falls back to "User Date 1".
    static const char *const keys[] = {"RMA_STRING1", "RMA_STRING2", "RMA_DATE1", "RMA_DATE2"};
    static const char *const defaults[] = {"User String 1", "User String 2", "User Date 1", "User Date 2"};
    if (field < 1 || field > 4)
        return {};
    const QString value = rmaSetting(mainData, QLatin1String(keys[field - 1]));
    return value.isEmpty() ? QLatin1String(defaults[field - 1]) : value;
}

std::shared_ptr<data::IRMA> NewRmaForInquiry(const RmaServices &services, const std::shared_ptr<data::IINQUIRY> &inquiry,
                                             const QString &contactName, int productId)
{
    // Checked before the product, so a missing mask is reported even when no product is selected.
    const QString mask = rmaSetting(*services.mainData, QStringLiteral("RMA_Mask"));
    if (mask.isEmpty())
        throw EKelvaroConfiguration(QStringLiteral("RMA mask cannot be an empty string"));
    // A negative id means that no product is selected. The user is told here, so callers need only
    // stop on null.
    if (productId < 0) {
        services.prompter->error(QStringLiteral("Error"), QStringLiteral("You must select a product before creating an RMA"));
        return nullptr;
    }
    // Loaded once, ahead of the loop, since the product stays the same for each number tried.
    auto product = data::As<data::IPROD>(data::LoadObject(QStringLiteral("Prod"), productId));
    auto &connection = *services.mainData->Connection();
    // Each draw takes the next number of the returns counter under its lock,
    // so two workstations never get the same one; a number that an existing
    // return already carries (a narrow mask that came round, a mask changed
    // since) is passed over.
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        auto rma = services.rules->NewRma(contactName, inquiry->CONCOM().AsString(), inquiry->INQNO().AsString(),
                                          product->PRODCODE().AsString(), mask);
        auto used = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM RMA WHERE RMANO = :n"), {{QStringLiteral(":n"), rma->RMANO().AsString()}});
        // A failed check must not pass for "unused", or a number already taken could be given out.
        if (!used)
            throw Exception(used.error());
        if (used->toInt() > 0)
            continue;
        // The link to the inquiry is set only on the return whose number is accepted; those passed
        // over are dropped unsaved.
        rma->INQUIRY_ID().SetAsInteger(inquiry->INQUIRY_ID().AsInteger());
        return rma;
    }
    // Reached only when all kNumberAttempts numbers were taken. The limit keeps a mask that yields
    // the same few numbers from looping forever.
    throw EKelvaroConfiguration(
        QStringLiteral("No unused RMA number was found in %1 tries: the RMA mask \"%2\" gives numbers that are in use already.")
            .arg(kNumberAttempts)
            .arg(mask));
}

std::shared_ptr<data::IRMA> CreateRmaForInquiry(const RmaServices &services, const std::shared_ptr<data::IINQUIRY> &inquiry,
                                                const QString &contactName, int categoryId, int productId)
{
    auto rma = NewRmaForInquiry(services, inquiry, contactName, productId);
    if (!rma)
        return nullptr;
    RmaEditModel dialog(services);
    dialog.SetRma(rma);
    dialog.SetInquiry(inquiry);
    dialog.SetCategoryProduct(categoryId, productId);
    // With no dialog set this counts as cancelled: the return is dropped and null is given back.
    if (!services.editDialog || !services.editDialog(dialog))
        return nullptr;
    // The dialog works on this same object, so saving has to wait until it has closed.
    data::SaveObject(QStringLiteral("RMA"), rma);
    return rma;
}

std::shared_ptr<data::IRMA> CreateRmaForInquiry(const RmaServices &services, const std::shared_ptr<data::IINQUIRY> &inquiry, int productId)
{
    // -1 stands for no category. It stays when the product id is negative or the loaded object is
    // no IPROD; a negative id is then reported by NewRmaForInquiry().
    int categoryId = -1;
    if (productId >= 0)
        if (auto product = data::Supports<data::IPROD>(data::LoadObject(QStringLiteral("Prod"), productId)))
            categoryId = product->CATEGORY_ID().AsInteger();
    return CreateRmaForInquiry(services, inquiry, inquiry->CONNAME().AsString(), categoryId, productId);
}

} // namespace kv::rma
