// Gallery pictures of the contact windows over the demo help desk: the
// Contacts page with a stored column layout and a quick filter, and the
// contact dialog on each of its pages (the standard fields with a custom
// page of the administrator's layout, Links and Inquiries), plus a new
// contact.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <rmafixture.h>

#include <contactswidgets/contacteditform.h>
#include <contactswidgets/contactsform.h>
#include <contactswidgets/contacttabinquiries.h>
#include <linkswidgets/linksforms.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <ini/inifile.h>
#include <launcher/recordinglauncher.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {

// The test writes a column layout into the server's settings file, pictures the contacts page
// before and after a quick filter, and then pictures the contact dialog for a stored and for a new
// contact. All windows work on one demo object and get their connection, rights and callbacks
// through service structures filled beforehand. Those structures hold pointers into the demo and
// to local objects, which therefore have to live longer than the windows. Each window sits in a
// block of its own, so it is gone before the next one is built.
TEST(GalleryContacts, TheContactWindows)
{
    widgetApplication();
    RmaDemo demo(Engine::SQLite);
    ASSERT_TRUE(demo.ready());
    auto users = kv::data::SelectObjects(QStringLiteral("Users"), QStringLiteral("OPERID = 'ADMIN'"), QString(), 0);
    // The current user is set before mainData is passed on to the links page further down.
    demo.mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    const QString folder = demo.server->serverFolder();
    {
        // The block ends the use of the settings file before the contacts page is created, and the
        // assertion makes sure that the layout was written by then.
        kv::ini::IniFile ini(folder + QStringLiteral("/SAPROMPTS.INI"));
        ASSERT_TRUE(ini.change([](kv::ini::IniDocument &d) {
            const QString prompts = QStringLiteral("Contact_Field_Prompts");
            d.setValue(prompts, QStringLiteral("CONTACT"), QStringLiteral("Contact Name"));
            d.setValue(prompts, QStringLiteral("COMPANY"), QStringLiteral("Company"));
            d.setValue(prompts, QStringLiteral("PHONE"), QStringLiteral("Phone"));
            d.setValue(prompts, QStringLiteral("EMAIL"), QStringLiteral("E-mail"));
            d.setValue(prompts, QStringLiteral("CITY"), QStringLiteral("City"));
            const QString grid = QStringLiteral("Contacts_Grid_columns");
            // Each entry has three parts separated by bars, the field, a number and the position.
            // Positions run from 0 to 4 in the order of the list, so a new column needs the next
            // one.
            const QStringList columns = {QStringLiteral("CONTACT|150|0"), QStringLiteral("COMPANY|150|1"), QStringLiteral("PHONE|110|2"),
                                         QStringLiteral("EMAIL|210|3"), QStringLiteral("CITY|100|4")};
            // Taken from the list, so that the count and the keys agree: five entries give
            // ColumnCount=5 and Column0 to Column4.
            d.setValue(grid, QStringLiteral("ColumnCount"), QString::number(columns.size()));
            for (int i = 0; i < columns.size(); ++i)
                d.setValue(grid, QStringLiteral("Column%1").arg(i), columns.at(i));
            // Names the field for the quick filter, so the text typed into the page below is meant
            // for the company and not for the contact name.
            d.setValue(QStringLiteral("Contacts_Grid_filter"), QStringLiteral("Field"), QStringLiteral("COMPANY"));
            return true;
        }).ok());
    }

    kv::client::ContactsPageServices pageServices;
    pageServices.connection = demo.db;
    pageServices.serverFolder = folder;
    pageServices.rights = {true, true, true, true};
    pageServices.prompter = &demo.prompter;
    // Does nothing, so no bulk mail can start from this page.
    pageServices.bulkMail = [](const QList<qint64> &) {};
    {
        kv::client::TfrmMainContacts page(pageServices, {});
        // The page is activated before a row is focused, as the constructor is given only services
        // and the rows have to be there first.
        page.activatePage();
        page.focusRow(1);
        save(page, QStringLiteral("TfrmMainContacts"), QSize(900, 480));
        // Real key events take the text through the page's own input handling, and Return follows
        // as a separate key. The unfiltered picture is already saved at this point.
        QTest::keyClicks(page.valueBox(), QStringLiteral("Print"));
        QTest::keyClick(page.valueBox(), Qt::Key_Return);
        save(page, QStringLiteral("TfrmMainContacts_QuickFilter"), QSize(900, 480));
    }

    kv::launch::RecordingLauncher launcher;
    kv::links::LinkServices links;
    links.mainData = demo.mainData.get();
    links.prompter = &demo.prompter;
    links.rules = demo.rules.get();
    links.launcher = &launcher;
    links.formatSettings = kv::FormatSettings::us();
    // The dialog gets its links page as two functions, one to create the widget and one to give it
    // a contact. The first captures links by reference, so links has to exist as long as a dialog
    // may call it.
    kv::client::ContactLinksPage linksPage;
    linksPage.create = [&links](QWidget *parent) -> QWidget * { return new kv::links::TContactTabLinks(links, parent); };
    linksPage.setContactId = [](QWidget *page, const QString &id) {
        // The function receives a plain widget. For one of another type the cast gives null and
        // the id is simply not passed on.
        if (auto *tab = qobject_cast<kv::links::TContactTabLinks *>(page))
            tab->SetContactId(id);
    };
    kv::client::ContactInquiriesServices inquiries;
    inquiries.connection = demo.db;
    inquiries.addInquiry = true;
    inquiries.editInquiry = true;
    // Opening and adding inquiries are permitted above, but both callbacks are empty, so neither
    // leads to another window.
    inquiries.openInquiry = [](int) {};
    inquiries.newInquiry = [](const QString &, const QHash<QString, QString> &) {};

    kv::client::ContactEditServices edit;
    edit.connection = demo.db;
    edit.operId = QStringLiteral("ADMIN");
    edit.rights = {true, true, true};
    edit.prompter = &demo.prompter;
    // One custom tab with five field types, each used once. Rows in the left column are 30 apart,
    // and a label starts 2 below the top of its field, as with 12 and 10 or 42 and 40. The memo is
    // the exception: it stands in a second column at 280, underneath its label.
    edit.layoutText = QStringLiteral(
        "<tablayout><tab caption=\"Service\">"
        "<label caption=\"Service pack\" top=\"12\" left=\"10\"/>"
        "<edit fieldname=\"servpak\" fieldtype=\"Character\" fieldsize=\"10\" top=\"10\" left=\"120\" width=\"120\"/>"
        "<label caption=\"Service ends\" top=\"42\" left=\"10\"/>"
        "<edit fieldname=\"serviceend\" fieldtype=\"Date\" top=\"40\" left=\"120\" width=\"120\"/>"
        "<label caption=\"Units used\" top=\"72\" left=\"10\"/>"
        "<edit fieldname=\"ConUsed\" fieldtype=\"Number\" top=\"70\" left=\"120\" width=\"80\"/>"
        "<label caption=\"VIP\" top=\"102\" left=\"10\"/>"
        "<edit fieldname=\"TestYesNo\" fieldtype=\"YesNo\" top=\"100\" left=\"120\"/>"
        "<label caption=\"Remarks\" top=\"12\" left=\"280\"/>"
        "<edit fieldname=\"TESTMEMO\" fieldtype=\"Memo\" top=\"30\" left=\"280\" width=\"260\" height=\"90\"/>"
        "</tab></tablayout>");
    // The id is looked up by name so that the test does not depend on the numbering of the demo
    // data. A value that is null or not a number converts to 0, which the assertion below rejects.
    const qint64 olga = demo.db->scalar(QStringLiteral("SELECT CONTACTS_ID FROM CONTACTS WHERE CONTACT = 'Olga Jensen'"))->toLongLong();
    ASSERT_GT(olga, 0);
    {
        // The model has to be prepared for the contact before the dialog is built over it. The
        // three pictures come from this one dialog with only the current tab changed.
        kv::client::ContactEdit model(edit);
        ASSERT_TRUE(model.PrepareContact(olga).ok());
        kv::client::TfrmContactEdit dialog(model, inquiries, linksPage, [](const QString &, qint64) {});
        save(dialog, QStringLiteral("TfrmContactEdit"), QSize(700, 600));
        dialog.pages()->setCurrentWidget(dialog.linksTab());
        save(dialog, QStringLiteral("TfrmContactEdit_Links"), QSize(700, 600));
        dialog.pages()->setCurrentWidget(dialog.inquiriesTab());
        save(dialog, QStringLiteral("TContactTabInquiries"), QSize(700, 600));
    }
    {
        // A fresh model from the same services, prepared with -1 in place of a stored contact's
        // id, so nothing from the first contact carries over.
        kv::client::ContactEdit model(edit);
        ASSERT_TRUE(model.PrepareContact(-1).ok());
        kv::client::TfrmContactEdit dialog(model, inquiries, linksPage, {});
        save(dialog, QStringLiteral("TfrmContactEdit_New"), QSize(700, 600));
    }
}

} // namespace kvtest
