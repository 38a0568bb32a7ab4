#pragma once

// Contacts in the desktop client: the Contacts page and the contact dialog
// over the client's parts (the main data module, the contact-manager link,
// the inquiry rules, the links tab and the e-mail composer).

#include "contacteditform.h"
#include "contactsform.h"

#include <standalone/orvstandalonecmlink.h>

#include <functional>

namespace kv::maindata {
class TMainData;
}
namespace kv::mail {
class IMessageComposer;
}

namespace kv::client {

struct ContactsClientParts {
    maindata::TMainData *mainData = nullptr; // required
    prompt::Prompter *prompter = nullptr;
    std::function<cmlinks::LinkRef()> link;   // the contact-manager link object
    // Opens an inquiry by key in the inquiry window.
    std::function<void(int inquiryId)> openInquiry;
    // Makes a new inquiry for the contact with these INQUIRY columns and opens it.
    std::function<void(const QString &contactId, const QHash<QString, QString> &values)> newInquiry;
    ContactLinksPage linksPage;
    mail::IMessageComposer *composer = nullptr; // none: the e-mail commands are off
    ContactsPrinting printing;
    QWidget *parent = nullptr;                  // the dialogs' parent when no window is active
};

// The built-in manager's editor: the contact dialog, modal, over the parts
// `parts` gives when it is called.
cmlinks::TOrvStandAloneCMLink::ContactEditor contactEditor(std::function<ContactsClientParts()> parts);

// The Contacts page in `container`.
QWidget *createContactsPage(const ContactsClientParts &parts, QWidget *container);

} // namespace kv::client
