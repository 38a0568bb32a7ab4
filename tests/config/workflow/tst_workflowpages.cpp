// The workflow pages headless over a demo server on both engines: the
// mapping choice, the sales-person list, the actions of the four events with
// their dialogs, and Save writing the document, the switches and the scripts.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <settings/kelvarosettings.h>
#include <config/workflow/workflowpages.h>

#include <QRegularExpression>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Fixture for the workflow pages without a window. A test writes settings into the database with
// setGroup(), calls reload() so the settings store sees them, shows a page with open() and works
// it through its named controls. The host's btnNextClick() stands for Next or Save. groupText()
// and stored() then read the database past the settings store, so a test can tell a value that was
// saved from one that is merely held in memory.
class WorkflowPages : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // The base may have skipped or failed before f was ready, and its return does not end this
        // function.
        if (IsSkipped() || HasFatalFailure())
            return;
        registerWorkflowPages(f->registry());
        // The hub is the starting page, so a return point marked by open() leads back to it.
        f->host().ShowPage(pages::hub(), false);
    }
    template <typename Page>
    Page *open(const QString &name, bool mark = false)
    {
        // The mark has to come before ShowPage(), because it records the page being left and not
        // the one being opened.
        if (mark)
            f->host().MarkReturnPoint();
        f->host().ShowPage(name, true);
        // The cast gives null when another page came up, which callers assert on. The page belongs
        // to the host, so a pointer is good until the next page is shown.
        return qobject_cast<Page *>(f->host().currentPage());
    }
    QString groupText(const QString &group) const
    {
        // Both sides are put in upper case, so the spelling in which a group was saved does not
        // matter.
        return f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE UPPER(DATAKEY) = UPPER(:k)"), {{QStringLiteral(":k"), group}})
            .toString();
    }
    QString stored(const QString &group, const QString &key) const
    {
        for (const QString &line : groupText(group).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
            const int eq = line.indexOf(QLatin1Char('='));
            // Lines with no equals sign, or with nothing in front of it, are passed over. For
            // "SPMAPTYPE=2" eq is 9, the nine characters to its left are the key, and the text
            // from position 10 is "2". The first matching line wins, and later equals signs stay
            // in the value.
            if (eq > 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
        // A null string compares equal to an empty one, so a missing key and a key without a value
        // look the same to the caller.
        return QString();
    }
    qint64 addTemplate(const QString &name)
    {
        auto id = f->database()->insert(QStringLiteral("EmailTemplates"), QStringLiteral("ID"),
                                        {{QStringLiteral("TemplateGroup"), QStringLiteral("Tests")},
                                         {QStringLiteral("TemplateName"), name},
                                         {QStringLiteral("TemplateData"), QStringLiteral("<p>Body</p>")}});
        // ASSERT cannot be used in a function that returns a value, so a failed insert is recorded
        // here and 0 is handed back.
        EXPECT_TRUE(id);
        return id ? *id : 0;
    }
    // The settings store reads the database again.
    void reload()
    {
        // setGroup() writes to the database behind the settings store, which would otherwise
        // answer with what it read earlier. A test that writes to another group has to add it
        // here.
        for (const char *g : {"WORKFLOW", "WORKFLOW.XML", "SALESEMAIL", "WF.CREATE", "WF.REOPEN", "WF.FINISH", "WF.ONECALL"})
            f->data().Settings().ReloadGroup(QString::fromLatin1(g));
    }
};

TEST_P(WorkflowPages, MappingModeFromTheStoredValue)
{
    struct Case {
        const char *stored;
        int mode;
        bool next;
    };
    // The columns are the stored type, the expected choice and whether Next is on. A missing,
    // out-of-range or non-numeric value gives -1, no choice at all, and is not taken for 0, which
    // is a real choice and lets the user go on.
    const Case cases[] = {{nullptr, -1, false}, {"7", -1, false}, {"x", -1, false}, {"0", 0, true}, {"1", 1, true}, {"2", 2, true}};
    for (const Case &c : cases) {
        // The same field name is stored in each case that has a type, so the checks below show
        // that the type alone decides where it appears. A null case stores an empty group.
        f->setGroup(QStringLiteral("WORKFLOW"), c.stored ? QStringLiteral("SPMAPTYPE=%1\r\nSPMAPPING=Contact1.Key4").arg(QLatin1String(c.stored))
                                                         : QString());
        reload();
        auto *page = open<TWorkflowMenu>(pages::workflowMenu());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->index(QStringLiteral("rbMapType")), c.mode) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(page->nextEnabled(), c.next) << (c.stored ? c.stored : "absent");
        // The field name shows up in the box that belongs to the type: 1 fills the e-mail box, 2
        // the code box, and 0 leaves both empty although a mapping is stored.
        EXPECT_EQ(page->text(QStringLiteral("edMapEmail")), c.mode == 1 ? QStringLiteral("Contact1.Key4") : QString());
        EXPECT_EQ(page->text(QStringLiteral("edMapCode")), c.mode == 2 ? QStringLiteral("Contact1.Key4") : QString());
    }
}

