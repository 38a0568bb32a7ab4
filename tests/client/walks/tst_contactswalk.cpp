// The contacts walk, on SQLite and PostgreSQL: MGRACE opens the Contacts tab
// of the real client, adds the columns she wants from the header menu and
// makes them the installation's default, applies a saved filter of the set
// and opens the filter list from the filter box, finds a contact with the quick
// filter, edits the contact's phone in the contact dialog (while another
// workstation changes the same contact's notes, which her save leaves alone),
// previews the contact's report and the list, then opens the dialog again, opens one of the contact's inquiries from its
// Inquiries page and starts a new inquiry for the contact from there. Send
// EMail in the dialog addresses the composer to the contact; and a contact
// form page laid out in the configuration window's form designer shows in
// the agent's contact dialog.
#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <configworkstation.h>
#include <config/cmpages/cmpages.h>
#include <config/cmpages/customfields.h>
#include <config/core/corepages.h>
#include <config/core/pagenames.h>
#include <config/designerswidgets/contactformdesigner.h>
#include <config/designerswidgets/stretchhandlewidget.h>
#include <config/widgets/mainform.h>
#include <compose/emailcomposer.h>
#include <composewidgets/temailfrm.h>
#include <contacts/contactfilters.h>
#include <contacts/contactlayout.h>
#include <contactswidgets/contacteditform.h>
#include <filters/filtertypes.h>
#include <filterswidgets/listfiltersdlg.h>
#include <contactswidgets/contactsform.h>
#include <contactswidgets/contacttabinquiries.h>
#include <gridwidgets/gridview.h>
#include <mainform/mainform.h>
#include <windowwidgets/inquiryrecordform.h>
#include <newinquirywidgets/newinquiry.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <reportpreview/reportpreviewwindow.h>
#include <ini/inifile.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using kv::client::TContactTabInquiries;
using kv::client::TfrmContactEdit;
using kv::client::TfrmMainContacts;

// Spins a local event loop for about `ms` milliseconds, then returns. Timers, queued signals and
// repaints started by the line before get their turn, which a plain sleep would deny them. The
// wait is a fixed span and not a condition, so a step that takes longer than 50 ms needs a larger
// argument.
void idle(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Adds nothing to DemoServerWalk; it gives the TEST_P cases and the instantiation at the end a
// common suite name. `server` and `second` used throughout come from the base. The tests run SQL
// on `second` directly, both to prepare rows and to read back what the client stored.
class ContactsWalk : public DemoServerWalk {};

// The Contacts page of a started client, showing the Contact column and only
// the contacts whose name contains `name`, the first of them focused.
TfrmMainContacts *findContact(kv::client::TMainForm *form, const QString &name)
{
    // The tab index is looked up from the page constant on each use, since a tab's position need
    // not equal its page number.
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Contacts));
    idle();
    auto *page = qobject_cast<TfrmMainContacts *>(form->pageForm(kv::client::Page::Contacts));
    // The helper returns a pointer, and gtest's ASSERT macros compile only in functions returning
    // void. Failure is therefore reported as nullptr, and callers assert on that, adding the
    // prompter's texts to the message.
    if (!page)
        return nullptr;
    // A grid without a saved layout has no columns, so Contact is added through the menu of the
    // empty header (section -1). With a layout already present the step is skipped, which keeps
    // the helper from adding a second Contact column.
    if (page->grid()->model()->columnCount() == 0)
        if (QAction *add = page->headerMenu(-1)->findChild<QAction *>(QStringLiteral("mnuAdd_CONTACT")))
            add->trigger();
    // The entry is found by its data, the field name CONTACT, and not by the caption shown to the
    // user.
    page->columnBox()->setCurrentIndex(page->columnBox()->findData(QStringLiteral("CONTACT")));
    // keyClicks types into whatever text the box already holds, so leftovers would become part of
    // the search.
    page->valueBox()->clear();
    QTest::keyClicks(page->valueBox(), name);
    QTest::keyClick(page->valueBox(), Qt::Key_Return);
    idle();
    // No match gives nullptr as well, so row 0 exists whenever focusRow is reached.
    if (page->grid()->model()->rowCount() < 1)
        return nullptr;
    page->focusRow(0);
    return page;
}

