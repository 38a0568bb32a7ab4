#pragma once

// What the return windows work with: the client's main data (connection,
// settings, operator and rights, atomic numbers), the prompter, the rule
// book's record factory, the clock and the operator's date forms. And the
// making of a new return for an inquiry, shared by the inquiry's RMA tab and
// the inquiry window's own "create RMA" command.

#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kv::data {
class IINQUIRY;
class IRMA;
} // namespace kv::data
namespace kv::maindata {
class TMainData;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::inquiry {
class TdmFrameworkEvents;
}

namespace kv::rma {

class RmaEditModel;

struct RmaServices {
    maindata::TMainData *mainData = nullptr;      // required
    prompt::Prompter *prompter = nullptr;         // required
    inquiry::TdmFrameworkEvents *rules = nullptr; // required for new returns
    std::function<QDateTime()> clock;             // none: the current time
    FormatSettings formatSettings = FormatSettings::system();
    // Shows (true) and restores (false) the hourglass cursor; none: nothing.
    std::function<void(bool)> hourglass;
    // Shows the RMA dialog over its model; true when it closed with OK (its
    // checks passed and the record holds the values). None: every dialog is
    // cancelled.
    std::function<bool(RmaEditModel &)> editDialog;
};

// The rights of the logged-in operator over returns.
struct RmaRights {
    bool add = false;    // SEC_RMA_Add
    bool edit = false;   // SEC_RMA_EDIT
    bool remove = false; // SEC_RMA_DELETE
};
RmaRights currentRights(const maindata::TMainData &mainData);

// Settings of the RMA group.
QString rmaSetting(maindata::TMainData &mainData, const QString &key);
// The label of a user field: the setting, or its default when empty.
QString userLabel(maindata::TMainData &mainData, int field); // 1..4

// How many times a number is drawn again when the one drawn is in use.
constexpr int kNumberAttempts = 100;

// A new, unsaved return for the inquiry from the window's product: the
// mask must be set (a configuration error otherwise), a product chosen (an
// error box otherwise, and nullptr); the number comes from the mask and the
// returns counter, drawn again while an RMA already carries it. INQUIRY_ID
// is the inquiry's. Errors of the data layer pass to the caller.
std::shared_ptr<data::IRMA> NewRmaForInquiry(const RmaServices &services, const std::shared_ptr<data::IINQUIRY> &inquiry,
                                             const QString &contactName, int productId);

// The inquiry window's "create RMA" command: NewRmaForInquiry, then the RMA
// dialog preset with the window's category and product; on OK the return is
// saved at once and handed back (the window appends it to its list and
// refreshes a shown RMA tab); nullptr when refused or cancelled.
std::shared_ptr<data::IRMA> CreateRmaForInquiry(const RmaServices &services, const std::shared_ptr<data::IINQUIRY> &inquiry,
                                                const QString &contactName, int categoryId, int productId);
// The same with the inquiry's contact name and the product's own category.
std::shared_ptr<data::IRMA> CreateRmaForInquiry(const RmaServices &services, const std::shared_ptr<data::IINQUIRY> &inquiry, int productId);

} // namespace kv::rma