TEST_P(WorkflowPages, MappingNeedsAFieldAndIgnoreKeepsTheOldOne)
{
    f->setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE=2\r\nSPMAPPING=Contact1.Key4"));
    reload();
    auto *page = open<TWorkflowMenu>(pages::workflowMenu());
    ASSERT_NE(page, nullptr);
    // Changing the type from code to e-mail does not carry the field over. The e-mail box is
    // empty, so Next goes off until it is filled.
    page->setValue(QStringLiteral("rbMapType"), TWorkflowMenu::MapEmail);
    EXPECT_FALSE(page->nextEnabled());
    EXPECT_TRUE(page->isEnabled(QStringLiteral("edMapEmail")));
    EXPECT_FALSE(page->isEnabled(QStringLiteral("edMapCode")));
    page->setText(QStringLiteral("edMapEmail"), QStringLiteral("Contact1.Email"));
    EXPECT_TRUE(page->nextEnabled());
    // The second button of the edit clears it, and Next has to follow.
    page->trigger(QStringLiteral("edMapEmailAltBtn"));
    EXPECT_TRUE(page->text(QStringLiteral("edMapEmail")).isEmpty());
    EXPECT_FALSE(page->nextEnabled());
    // Ignoring the sales person needs no field, so Next is on with both boxes unusable as a
    // mapping.
    page->setValue(QStringLiteral("rbMapType"), TWorkflowMenu::Ignore);
    EXPECT_TRUE(page->nextEnabled());
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), pages::workflowScripts());
    // The settings store already holds the new type, but keeps the old field name, so a user who
    // chooses Ignore and later changes back has not lost it.
    EXPECT_EQ(f->data().Settings().GetSetting(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE")), QStringLiteral("0"));
    EXPECT_EQ(f->data().Settings().GetSetting(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPPING")), QStringLiteral("Contact1.Key4"));
    // The database still has the old type, since leaving this page changes just the settings
    // store; the write comes with Save on the scripts page.
    EXPECT_EQ(stored(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE")), QStringLiteral("2")) << "not saved before the scripts page";
}

TEST_P(WorkflowPages, SalesPeopleAreAddedRenamedAndSortedWithoutCase)
{
    f->setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE=2"));
    // One line per sales person: the code, an equals sign, then the name and address with a bar
    // between them.
    f->setGroup(QStringLiteral("SALESEMAIL"), QStringLiteral("K1=Kim|kim@example.com\r\nb2=Bo|bo@example.com"));
    reload();
    auto *menu = open<TWorkflowMenu>(pages::workflowMenu());
    ASSERT_NE(menu, nullptr);
    menu->setText(QStringLiteral("edMapCode"), QStringLiteral("Contact1.Key4"));
    menu->trigger(QStringLiteral("btnEditSalesmen"));
    EXPECT_EQ(f->host().currentClassName(), pages::usersDepts());
    // The button leads to the same page as users and departments, and this session value tells it
    // apart from a normal visit.
    EXPECT_EQ(f->data().GetSession(QStringLiteral("UserDeptsType")), QStringLiteral("SALESONLY"));

    // Renaming K1 to A9 leaves one line under the new code.
    f->data().SetSession(QStringLiteral("SALESPERSONID"), QStringLiteral("K1"));
    auto *details = open<TSalespersonDetails>(pages::salespersonDetails());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(QStringLiteral("edFullName")), QStringLiteral("Kim"));
    EXPECT_EQ(details->text(QStringLiteral("edEmailAddress")), QStringLiteral("kim@example.com"));
    details->setText(QStringLiteral("edSalespersonId"), QStringLiteral("A9"));
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), pages::usersDepts());
    // The old K1 line is gone, and A9 now stands in front of b2 because the list is kept sorted by
    // code. Each line is closed with a line break, the last one too.
    EXPECT_EQ(groupText(QStringLiteral("SALESEMAIL")), QStringLiteral("A9=Kim|kim@example.com\r\nb2=Bo|bo@example.com\r\n"));

    // A new entry with an existing code replaces that entry.
    f->data().SetSession(QStringLiteral("SALESPERSONID"), QString());
    details = open<TSalespersonDetails>(pages::salespersonDetails());
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->nextEnabled()) << "no code yet";
    details->setText(QStringLiteral("edSalespersonId"), QStringLiteral("B2"));
    details->setText(QStringLiteral("edFullName"), QStringLiteral("Bea"));
    details->setText(QStringLiteral("edEmailAddress"), QStringLiteral("bea@example.com"));
    f->host().btnNextClick();
    // B2 and b2 count as the same code, so the list still has two lines, and the newly typed
    // spelling takes over.
    EXPECT_EQ(groupText(QStringLiteral("SALESEMAIL")), QStringLiteral("A9=Kim|kim@example.com\r\nB2=Bea|bea@example.com\r\n"));

    // A name with the separator would hand the client the wrong address.
    details = open<TSalespersonDetails>(pages::salespersonDetails());
    details->setText(QStringLiteral("edSalespersonId"), QStringLiteral("C3"));
    details->setText(QStringLiteral("edFullName"), QStringLiteral("Cy|evil@x"));
    f->host().btnNextClick();
    // A refused entry keeps the page open with the user's input, and the list below has gained no
    // line.
    EXPECT_EQ(f->host().currentClassName(), pages::salespersonDetails());
    EXPECT_TRUE(f->prompter().prompts().last().text.contains(TSalespersonDetails::badName()));
    EXPECT_FALSE(groupText(QStringLiteral("SALESEMAIL")).contains(QStringLiteral("C3")));
}

TEST_P(WorkflowPages, WithoutAStoredDocumentSaveWritesTheDefaultAndFourEmptyScripts)
{
    auto *page = open<TWorkflowScripts>(pages::workflowScripts(), true);
    ASSERT_NE(page, nullptr);
    // Next is called Save here because this page ends the walk and writes everything.
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("Save"));
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_TRUE(page->checked(QStringLiteral("cbDefaultWorkflow")));
    // This test stores no mapping, so there is no way to find a sales person's address. The next
    // test stores type 2 with a field and finds the button on.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("AddSalesperson")));
    // With no row to be selected, there is nothing to delete or move.
    for (const char *b : {"BtnDeleteRecord", "BtnUp", "BtnDown"})
        EXPECT_FALSE(page->isEnabled(QString::fromLatin1(b))) << b;
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), pages::hub()) << "back to the marked page";
    EXPECT_EQ(groupText(QStringLiteral("WORKFLOW.XML")).trimmed(), kv::config::workflow::defaultDocument());
    // Switches are stored as -1 for on and 0 for off.
    EXPECT_EQ(stored(QStringLiteral("WORKFLOW"), QStringLiteral("DEFAULT")), QStringLiteral("-1"));
    // An event without actions still gets a complete, empty procedure, and this holds for the four
    // events alike.
    EXPECT_EQ(groupText(QStringLiteral("WF.CREATE")), QStringLiteral("procedure onCreate;\r\nbegin\r\nend;\r\n"));
    EXPECT_EQ(groupText(QStringLiteral("WF.REOPEN")), QStringLiteral("procedure onReopen;\r\nbegin\r\nend;\r\n"));
    EXPECT_EQ(groupText(QStringLiteral("WF.FINISH")), QStringLiteral("procedure onFinish;\r\nbegin\r\nend;\r\n"));
    EXPECT_EQ(groupText(QStringLiteral("WF.ONECALL")), QStringLiteral("procedure onOneCall;\r\nbegin\r\nend;\r\n"));
}