// The main walk, run as one session because later steps lean on earlier ones: the columns added
// first are read again after the edit, and the phone number typed in the dialog must turn up in
// the inquiry started near the end. Expected counts are taken from the database before the client
// starts, so they follow the demo data instead of being fixed here.
TEST_P(ContactsWalk, FindEditOpenAnInquiryAndStartANewOne)
{
    const qint64 olga = second->scalar(QStringLiteral("SELECT CONTACTS_ID FROM CONTACTS WHERE CONTACT = 'Olga Jensen'"))->toLongLong();
    ASSERT_GT(olga, 0);
    // The number the dialog's Inquiries page has to list later. It must be above zero because the
    // walk opens the first inquiry in that list.
    const int inquiries = second->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE CONID = :c"),
                                         {{QStringLiteral(":c"), QString::number(olga)}})
                              ->toInt();
    ASSERT_GT(inquiries, 0);

    // A saved filter of the set, as another supervisor left it.
    {
        // The set lives in its own block, so it is gone before the client starts and reads the
        // filters for itself.
        kv::client::ContactFilterSet set(server->serverFolder(), QStringLiteral("ADMIN"), nullptr, second->sqlMode());
        kv::filters::TFilterItem harbor;
        harbor.FilterName = QStringLiteral("Harbor customers");
        kv::filters::TCriteriaItem c;
        c.FieldName = QStringLiteral("COMPANY");
        c.FieldType = 24;
        c.Operation = kv::filters::op::Contains;
        c.ValueString = QStringLiteral("Harbor");
        harbor.AddCriteria(c);
        // The filter string is rebuilt after the criterion is added, so it covers that criterion
        // when the filter is appended and saved.
        harbor.RebuildFilterString();
        // The order is lock, append, save, unlock. The lock is held across the change and the
        // save, so the set is not released with the new filter still unsaved.
        ASSERT_TRUE(set.data().LockFilters());
        set.data().AppendFilter(harbor);
        ASSERT_TRUE(set.data().SaveFilters().ok());
        set.data().UnlockFilters();
    }
    // The same condition as the saved filter, Company contains "Harbor", written as SQL. The
    // grid's row count is compared with it once the filter is applied.
    const int harborContacts = second->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACTS WHERE COMPANY LIKE '%Harbor%'"))->toInt();

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    // Messages the client puts through its prompter are collected there. Joining them into the
    // failure text shows what the client complained about when a step did not work.
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_TRUE(form->isTabVisible(kv::client::Page::Contacts));
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Contacts));
    idle();
    auto *page = qobject_cast<TfrmMainContacts *>(form->pageForm(kv::client::Page::Contacts));
    ASSERT_NE(page, nullptr) << client.prompter.texts().join(u'|').toStdString();

    // No layout yet: she adds Contact, Company and Phone from the header menu
    // and keeps the layout for everyone.
    EXPECT_EQ(page->grid()->model()->columnCount(), 0);
    // The order fixes the column positions: CONTACT becomes 0, COMPANY 1 and PHONE 2. The check
    // after the edit reads the phone from column 2, so a change to this list has to be carried
    // over there.
    for (const char *name : {"CONTACT", "COMPANY", "PHONE"}) {
        QMenu *menu = page->headerMenu(-1);
        auto *add = menu->findChild<QAction *>(QStringLiteral("mnuAdd_") + QLatin1String(name));
        ASSERT_NE(add, nullptr) << name;
        add->trigger();
    }
    EXPECT_EQ(page->grid()->model()->columnCount(), 3);
    page->headerMenu(0)->findChild<QAction *>(QStringLiteral("mnuSetAsDefault"))->trigger();
    // Reads the file in the server folder, not the grid, to prove that the layout was stored for
    // the installation. The fallback is an empty string, so a missing key cannot pass for "3".
    EXPECT_EQ(kv::ini::IniFile(server->serverFolder() + QStringLiteral("/SAPROMPTS.INI"))
                  .readString(QStringLiteral("Contacts_Grid_columns"), QStringLiteral("ColumnCount"), {}),
              QStringLiteral("3"));

    // The saved filter, then the supervisor's "Edit Filters ..." (cancelled), then the quick filter again.
    const int harborIndex = page->filterBox()->findText(QStringLiteral("Harbor customers"));
    ASSERT_GE(harborIndex, 0);
    page->filterBox()->setCurrentIndex(harborIndex);
    // Qt emits activated() when a user picks an entry, not when setCurrentIndex() is called from
    // code. The signal is emitted by hand so the page reacts as it would to a real choice.
    Q_EMIT page->filterBox()->activated(harborIndex);
    idle();
    EXPECT_EQ(page->grid()->model()->rowCount(), harborContacts);
    EXPECT_FALSE(page->quickFilterPanel()->isVisible());
    // Starts at -1 so that a dialog that never ran can be told from one that listed no filters,
    // which would give 0.
    int listedFilters = -1;
    // The handler is registered before the step that opens the dialog, because a modal dialog
    // holds up the code that opened it until it closes. The returned flag is read afterwards to
    // see whether the handler ran. The other whenModal calls follow the same order.
    auto editorShown = whenModal<kv::filters::TListFiltersDlg>([&](kv::filters::TListFiltersDlg &dialog) {
        listedFilters = dialog.model().filterCount();
        dialog.reject();
    });
    const int editIndex = page->filterBox()->findText(QStringLiteral("Edit Filters ..."));
    ASSERT_GE(editIndex, 0);
    page->filterBox()->setCurrentIndex(editIndex);
    Q_EMIT page->filterBox()->activated(editIndex);
    ASSERT_TRUE(*editorShown);
    // The one filter is "Harbor customers", saved above. After the cancel the box must fall back
    // to the quick filter and show its panel again, since "Edit Filters ..." is a command and not
    // a filter that could stay selected.
    EXPECT_EQ(listedFilters, 1);
    EXPECT_EQ(page->filterBox()->currentText(), QStringLiteral("Quick Filter"));
    EXPECT_TRUE(page->quickFilterPanel()->isVisible());

    // The quick filter: Contact contains "olga", Enter.
    page->columnBox()->setCurrentIndex(page->columnBox()->findData(QStringLiteral("CONTACT")));
    // Typed in lower case while the stored name is "Olga Jensen", so exactly one row comes back
    // only if the search ignores case on both engines.
    QTest::keyClicks(page->valueBox(), QStringLiteral("olga"));
    QTest::keyClick(page->valueBox(), Qt::Key_Return);
    idle();
    ASSERT_EQ(page->grid()->model()->rowCount(), 1);
    EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("1 records returned"));
    page->focusRow(0);
    EXPECT_TRUE(page->editButton()->isEnabled());

    // Edit: a new phone number; meanwhile another workstation notes something.
    bool edited = false;
    auto dialogShown = whenModal<TfrmContactEdit>([&](TfrmContactEdit &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Contact"));
        EXPECT_TRUE(dialog.deleteButton()->isVisible());
        QLineEdit *phone = dialog.edit(kv::client::ContactField::Phone);
        // Selecting the old number first makes the typed text replace it instead of being inserted
        // into it.
        phone->selectAll();
        QTest::keyClicks(phone, QStringLiteral("555-0142"));
        // Runs while the dialog is open, so the dialog was filled before the notes changed. If the
        // save wrote back every field it had loaded, the old notes would overwrite this text and
        // the NOTES check below would fail.
        EXPECT_TRUE(second
                        ->execute(QStringLiteral("UPDATE CONTACTS SET NOTES = 'Prefers e-mail.' WHERE CONTACTS_ID = :c"),
                                  {{QStringLiteral(":c"), olga}})
                        .ok());
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // A dialog still visible after OK has not accepted the save, which leaves `edited` false.
        edited = !dialog.isVisible();
    });
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    ASSERT_TRUE(*dialogShown);
    EXPECT_TRUE(edited) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT PHONE FROM CONTACTS WHERE CONTACTS_ID = :c"), {{QStringLiteral(":c"), olga}})->toString(),
              QStringLiteral("555-0142"));
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT NOTES FROM CONTACTS WHERE CONTACTS_ID = :c"), {{QStringLiteral(":c"), olga}})->toString(),
              QStringLiteral("Prefers e-mail."));
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT LASTUSER FROM CONTACTS WHERE CONTACTS_ID = :c"), {{QStringLiteral(":c"), olga}})->toString(),
              QStringLiteral("MGRACE"));
    // The grid has to show the new number without another search. Column 2 is PHONE, the third
    // column added above.
    EXPECT_EQ(page->grid()->model()->index(0, 2).data().toString(), QStringLiteral("555-0142"));

    // The contact's report and the list, previewed.
    page->focusRow(0);
    for (const char *item : {"mnuPrintContact", "mnuPrintContactList"}) {
        QAction *print = page->gridMenu()->findChild<QAction *>(QLatin1String(item));
        ASSERT_NE(print, nullptr) << item;
        ASSERT_TRUE(print->isEnabled()) << item;
        print->trigger();
        idle();
    }
    QStringList previews;
    // The previews are separate top-level windows and not modal, so they are looked up by type
    // after both commands have run. Hidden ones are skipped, and the found ones are closed so they
    // do not stay open over the steps that follow.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<kv::report::ReportPreviewWindow *>(w); preview && preview->isVisible()) {
            previews << preview->windowTitle();
            preview->close();
        }
    EXPECT_EQ(previews.size(), 2) << client.prompter.texts().join(u'|').toStdString();

    // Again, by a double-click: the Inquiries page, one of them opened, then a new one.
    int listed = -1;
    // Filled inside the handlers and compared after the dialog has closed. An inquiry window that
    // never opens leaves its strings empty, so the checks below fail instead of passing unnoticed.
    QString openedNo, newContact, newPhone, newState, newNo, newConId;
    auto again = whenModal<TfrmContactEdit>([&](TfrmContactEdit &dialog) {
        dialog.pages()->setCurrentWidget(dialog.inquiriesTab());
        idle();
        TContactTabInquiries *tab = dialog.inquiriesTab();
        listed = tab->model().grid().RecordCount();
        const QModelIndex first = tab->grid()->model()->index(0, 0);
        tab->grid()->setCurrentIndex(first);
        // Selects the whole row as well as making it current, as a click in the list would, so
        // that Open has an inquiry to act on.
        tab->grid()->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        idle();
        EXPECT_TRUE(tab->openButton()->isEnabled());
        // Two handlers wait for the same window type, so each is registered directly before its
        // own click and followed by idle(). Registering both at once would leave open which one
        // meets which window.
        whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
            openedNo = w.model().Inquiry()->INQNO().AsString();
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        QTest::mouseClick(tab->openButton(), Qt::LeftButton);
        idle();
        whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
            newContact = w.model().Inquiry()->CONNAME().AsString();
            newPhone = w.model().Inquiry()->CONPHONE().AsString();
            newState = w.model().Inquiry()->STATE().AsString();
            newNo = w.model().Inquiry()->INQNO().AsString();
            newConId = w.model().Inquiry()->ConID().AsString();
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        EXPECT_TRUE(tab->newButton()->isEnabled());
        QTest::mouseClick(tab->newButton(), Qt::LeftButton);
        idle();
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    });
    // visualRect() gives viewport coordinates, which is why the clicks go to the viewport and not
    // to the grid widget. The single click puts the focus on the row before the double-click opens
    // it.
    const QRect row = page->grid()->visualRect(page->grid()->model()->index(0, 0));
    QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(page->grid()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(*again);
    EXPECT_EQ(listed, inquiries);
    EXPECT_FALSE(openedNo.isEmpty()) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(newContact, QStringLiteral("Olga Jensen")) << client.prompter.texts().join(u'|').toStdString();
    // The number typed in the first dialog, so the new inquiry is filled from the saved contact
    // and not from an older copy of it.
    EXPECT_EQ(newPhone, QStringLiteral("555-0142"));
    EXPECT_EQ(newState, QStringLiteral("N"));
    EXPECT_EQ(newConId, QString::number(olga));
    // The second window must hold an inquiry with its own number and not show the first one again.
    EXPECT_NE(newNo, openedNo);
}

