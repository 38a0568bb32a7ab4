/*
 * Turns the client's shared parts into a modal contact editor and a ready Contacts page. Both read
 * the current user once per build, turn the user's security fields into plain flags, and hand
 * these over with the connection and a set of callbacks. Control comes back through those
 * callbacks, which hold copies of the pointers they need, so the main data module, prompter and
 * composer must outlive the page. A feature whose part is absent is passed on as an empty
 * callback.
 */
#include "contactsclient.h"

#include <contacts/contactfilters.h>
#include <contacts/contactprint.h>
#include <reportpreview/reportpreviewwindow.h>
#include <filterswidgets/editfilterdialog.h>
#include <filterswidgets/listfiltersdlg.h>

#include <compose/messagecomposer.h>
#include <framework/framework.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <prompter/prompter.h>

#include <QApplication>

namespace kv::client {

namespace {

// Takes the security field as a pointer to its accessor, so one helper serves each right. With no
// current user the test stops before the dereference and the right is refused.
bool right(const std::shared_ptr<data::IUSERS> &user, data::TPDField &(data::IUSERS::*field)())
{
    return user && ((*user).*field)().AsBoolean();
}

// An open modal dialog comes first, so that a new dialog stacks above it instead of opening behind
// it, blocked.
QWidget *dialogParent(const ContactsClientParts &parts)
{
    QWidget *active = QApplication::activeModalWidget();
    return active ? active : parts.parent;
}

// Without a composer the result is an empty function, which the receiver can test for. Otherwise
// the pointers are captured one by one, because `parts` is only a reference and may be gone when
// the mail is sent.
std::function<void(const QString &, qint64)> sendMail(const ContactsClientParts &parts)
{
    if (!parts.composer)
        return {};
    return [composer = parts.composer, parent = parts.parent](const QString &to, qint64 contactId) {
        mail::ComposeRequest request;
        request.to = to;
        request.contactId = QString::number(contactId);
        request.linked = true;
        request.newMessage = true;
        // Looked up when the mail is sent, not when the callback is made: by then the contact
        // dialog itself is usually the active modal widget.
        QWidget *active = QApplication::activeModalWidget();
        request.parent = active ? active : parent;
        composer->Compose(request);
    };
}

} // namespace

// The parts are asked for again on each call, so the editor follows a changed user or connection.
cmlinks::TOrvStandAloneCMLink::ContactEditor contactEditor(std::function<ContactsClientParts()> partsOf)
{
    // There are three outcomes: a failure when the contact can't be prepared, an empty optional
    // when the dialog is cancelled, and a contact id when it is accepted.
    return [partsOf](std::optional<qint64> contactId) -> Result<std::optional<qint64>> {
        const ContactsClientParts parts = partsOf();
        if (!parts.mainData)
            return makeError(QStringLiteral("The contact dialog has no data module."));
        const auto user = parts.mainData->CurrentUser();
        ContactEditServices edit;
        edit.connection = parts.mainData->Connection();
        edit.operId = user ? user->OPERID().AsString() : QString();
        edit.rights.add = right(user, &data::IUSERS::SEC_ADD_CONTACT);
        edit.rights.edit = right(user, &data::IUSERS::SEC_EDIT_CONTACT);
        edit.rights.remove = right(user, &data::IUSERS::SEC_DEL_CONTACT);
        edit.prompter = parts.prompter;
        // No layout group: no custom pages, and nothing is shown about it.
        try {
            edit.layoutText = parts.mainData->Settings().GetSettingGroupText(QStringLiteral("SACFLAYOUT"));
        } catch (const std::exception &) {
            edit.layoutText.clear();
        }
        ContactEdit model(std::move(edit));
        // A call without an id prepares the model with -1. A failure here returns before any
        // window is shown.
        if (auto prepared = model.PrepareContact(contactId.value_or(-1)); !prepared)
            return prepared.failure();
        ContactInquiriesServices inquiries;
        inquiries.connection = parts.mainData->Connection();
        inquiries.addInquiry = right(user, &data::IUSERS::SEC_ADD_INQUIRY);
        inquiries.editInquiry = right(user, &data::IUSERS::SEC_EDIT_INQUIRY);
        inquiries.openInquiry = parts.openInquiry;
        inquiries.newInquiry = parts.newInquiry;
        // The dialog works on `model`, which is declared first and therefore destroyed after it.
        TfrmContactEdit dialog(model, std::move(inquiries), parts.linksPage, sendMail(parts), dialogParent(parts));
        if (dialog.exec() != QDialog::Accepted)
            return std::optional<qint64>();
        // The saved id wins when it is positive; otherwise the id the model was prepared with is
        // returned. With savedId 0 and contactId 42 the caller gets 42.
        return std::optional<qint64>(model.savedId() > 0 ? model.savedId() : model.contactId());
    };
}

// Needs a main data module with a connection, since both are dereferenced here. The user may be
// null: the rights are then all false and the operator id is empty.
QWidget *createContactsPage(const ContactsClientParts &parts, QWidget *container)
{
    const auto user = parts.mainData->CurrentUser();
    ContactsPageServices services;
    services.connection = parts.mainData->Connection();
    services.serverFolder = parts.mainData->Settings().GetServerPath();
    services.rights.add = right(user, &data::IUSERS::SEC_ADD_CONTACT);
    services.rights.edit = right(user, &data::IUSERS::SEC_EDIT_CONTACT);
    services.rights.remove = right(user, &data::IUSERS::SEC_DEL_CONTACT);
    services.rights.supervisor = right(user, &data::IUSERS::SUPERVISOR);
    services.prompter = parts.prompter;
    services.link = parts.link;
    // Held by a shared pointer because the loading and editing callbacks both keep it. They work
    // on the same set, which lives as long as either callback does.
    auto filterSet = std::make_shared<ContactFilterSet>(services.serverFolder, user ? user->OPERID().AsString() : QString(),
                                                        parts.prompter, services.connection->sqlMode());
    services.savedFilters = [filterSet] { return filterSet->load(); };
    auto pickLists = [connection = services.connection](const QString &sql) -> Result<QStringList> {
        // The choices of a pick-list criterion: the first column of each row,
        // read in a read-only scope (the statement is stored text).
        db::ReadOnlyScope scope(*connection);
        // The scope has to begin before the query runs. Its failure, like the query's, goes back
        // as the result, while a query without rows gives an empty list.
        if (auto begun = scope.begin(30000); !begun)
            return begun.failure();
        auto rows = connection->queryReadOnly(sql);
        if (!rows)
            return rows.failure();
        QStringList values;
        for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
            values << (*rows)->value(0).toString();
        return values;
    };
    // For other users `editFilters` stays empty, so the shared filter set can't be edited from
    // their page.
    if (services.rights.supervisor) {
        services.editFilters = [filterSet, prompter = parts.prompter, container, pickLists](const QStringList &catalogue) {
            // The field catalogue travels as one text with a CRLF between entries: "A" and "B"
            // become "A\r\nB".
            filters::editFilterSet(filterSet->data(), QStringLiteral("Contacts"), catalogue.join(QStringLiteral("\r\n")),
                                   filters::FilterKind::Contacts, prompter, container, pickLists);
        };
    }
    services.criteriaDialog = [prompter = parts.prompter, container, pickLists](const QStringList &catalogue) {
        filters::TEditFilterDialog dialog(prompter, container);
        dialog.setPickListQuery(pickLists);
        dialog.SetFields(QStringLiteral("Contacts"), catalogue.join(QStringLiteral("\r\n")));
        dialog.SetKind(filters::FilterKind::Contacts);
        // A scratch item for this one run of the dialog; it is dropped when the callback ends and
        // nothing is passed back to the page.
        filters::TFilterItem unsaved;
        dialog.Execute(unsaved);
    };
    if (parts.composer) {
        // Each id is loaded as a record, and ids that give no record are skipped: three ids with
        // one missing make a mail to two recipients.
        services.bulkMail = [composer = parts.composer, parent = container](const QList<qint64> &ids) {
            mail::ComposeRequest request;
            for (qint64 id : ids) {
                auto record = data::LoadObject(QStringLiteral("Contacts"), int(id));
                if (record)
                    request.notifyRecipients.push_back(record);
            }
            request.linked = true;
            request.parent = parent;
            composer->Compose(request);
        };
    }
    // Works on a copy, as `parts` is const. With a prompter both print callbacks are replaced
    // below; without one the caller's own stay in force.
    ContactsPrinting printing = parts.printing;
    if (parts.prompter) {
        maindata::TMainData *mainData = parts.mainData;
        prompt::Prompter *prompter = parts.prompter;
        // Shared by both reports: a failed model becomes an error message under the report's
        // title, and no window opens.
        auto preview = [prompter](const Result<report::PageModel> &model, const QString &title, QWidget *parent) {
            if (!model) {
                prompter->message(prompt::Kind::Error, title, model.error());
                return;
            }
            // The window is shown without blocking and outlives this call, so it is made on the
            // heap and deletes itself on closing.
            auto *window = new report::ReportPreviewWindow(*prompter, parent);
            window->setAttribute(Qt::WA_DeleteOnClose);
            report::PdfInfo info;
            info.title = title;
            window->setReport(*model, info);
            window->show();
        };
        printing.printContact = [mainData, preview](ContactsPage &page, QWidget *parent) {
            ContactReportSettings settings;
            // A setting that can't be read counts as an empty text, so one missing entry doesn't
            // stop the report.
            settings.setting = [mainData](const QString &group, const QString &name) {
                try {
                    return mainData->Settings().GetSettingDef(group, name, QString());
                } catch (const std::exception &) {
                    return QString();
                }
            };
            try {
                settings.customLayout = mainData->Settings().GetSettingGroup(QStringLiteral("CFLayout"));
            } catch (const std::exception &) {
                settings.customLayout.clear(); // no custom pages
            }
            // The focused contact is read at the moment of printing, not when the page was built.
            preview(contactReport(*mainData->Connection(), page.focusedId(), settings, FormatSettings::system()),
                    QStringLiteral("Contact Report"), parent);
        };
        printing.printList = [preview](ContactsPage &page, QWidget *parent) {
            preview(contactListReport(page, FormatSettings::system()), QStringLiteral("Contact List"), parent);
        };
    }
    // The container becomes the Qt parent and so owns the page; the caller must not delete it as
    // well.
    return new TfrmMainContacts(std::move(services), printing, container);
}

} // namespace kv::client
