#pragma once

// Wires contacts into the client: the Contacts page of the main window and
// the built-in contact manager's contact dialog with its inquiries and links.

#include <functional>

namespace kv::mail {
class IMessageComposer;
}
namespace kv::links {
struct LinkServices;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::client {

class ClientProgram;
class TMainForm;
class TCMLinksNeighbour;
class InquiryRuleBook;

void attachContacts(ClientProgram &program, TMainForm &form, TCMLinksNeighbour &links, InquiryRuleBook &rules,
                    prompt::Prompter &prompter, std::function<links::LinkServices()> linkServices);

} // namespace kv::client