// A caller who is not a contact yet: New Inquiry, New Contact (the contact
// dialog over a new row), and the inquiry created for the new contact.
TEST_P(ContactsWalk, NewInquiryForACallerWhoIsNotAContactYet)
{
    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();

    // The result of the inner whenModal is not kept, so this flag records that the contact dialog
    // really appeared.
    bool dialogShown = false;
    QString chosen, createdFor, createdCompany;
    // Three windows are nested here: New Inquiry, the contact dialog opened from it, and the
    // inquiry record. The handlers for the inner two are registered inside the outer one, each
    // ahead of the click that opens its window.
    auto newWindow = whenModal<kv::inquiry::TfrmNewInquiry>([&](kv::inquiry::TfrmNewInquiry &w) {
        EXPECT_TRUE(w.rzbtnNewContact()->isVisible());
        whenModal<TfrmContactEdit>([&](TfrmContactEdit &dialog) {
            dialogShown = true;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create New Contact"));
            EXPECT_FALSE(dialog.deleteButton()->isVisible());
            QTest::keyClicks(dialog.edit(kv::client::ContactField::FirstName), QStringLiteral("Nora"));
            QTest::keyClicks(dialog.edit(kv::client::ContactField::LastName), QStringLiteral("Quinn"));
            QTest::keyClicks(dialog.edit(kv::client::ContactField::Company), QStringLiteral("Quinn Bakery"));
            QTest::keyClicks(dialog.edit(kv::client::ContactField::Phone), QStringLiteral("555-0177"));
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(w.rzbtnNewContact(), Qt::LeftButton);
        idle();
        // Read after the contact dialog has closed. It must already be the id of the new row,
        // which is compared below with the id found in the database.
        chosen = w.model().contactId();
        whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &inq) {
            createdFor = inq.model().Inquiry()->CONNAME().AsString();
            createdCompany = inq.model().Inquiry()->CONCOM().AsString();
            QTest::keyClick(&inq, Qt::Key_Escape);
        });
        // If no inquiry can be created, the window is rejected so the modal run ends. `createdFor`
        // then stays empty and the test fails on its check instead of hanging.
        if (w.btnCreateInq()->isEnabled())
            QTest::mouseClick(w.btnCreateInq(), Qt::LeftButton);
        else
            w.reject();
    });
    form->actions().action(QStringLiteral("act_NewInquiry"))->trigger();
    ASSERT_TRUE(*newWindow);
    EXPECT_TRUE(dialogShown);
    // The full name is not typed anywhere: the dialog gets "Nora" and "Quinn", and the saved row
    // must carry them joined as "Nora Quinn" in CONTACT.
    const QString made = second->scalar(QStringLiteral("SELECT CONTACTS_ID FROM CONTACTS WHERE CONTACT = 'Nora Quinn'"))->toString();
    ASSERT_FALSE(made.isEmpty()) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT STARTUSER FROM CONTACTS WHERE CONTACT = 'Nora Quinn'"))->toString(), QStringLiteral("TBAKER"));
    EXPECT_EQ(chosen, made);
    EXPECT_EQ(createdFor, QStringLiteral("Nora Quinn")) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(createdCompany, QStringLiteral("Quinn Bakery"));
}

