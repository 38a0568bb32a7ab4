/*
 * Connects the contact windows to the rest of the client by packing callbacks into one set of
 * parts. From a contact the user can open or start an inquiry through the rule book, and see links
 * on a tab of their own. The same recipe serves both the contact dialog of the built-in link and
 * the Contacts page of the main window.
 */
#include "contactsactions.h"

#include "clientprogram.h"
#include "cmlinksneighbour.h"
#include "inquiryrulebook.h"

#include <contactswidgets/contactsclient.h>
#include <linkswidgets/linksclient.h>
#include <linkswidgets/linksforms.h>
#include <mainform/mainform.h>

#include <framework/framework.h>
#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>

namespace kv::client {

void attachContacts(ClientProgram &program, TMainForm &form, TCMLinksNeighbour &neighbour, InquiryRuleBook &rules,
                    prompt::Prompter &prompter, std::function<links::LinkServices()> linkServices)
{
    // Runs anew for each use, so the main data and composer are those the program has at that
    // moment. It captures references, so program, form, neighbour, rules and prompter must outlive
    // the page factory and the contact editor.
    auto parts = [&program, &form, &neighbour, &rules, &prompter, linkServices] {
        ContactsClientParts p;
        p.mainData = program.mainData();
        p.prompter = &prompter;
        p.link = [&neighbour] { return neighbour.links().CMLink(); };
        p.openInquiry = [&rules](int inquiryId) {
            auto inquiry = data::Supports<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), inquiryId));
            if (!inquiry)
                throw kv::Exception(QStringLiteral("Object does not support expected IInquiry interface"));
            rules.OpenInquiry(inquiry, false);
        };
        p.newInquiry = [&rules](const QString &contactId, const QHash<QString, QString> &values) {
            auto inquiry = rules.rules().NewInquiry(contactId, QString());
            if (!inquiry)
                throw kv::Exception(QStringLiteral("Object does not support expected IInquiry interface"));
            // State and status are set before the caller's values, so a value given for the same
            // field replaces the default. The inquiry is opened only after all of them are in.
            inquiry->STATE().SetAsString(QStringLiteral("N"));
            inquiry->STATUS().SetAsString(QStringLiteral("New"));
            auto meta = data::Supports<data::IMetaData>(inquiry);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                if (meta)
                    meta->FieldByName(it.key()).SetAsString(it.value());
            rules.OpenInquiry(inquiry, true);
        };
        p.linksPage.create = [linkServices](QWidget *parent) -> QWidget * {
            return new links::TContactTabLinks(linkServices(), parent);
        };
        p.linksPage.setContactId = [](QWidget *page, const QString &id) {
            if (auto *tab = qobject_cast<links::TContactTabLinks *>(page))
                tab->SetContactId(id);
        };
        p.composer = program.messageComposer();
        p.parent = &form;
        return p;
    };
    // The editor receives the recipe itself, while the page factory below calls it whenever a page
    // is created.
    neighbour.setContactEditor(contactEditor(parts));
    form.setPageFactory(Page::Contacts, [parts](QWidget *container) { return createContactsPage(parts(), container); });
}

} // namespace kv::client