TEST_P(WorkflowPages, ActionsAreAddedEditedMovedDeletedAndCompiled)
{
    const qint64 solved = addTemplate(QStringLiteral("It's solved"));
    const qint64 ack = addTemplate(QStringLiteral("Ack"));
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help desk"));
    // A user inside the new department makes sure that both halves of the recipient list have an
    // entry.
    f->addUser(QStringLiteral("ZED"), QStringLiteral("Zed"), dept);
    f->setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE=2\r\nSPMAPPING=Contact1.Key4\r\nDEFAULT=0"));
    reload();
    auto *page = open<TWorkflowScripts>(pages::workflowScripts(), true);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->checked(QStringLiteral("cbDefaultWorkflow")));
    EXPECT_TRUE(page->isEnabled(QStringLiteral("AddSalesperson")));

    QList<WorkflowActionDialog> seen;
    std::function<void(WorkflowActionDialog &)> fill;
    // Takes the place of the modal dialog. It lets the current fill change the dialog, keeps a
    // copy taken after that, and returns true, which counts as OK. Each step below swaps fill
    // before it triggers a button.
    page->setDialogRunner([&](WorkflowActionDialog &d) {
        fill(d);
        seen << d;
        return true;
    });
    // The tabs run create, reopen, finish, one call, so index 2 is the finish event.
    page->setTab(2);
    // The user dialog: owner, creator, a separator, users, a separator, departments.
    fill = [&](WorkflowActionDialog &d) {
        EXPECT_FALSE(d.okEnabled());
        d.selectTemplate(QString::number(ack));
        d.subject = QStringLiteral("Finished: %INQNO%");
        // Indexes 0 and 1 are owner and creator, so 2 is the first separator.
        d.userIndex = 2; // "--users--"
        EXPECT_FALSE(d.okEnabled()) << "a separator cannot be confirmed";
        d.selectUser(QStringLiteral("HELP"));
        EXPECT_TRUE(d.okEnabled());
    };
    page->trigger(QStringLiteral("addKelvaroUser"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].title, QStringLiteral("Add Email to Kelvaro User / Group"));
    // Five is the least possible: owner, creator, two separators and the HELP department. Other
    // users in the database may add to it.
    ASSERT_GE(seen[0].users.size(), 5);
    EXPECT_EQ(seen[0].users[0].value, QStringLiteral("!LOPER"));
    EXPECT_EQ(seen[0].users[1].value, QStringLiteral("!SOPER"));
    EXPECT_EQ(seen[0].users[2].text, QStringLiteral("--users--"));
    // The second separator is searched by its text, as its index depends on how many users come
    // before it.
    int departments = -1;
    for (int i = 0; i < seen[0].users.size(); ++i)
        if (seen[0].users[i].text == QStringLiteral("--departments--"))
            departments = i;
    ASSERT_GT(departments, 2);
    EXPECT_TRUE(seen[0].users[departments].value.isEmpty());
    EXPECT_EQ(seen[0].users.last().value, QStringLiteral("HELP")) << "departments after their separator";
    fill = [&](WorkflowActionDialog &d) {
        d.selectTemplate(QString::number(solved));
        d.subject = QStringLiteral("We're done");
        d.ask = true;
    };
    page->trigger(QStringLiteral("AddCustomer"));
    EXPECT_EQ(seen.last().title, QStringLiteral("Add E-Mail to Customer"));
    EXPECT_TRUE(seen.last().users.isEmpty());
    ASSERT_EQ(page->rows().size(), 2);
    EXPECT_EQ(page->rows()[0].cells[0], QStringLiteral("Send E-Mail Template \"Ack\" to user/dept named \"HELP\"."));
    EXPECT_EQ(page->rows()[1].cells[0], QStringLiteral("Ask for confirmation, then Send E-Mail Template \"It's solved\" to the Customer."));
    // The new action goes to the end and becomes the selected row. Being last of two, it can move
    // up but not down.
    EXPECT_EQ(page->selected(), 1);
    EXPECT_TRUE(page->isEnabled(QStringLiteral("BtnUp")));
    EXPECT_FALSE(page->isEnabled(QStringLiteral("BtnDown")));
    page->trigger(QStringLiteral("BtnUp"));
    // The selection travels with the moved row from 1 to 0, so the two buttons swap their states.
    EXPECT_EQ(page->selected(), 0);
    EXPECT_FALSE(page->isEnabled(QStringLiteral("BtnUp")));
    EXPECT_TRUE(page->isEnabled(QStringLiteral("BtnDown")));
    EXPECT_TRUE(page->rows()[0].cells[0].endsWith(QStringLiteral("to the Customer.")));

    // Editing presets the dialog from the action.
    fill = [&](WorkflowActionDialog &d) {
        // The dialog is compared by template id and not by position. The check for a negative
        // index keeps a missing preset from reading outside the list.
        EXPECT_EQ(d.templateIndex >= 0 ? d.templates[d.templateIndex].value : QString(), QString::number(solved));
        EXPECT_EQ(d.subject, QStringLiteral("We're done"));
        EXPECT_TRUE(d.ask);
        d.ask = false;
    };
    // Activating a row opens the edit dialog, and dropping the question there removes the "Ask for
    // confirmation" part from the row's text.
    page->activate(0);
    EXPECT_EQ(seen.last().title, QStringLiteral("Edit E-Mail to Customer"));
    EXPECT_EQ(page->rows()[0].cells[0], QStringLiteral("Send E-Mail Template \"It's solved\" to the Customer."));

    // A sales-person action on the create tab, then one deleted on reopen.
    page->setTab(0);
    // Each event has its own list, so the finish actions do not appear here.
    EXPECT_TRUE(page->rows().isEmpty());
    fill = [&](WorkflowActionDialog &d) {
        d.selectTemplate(QString::number(ack));
        d.subject = QStringLiteral("New lead");
    };
    page->trigger(QStringLiteral("AddSalesperson"));
    page->setTab(1);
    // Reuses the fill set for the sales person. The action is removed again, so the reopen script
    // saved below must be empty.
    page->trigger(QStringLiteral("AddCustomer"));
    ASSERT_EQ(page->rows().size(), 1);
    page->select(0);
    page->trigger(QStringLiteral("BtnDeleteRecord"));
    EXPECT_TRUE(page->rows().isEmpty());
    page->setChecked(QStringLiteral("cbDefaultWorkflow"), true);
    f->host().btnNextClick();

    const QString id = QString::number(solved);
    // The customer comes first because it was moved up, though it was added second. The apostrophe
    // in "We're done" is doubled for the script's string, and %INQNO% goes through untouched, as
    // it is not a place marker for arg().
    EXPECT_EQ(groupText(QStringLiteral("WF.FINISH")),
              QStringLiteral("procedure onFinish;\r\nbegin\r\nEmailTemplateId(%1,'We''re done',InqFieldAsString('CONEMAIL'));\r\n"
                             "EmailTemplateId(%2,'Finished: %INQNO%',LookupKVUser('HELP'));\r\nend;\r\n")
                  .arg(id, QString::number(ack)));
    // Type 2 means the mapped contact field holds a code, so its value goes through
    // lookupSalesPerson() to become an address.
    EXPECT_EQ(groupText(QStringLiteral("WF.CREATE")),
              QStringLiteral("procedure onCreate;\r\nbegin\r\nEmailTemplateId(%1,'New lead',lookupSalesPerson(CMFieldAsString('Contact1.Key4','')));"
                             "\r\nend;\r\n")
                  .arg(ack));
    EXPECT_EQ(groupText(QStringLiteral("WF.REOPEN")), QStringLiteral("procedure onReopen;\r\nbegin\r\nend;\r\n"));
    EXPECT_EQ(stored(QStringLiteral("WORKFLOW"), QStringLiteral("DEFAULT")), QStringLiteral("-1"));
    // The box for the default workflow was the one setting changed, so the mapping type has to
    // survive the save.
    EXPECT_EQ(stored(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE")), QStringLiteral("2"));

    // Shown again, the page reads the stored document back.
    reload();
    page = open<TWorkflowScripts>(pages::workflowScripts(), true);
    ASSERT_NE(page, nullptr);
    page->setTab(2);
    // The rows come back in the order they had after the move, now read from the stored document.
    ASSERT_EQ(page->rows().size(), 2);
    EXPECT_EQ(page->rows()[1].cells[0], QStringLiteral("Send E-Mail Template \"Ack\" to user/dept named \"HELP\"."));
}

TEST_P(WorkflowPages, AStoredDocumentThatCannotBeReadIsKept)
{
    // Both elements are left open, so this is not well-formed XML.
    f->setGroup(QStringLiteral("WORKFLOW.XML"), QStringLiteral("<workflow-configuration><oncreate>"));
    reload();
    auto *page = open<TWorkflowScripts>(pages::workflowScripts(), true);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(f->prompter().prompts().isEmpty());
    EXPECT_FALSE(page->nextEnabled());
    EXPECT_FALSE(page->isEnabled(QStringLiteral("AddCustomer")));
    // The host is called directly although Next is off. Even then the stored text must stay as it
    // was, because writing a fresh default document would lose the user's actions.
    f->host().btnNextClick();
    EXPECT_EQ(groupText(QStringLiteral("WORKFLOW.XML")).trimmed(), QStringLiteral("<workflow-configuration><oncreate>"));
}

TEST_P(WorkflowPages, AMissingEventGetsItsElement)
{
    // The finish event is the sole one present, and it is in upper case, so this also needs names
    // to be matched without case.
    f->setGroup(QStringLiteral("WORKFLOW.XML"),
                QStringLiteral("<workflow-configuration><ONFINISH><customer templatename=\"A\" subject=\"S\" template=\"4\" ask=\"0\"/>"
                               "</ONFINISH></workflow-configuration>"));
    reload();
    auto *page = open<TWorkflowScripts>(pages::workflowScripts(), true);
    ASSERT_NE(page, nullptr);
    page->setTab(2);
    EXPECT_EQ(page->rows().size(), 1);
    page->setTab(3);
    // The document has no element for this event, yet actions can be added, so the page must have
    // made one to hold them.
    EXPECT_TRUE(page->isEnabled(QStringLiteral("AddCustomer")));
    f->host().btnNextClick();
    // The template id 4 comes straight from the stored attribute, without an action having been
    // edited on the page.
    EXPECT_EQ(groupText(QStringLiteral("WF.FINISH")),
              QStringLiteral("procedure onFinish;\r\nbegin\r\nEmailTemplateId(4,'S',InqFieldAsString('CONEMAIL'));\r\nend;\r\n"));
}

// Runs each test of the suite once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, WorkflowPages, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