// Bulk mail from the Contacts page: the question with the counts, then the
// client's composer in bulk mode; one message per contact with an address
// lands in the post office's Out folder, each with its contact link.
TEST_P(ContactsWalk, BulkMailFromThePageGoesThroughTheComposer)
{
    // Appends to the setting instead of replacing it, so the post office's other entries survive.
    // The leading line break puts the entry on its own line even if the stored text does not end
    // with one. It is written before the client starts, so the client finds it whenever it reads
    // the setting.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GlobalSettings SET Data = Data || :line WHERE DataKey = 'POSTOFFICE'"),
                                {{QStringLiteral(":line"), QStringLiteral("\r\nManagedEmailAddress=support@helpdesk.example\r\n")}}));
    const QDir out(server->serverFolder() + QStringLiteral("/PostOfficeBoxes/Out"));
    // mkpath() also succeeds when the folder is already there.
    ASSERT_TRUE(QDir().mkpath(out.path()));
    const int all = second->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACTS"))->toInt();
    // A missing address and one made of blanks both count as no address. This number is expected
    // three times below: in the question, as files in Out and as contact links.
    const int addressed = second->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACTS WHERE EMAIL IS NOT NULL AND TRIM(EMAIL) <> ''"))->toInt();
    ASSERT_GT(addressed, 0);

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Contacts));
    idle();
    auto *page = qobject_cast<TfrmMainContacts *>(form->pageForm(kv::client::Page::Contacts));
    ASSERT_NE(page, nullptr) << client.prompter.texts().join(u'|').toStdString();
    page->headerMenu(-1)->findChild<QAction *>(QStringLiteral("mnuAdd_CONTACT"))->trigger();
    // Refreshed with no quick filter text entered, so the list is meant to hold all contacts, the
    // total named in the question.
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    idle();
    ASSERT_TRUE(page->mailButton()->isEnabled());

    bool bulk = false;
    auto composed = whenModal<kv::mail::TEmailFrm>([&](kv::mail::TEmailFrm &w) {
        // In bulk mode the subject has its own box and the To line is hidden, so both conditions
        // together tell it from an ordinary message.
        bulk = w.edtNotifySubject->isVisible() && !w.edtTo->isVisible();
        QTest::keyClicks(w.edtNotifySubject, QStringLiteral("Spring news"));
        w.Editor->setPlainText(QStringLiteral("Our opening hours change in April."));
        QTest::mouseClick(w.btnSend, Qt::LeftButton);
        // A composer still open after Send would keep the modal run going, so it is dismissed and
        // the counts below show the failure.
        if (w.isVisible())
            w.reject();
    });
    // Set before the click, because the question about the counts comes up while the click is
    // being handled.
    client.prompter.answer(kv::prompt::Answer::Yes);
    QTest::mouseClick(page->mailButton(), Qt::LeftButton);
    ASSERT_TRUE(*composed) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(bulk);
    // With 3 addresses among 5 contacts the text looked for would be "Only 3 of 5 contacts".
    // filter() keeps the messages containing it, and exactly one must, so asking twice fails too.
    EXPECT_TRUE(client.prompter.texts().filter(QStringLiteral("Only %1 of %2 contacts").arg(addressed).arg(all)).size() == 1)
        << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(out.entryList({QStringLiteral("*.kve")}, QDir::Files).size(), addressed) << client.prompter.texts().join(u'|').toStdString();
    // The description is the fixed prefix followed by the subject typed in the composer, which
    // ties the counted links to this mailing.
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT COUNT(*) FROM CONLINKS WHERE LINKS_DESCRIPTION = '[MASS-EMAIL] Spring news'"))->toInt(),
              addressed);
    // Exit is triggered and its events are processed while `client` still exists, before the end
    // of the test destroys it.
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Send EMail in the contact dialog opens the composer addressed to the
// contact, its message tied to the contact.
TEST_P(ContactsWalk, SendEMailOpensTheComposerAddressedToTheContact)
{
    const qint64 olga = second->scalar(QStringLiteral("SELECT CONTACTS_ID FROM CONTACTS WHERE CONTACT = 'Olga Jensen'"))->toLongLong();
    ASSERT_GT(olga, 0);
    // Sets a known address before the client starts, so the dialog loads it and the composer's To
    // line can be compared with it exactly.
    ASSERT_TRUE(second
                    ->execute(QStringLiteral("UPDATE CONTACTS SET EMAIL = 'olga.jensen@example.com' WHERE CONTACTS_ID = :c"),
                              {{QStringLiteral(":c"), olga}})
                    .ok());

    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    TfrmMainContacts *page = findContact(form, QStringLiteral("olga"));
    ASSERT_NE(page, nullptr) << client.prompter.texts().join(u'|').toStdString();

    bool composed = false;
    QString to, contactId, linkCaption;
    auto shown = whenModal<TfrmContactEdit>([&](TfrmContactEdit &dialog) {
        EXPECT_TRUE(dialog.sendMailButton()->isEnabled()) << dialog.sendMailButton()->toolTip().toStdString();
        EXPECT_EQ(dialog.edit(kv::client::ContactField::Email)->text(), QStringLiteral("olga.jensen@example.com"));
        whenModal<kv::mail::TEmailFrm>([&](kv::mail::TEmailFrm &mail) {
            composed = true;
            to = mail.edtTo->text();
            contactId = mail.model().contactId();
            // A hidden check box is recorded as an empty string, so a caption that is set but not
            // shown to the user fails the comparison below.
            linkCaption = mail.chkLinked->isVisible() ? mail.chkLinked->text() : QString();
            mail.reject();
        });
        QTest::mouseClick(dialog.sendMailButton(), Qt::LeftButton);
        idle();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open behind the composer";
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    ASSERT_TRUE(*shown);
    ASSERT_TRUE(composed) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(to, QStringLiteral("olga.jensen@example.com"));
    EXPECT_EQ(contactId, QString::number(olga));
    // The ampersand marks a keyboard shortcut in Qt captions and is removed first, so "&Link to
    // Contact" and "Link to Contact" compare equal.
    EXPECT_EQ(linkCaption.remove(u'&'), QStringLiteral("Link to Contact"));
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The administrator lays out the contact form in the configuration window
// (the contact-manager menu's form designer, a custom contact field placed
// with its prompt on the surface, OK), and the agent's contact dialog shows
// the field on that page where it was placed, with the contact's value, and
// saves a change to it.
TEST_P(ContactsWalk, AContactFormPageDesignedInTheConfigurationShowsInTheContactDialog)
{
    // A custom contact field, as the administrator defined it earlier.
    {
        // Adding the field has to come first: the UPDATE below writes to a Seats column of
        // CONTACTS, named after the field.
        kv::config::ContactCustomFields fields(*second);
        kv::config::CustomField seats;
        seats.prompt = QStringLiteral("Seats:");
        seats.name = QStringLiteral("Seats");
        seats.type = QStringLiteral("Number");
        auto added = fields.add(seats);
        ASSERT_TRUE(added.ok()) << added.error().toStdString();
    }
    const qint64 olga = second->scalar(QStringLiteral("SELECT CONTACTS_ID FROM CONTACTS WHERE CONTACT = 'Olga Jensen'"))->toLongLong();
    ASSERT_GT(olga, 0);
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE CONTACTS SET Seats = 12 WHERE CONTACTS_ID = :c"), {{QStringLiteral(":c"), olga}}).ok());

    {
        // The workstation is confined to this block, so the configuration side is closed before
        // the stored layout is read and the agent's client starts.
        auto station = ConfigWorkstation::open(*server, second);
        ASSERT_NE(station, nullptr);
        ASSERT_TRUE(station->signIn(server->password()));
        station->host().ShowPage(kv::config::pages::hub(), false);
        station->host().ShowPage(kv::config::pages::cmLinkMenu(), true);
        auto *formLayout = station->window().pageView()->findChild<QPushButton *>(QStringLiteral("RzBitBtn3"));
        ASSERT_NE(formLayout, nullptr);
        ASSERT_TRUE(formLayout->isVisible() && formLayout->isEnabled());
        // ASSERT inside a handler leaves only the handler, and the test itself would carry on.
        // This flag is set after the handler's checks, so the outer ASSERT can stop the test when
        // one of them failed.
        bool designed = false;
        auto ran = whenModal<kv::config::TCMCustomFormLayout>([&](kv::config::TCMCustomFormLayout &designer) {
            EXPECT_EQ(designer.windowTitle(), QStringLiteral("Standalone contact manager custom field layout designer"));
            ASSERT_EQ(designer.tabBar()->count(), 1);
            EXPECT_EQ(designer.tabBar()->tabText(0), QStringLiteral("Contact Fields"));
            // "Insert Field", a click on the surface, the field chosen from the list.
            designer.action(QStringLiteral("tbInsertField"))->trigger();
            whenModal<kv::config::TCMCustomFieldLayoutAddEdit>([](kv::config::TCMCustomFieldLayoutAddEdit &choose) {
                const int row = choose.fields()->rowOf(QStringLiteral("Seats"));
                ASSERT_GE(row, 0);
                // The row is found by field name and then turned into a point on the list's
                // viewport, so the click does not depend on how many fields stand before Seats.
                const QRect cell = choose.list()->visualRect(choose.fields()->index(row, 0));
                QTest::mouseClick(choose.list()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                EXPECT_TRUE(choose.IncludeLabel());
                QTest::mouseClick(choose.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            // The point is in the surface's own coordinates and becomes the field's top left
            // corner. The chooser opens from this click, so its handler is registered just before.
            QTest::mouseClick(designer.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(160, 40));
            // One choice makes two items, the field and its prompt, because the label option was
            // left on.
            ASSERT_EQ(designer.items().size(), 2u);
            // Moved one pixel down with the arrow key.
            QTest::keyClick(designer.handleWidget(), Qt::Key_Down);
            designed = true;
            QTest::mouseClick(designer.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (designer.isVisible())
                designer.reject();
        });
        formLayout->click();
        ASSERT_TRUE(*ran);
        ASSERT_TRUE(designed) << station->prompter().texts().join(u'|').toStdString();
    }

    // What the designer stored.
    const QString xml = second->scalar(QStringLiteral("SELECT Data FROM GlobalSettings WHERE DataKey = 'SACFLAYOUT'"))->toString();
    // Parsed with the client's own reader, so the test covers what the designer writes together
    // with what the contact dialog will understand.
    const QList<kv::client::ContactLayoutPage> layout = kv::client::parseContactLayout(xml);
    ASSERT_EQ(layout.size(), 1) << xml.toStdString();
    ASSERT_EQ(layout.first().items.size(), 2) << xml.toStdString();
    const kv::client::ContactLayoutItem field = layout.first().items.at(0);
    const kv::client::ContactLayoutItem prompt = layout.first().items.at(1);
    EXPECT_EQ(field.fieldName, QStringLiteral("Seats"));
    // Placed at (160, 40) and moved down once with the arrow key: x stays 160 and y becomes 41.
    EXPECT_EQ(field.geometry.topLeft(), QPoint(160, 41));
    EXPECT_EQ(prompt.caption, QStringLiteral("Seats:"));

    // The agent opens the contact: the page is there with the field where it was placed.
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    TfrmMainContacts *page = findContact(form, QStringLiteral("olga"));
    ASSERT_NE(page, nullptr) << client.prompter.texts().join(u'|').toStdString();
    bool checked = false;
    auto shown = whenModal<TfrmContactEdit>([&](TfrmContactEdit &dialog) {
        QTabWidget *pages = dialog.pages();
        int index = -1;
        // The page is found by its caption because its position depends on the other tabs. The
        // start value -1 makes a missing page fail the check that follows.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == QLatin1String("Contact Fields"))
                index = i;
        ASSERT_GE(index, 0);
        EXPECT_LT(index, pages->indexOf(dialog.linksTab())) << "custom pages come before Links";
        pages->setCurrentIndex(index);
        idle();
        auto *seats = qobject_cast<QLineEdit *>(dialog.customControl(QStringLiteral("Seats")));
        ASSERT_NE(seats, nullptr);
        // A widget's geometry is relative to its parent. Checking first that the field sits
        // directly on the page makes the comparison with the designer's surface coordinates
        // meaningful.
        EXPECT_EQ(seats->parentWidget(), pages->widget(index));
        EXPECT_EQ(seats->geometry(), field.geometry);
        EXPECT_EQ(seats->text(), QStringLiteral("12"));
        QLabel *label = nullptr;
        for (QLabel *l : pages->widget(index)->findChildren<QLabel *>())
            if (l->text() == QLatin1String("Seats:"))
                label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry().topLeft(), prompt.geometry.topLeft());
        EXPECT_LT(label->geometry().left(), seats->geometry().left()) << "the prompt stands left of its field";
        // Without the selection, the typed 14 would be added to the 12 already there instead of
        // replacing it.
        seats->selectAll();
        QTest::keyClicks(seats, QStringLiteral("14"));
        // Says only that the checks above were passed. Whether the change was saved is decided by
        // the query after the dialog has closed.
        checked = true;
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        if (dialog.isVisible())
            dialog.reject();
    });
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    ASSERT_TRUE(*shown);
    ASSERT_TRUE(checked);
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT Seats FROM CONTACTS WHERE CONTACTS_ID = :c"), {{QStringLiteral(":c"), olga}})->toInt(), 14)
        << client.prompter.texts().join(u'|').toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Runs the five tests once per engine, ten runs in all. EngineParamName supplies the engine's part
// of the test name, so a failure shows which database it belongs to.
INSTANTIATE_TEST_SUITE_P(Engines, ContactsWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
