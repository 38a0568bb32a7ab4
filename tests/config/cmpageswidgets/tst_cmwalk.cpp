// The administrator's walk through the contact-manager pages in the real
// window, on both engines: the choice of the built-in manager, the link menu,
// the advanced preferences and the verification from the hub, each page
// through its view, and what reached the database.

#include "configfixture.h"

#include <cmpages/bdealiases.h>
#include <cmpages/cmpagenames.h>
#include <cmpages/linkpages.h>
#include <db/connection.h>
#include <db/datalink.h>
#include <cmpageswidgets/cmviews.h>
#include <pickfieldwidgets/fieldpickerdialog.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <config/widgets/pageviews.h>
#include <contract/linkmodules.h>
#include <host/linkserverconnector.h>
#include <registry/iniregistry.h>
#include <settings/kelvarosettings.h>
#include <testlinkcontrol.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

using namespace kv::config;
using kv::cmlinks::TfrmFieldPicker;
using kvtest::config::ConfigTest;

namespace {

// The helpers find widgets by object name or caption and drive them with real mouse and key
// events, so a test passes through the view as a user would. An ASSERT inside a helper ends the
// helper alone; the test itself runs on.
class CMWalk : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A skip or a fatal failure in the base class returns from its SetUp alone. Without this
        // check the window would be built on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<TfrmMainForm>(host(), f->serverDir(), nullptr);
        // The views are registered before a page is shown. A page without one of its own would get
        // the bare view, which expectPage() rejects.
        registerSettingsPageViews(*window);
        registerCMPageViews(*window);
        window->show();
    }
    void TearDown() override { window.reset(); }
    // Virtual, so that LinkedWalk can put a host of its own under the same helpers.
    virtual WizardHost &host() { return f->host(); }

    // Asked for anew on each use, because the view changes with the page. A widget found on one
    // page should not be kept for the next.
    QWidget *view() const { return window->pageView(); }
    template <typename W>
    W *child(const QString &name) const
    {
        // A widget that is not found is recorded as a failure and null is returned, so the test
        // goes on unless the caller checks the pointer.
        W *w = view() ? view()->findChild<W *>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Push buttons are the usual case; radio buttons are asked for by naming the type.
    template <typename B = QPushButton>
    B *button(const QString &text) const
    {
        // The accelerator mark is removed on both sides, so "&Add" and "Add" find the same button.
        // The text passed in is copied first, since remove() changes the string it works on.
        for (auto *b : view()->findChildren<B *>())
            if (b->text().remove(QLatin1Char('&')) == QString(text).remove(QLatin1Char('&')))
                return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    bool showsText(const QString &text) const
    {
        // isVisibleTo() asks whether the label would show with the view, so a label hidden by
        // itself or by a panel does not count, while the state of the window does not matter.
        for (auto *label : view()->findChildren<QLabel *>())
            if (label->isVisibleTo(view()) && label->text() == text)
                return true;
        return false;
    }
    void type(const QString &edit, const QString &text)
    {
        auto *e = child<QLineEdit>(edit);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        // Select all and Backspace empty the edit first, so the text replaces what was there.
        // Going through key events makes the edit report the change as user input, which setText()
        // does not do in full.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    void click(QAbstractButton *b)
    {
        ASSERT_NE(b, nullptr);
        // Qt ignores a click on a disabled button without a word, so the test would go on as if
        // something had happened.
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString() << " " << b->objectName().toStdString();
        // The click lands near the left edge, since radio buttons and check boxes react on their
        // mark and label only, and the middle of a wide one may lie beyond both.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
        // Work that the click has queued, such as the start of a verification, gets its turn
        // before the caller looks at the result.
        QApplication::processEvents();
    }
    void clickNext() { click(window->nextButton()); }
    void clickBack() { click(window->backButton()); }
    void expectPage(const QString &className)
    {
        // The names are compared without regard to case. This is an ASSERT because the view of a
        // wrong page is not worth checking.
        ASSERT_EQ(host().currentClassName().toUpper(), className.toUpper());
        ASSERT_NE(view(), nullptr);
        EXPECT_FALSE(view()->property(bareViewProperty()).toBool()) << className.toStdString();
    }
    void login()
    {
        // The login is a page like the others and is shown through the host, so the helpers work
        // on it as well.
        host().ShowPage(pages::login(), false);
        type(QStringLiteral("edOperId"), QStringLiteral("admin"));
        type(QStringLiteral("edPassword"), f->adminPassword());
        clickNext();
        expectPage(pages::hub());
    }
    QString stored(const QString &group, const QString &key) const
    {
        // This reads the table itself and not the settings in memory, so it tells what was really
        // saved.
        const QString text =
            f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE UPPER(DATAKEY) = UPPER(:k)"), {{QStringLiteral(":k"), group}}).toString();
        // A group is one text with a key and its value on each line. Splitting at runs of CR and
        // LF accepts both line endings and drops blank lines.
        for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
            if (line.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
                return line.section(QLatin1Char('='), 1);
        // A missing group, a missing key and an empty value all compare equal to an empty string,
        // so a test cannot tell them apart through this function.
        return QString();
    }

    std::unique_ptr<TfrmMainForm> window;
};

} // namespace

TEST_P(CMWalk, ChoosingTheBuiltInManagerSettingItsPreferencesAndVerifyingIt)
{
    // Both groups are emptied, so that the values found later come from this walk.
    f->setGroup(QStringLiteral("CONTACTMGR"), QString());
    f->setGroup(QStringLiteral("Options"), QString());
    login();

    // No contact manager yet: the hub's button opens the choice.
    click(button(QStringLiteral("Contact Manager")));
    expectPage(pages::cmLinkSelect());
    // With nothing stored, no choice is marked, and Next waits for one.
    EXPECT_FALSE(window->nextButton()->isEnabled());
    click(button<QRadioButton>(QStringLiteral("Stand Alone")));
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("&Save"));
    clickNext();
    expectPage(pages::cmLinkMenu());
    // The built-in manager needs no verification: Next on the choice saves it at once, which is
    // why its caption was Save.
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("STD"));
    EXPECT_TRUE(showsText(QStringLiteral("Contact Manager: Standalone")));

    // The preferences of the built-in link.
    click(button(QStringLiteral("Advanced Preferences")));
    expectPage(pages::cmSAAdvanced());
    // The Options group is empty, so one click ticks the box. The tick is stored as "-1", not as
    // "1".
    click(child<QCheckBox>(QStringLiteral("cbRelinking")));
    clickNext();
    expectPage(pages::cmLinkMenu());
    EXPECT_EQ(stored(QStringLiteral("Options"), QStringLiteral("AllowRelinking")), QStringLiteral("-1"));

    // Main: back to the hub, whose button now opens the menu.
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("&Main"));
    clickNext();
    expectPage(pages::hub());
    click(button(QStringLiteral("Contact Manager")));
    expectPage(pages::cmLinkMenu());
    clickNext();
    expectPage(pages::hub());

    // Re-Verify: the log in the window, then Next records the verification.
    click(button(QStringLiteral("Re-Verify")));
    expectPage(pages::cmLinkVerify());
    // The run begins by itself once the page is shown, so the event loop turns once more before
    // the log is read.
    QApplication::processEvents();
    auto *log = child<QTextBrowser>(QStringLiteral("RichView1"));
    ASSERT_NE(log, nullptr);
    // The blank in front of "Login Successful" may come back from the rich text as a non-breaking
    // one, so both forms are accepted.
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("Attempting Login...\u00a0Login Successful"))
                || log->toPlainText().contains(QStringLiteral("Attempting Login... Login Successful")))
        << log->toPlainText().toStdString();
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("+++")));
    clickNext();
    expectPage(pages::hub());
    EXPECT_TRUE(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("LastVerified")).startsWith(QStringLiteral("Last Verified ")));
}

TEST_P(CMWalk, TheChoiceLeadsToTheAct2013PageWhichWaitsForAnExistingFile)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    login();
    click(button(QStringLiteral("Contact Manager")));
    expectPage(pages::cmLinkMenu());
    click(button(QStringLiteral("Settings Wizard")));
    expectPage(pages::cmLinkSelect());
    click(button<QRadioButton>(QStringLiteral("ACT! (2013)")));
    clickNext();
    expectPage(pages::cmActDNConfig());
    EXPECT_FALSE(window->nextButton()->isEnabled());
    // The path is filled in but no such file exists, so text alone is not enough to turn Next on.
    type(QStringLiteral("edActPath"), f->serverDir() + QStringLiteral("missing.pad"));
    EXPECT_FALSE(window->nextButton()->isEnabled());
    // Back twice: the menu again, and nothing was saved.
    clickBack();
    expectPage(pages::cmLinkSelect());
    clickBack();
    expectPage(pages::cmLinkMenu());
    // The ACT! choice was held in memory only while the pages were open, and the stored one is
    // unchanged.
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("STD"));
}

TEST_P(CMWalk, MappingAUserFieldThroughThePicker)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    login();
    click(button(QStringLiteral("Contact Manager")));
    expectPage(pages::cmLinkMenu());
    click(button(QStringLiteral("Field Mappings")));
    expectPage(pages::cmMapGeneralFields());
    // Next is on without a single pick here. For the ACT! link, in the LinkedWalk test, it stays
    // off until company and contact are mapped.
    ASSERT_TRUE(window->nextButton()->isEnabled());
    clickNext();
    expectPage(pages::cmMapAdditionalFields());
    clickNext();
    expectPage(pages::cmMapUserFields());

    // The picker lists the built-in manager's fields; the state is chosen.
    QStringList listed;
    // The picker is modal, so the click below does not return until it closes. The timer is
    // therefore set beforehand and fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&listed] {
        auto *dialog = qobject_cast<TfrmFieldPicker *>(QApplication::activeModalWidget());
        // An ASSERT in this lambda leaves the lambda and not the test.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Contact Manager Fields"));
        const auto *rows = dialog->rows();
        // Column 1 has the field names. The loop goes on after STATE is found, so that listed ends
        // up with every row.
        for (int i = 0; i < rows->rowCount(); ++i) {
            listed << rows->index(i, 1).data().toString();
            if (rows->index(i, 1).data().toString() == QLatin1String("STATE"))
                dialog->selectRow(i);
        }
        // Closing the dialog lets the click return, and the selected row becomes the answer.
        dialog->accept();
    });
    // The pick buttons are told apart by object name, which is that of the edit with "Button"
    // added.
    const auto picks = view()->findChildren<QPushButton *>();
    QPushButton *pick = nullptr;
    for (auto *b : picks)
        if (b->objectName() == QLatin1String("edUserDef1Button"))
            pick = b;
    // When this returns, the dialog has been opened, answered and closed again. A button that was
    // not found is reported by click().
    click(pick);
    EXPECT_TRUE(listed.contains(QStringLiteral("CITY")));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("edUserDef1"))->text(), QStringLiteral("Contacts.STATE"));
    type(QStringLiteral("edUserDefPrompt1"), QStringLiteral("State"));
    clickNext();
    expectPage(pages::cmLinkMenu());
    EXPECT_EQ(stored(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_conUsrFld1")), QStringLiteral("Contacts.STATE"));
    EXPECT_EQ(stored(QStringLiteral("PROMPTS"), QStringLiteral("User1Prompt")), QStringLiteral("State"));
}

TEST_P(CMWalk, ClearingSeveralViewTabSlotsAtOnce)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // All slots are removed first, so that the list has just the three rows put in below.
    ASSERT_TRUE(f->database()->execute(QStringLiteral("DELETE FROM FIELDMAP")));
    const char *captions[] = {"City", "Phone", "Asset"};
    // The positions count from 1 while the fields are named from 0: "Phone" is at position 2 with
    // field F1.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f->database()->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                                          {{QStringLiteral("VIEWID"), 1},
                                           {QStringLiteral("MAP_POSITION"), i + 1},
                                           {QStringLiteral("TableName"), QStringLiteral("Contacts")},
                                           {QStringLiteral("FieldName"), QStringLiteral("F%1").arg(i)},
                                           {QStringLiteral("CAPTION"), QString::fromLatin1(captions[i])},
                                           {QStringLiteral("CANMODIFY"), 1}}));
    login();
    click(button(QStringLiteral("Contact Manager")));
    expectPage(pages::cmLinkMenu());
    click(button(QStringLiteral("View Tabs")));
    expectPage(pages::cmInquiryTabFields());
    auto *list = child<QTreeView>(QStringLiteral("lvList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 3);
    // visualRect() gives coordinates of the viewport, so the clicks below go to the viewport and
    // not to the tree itself.
    auto rowPoint = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    // The first slot, then the third with Ctrl held.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(0));
    EXPECT_TRUE(button(QStringLiteral("Edit Selected Field"))->isEnabled());
    // Ctrl adds the third row to the selection, where a plain click would replace the first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    QApplication::processEvents();
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);
    // Editing works on one slot, so the button goes off with two rows selected while Clear remains
    // usable.
    EXPECT_FALSE(button(QStringLiteral("Edit Selected Field"))->isEnabled());
    // The answer is given before the click, because the question comes up while the click is
    // handled.
    f->prompter().answer(kv::prompt::Answer::Yes);
    click(button(QStringLiteral("Clear Selected Field(s)")));
    // Clearing keeps the row and sets its caption to NULL: rows 1 and 3 make the count 2, and
    // position 2 between them keeps "Phone".
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM FIELDMAP WHERE CAPTION IS NULL")).toInt(), 2);
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT CAPTION FROM FIELDMAP WHERE MAP_POSITION = 2")).toString(), QStringLiteral("Phone"));
    clickNext();
    expectPage(pages::cmLinkMenu());
}

TEST_P(CMWalk, AddingACustomContactField)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    login();
    click(button(QStringLiteral("Contact Manager")));
    expectPage(pages::cmLinkMenu());
    click(button(QStringLiteral("Manage Custom Fields")));
    expectPage(pages::cmCustomFieldsMenu());
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("&Menu"));
    click(button(QStringLiteral("&Add")));
    expectPage(pages::cmCustomFieldProperties());
    type(QStringLiteral("edtPrompt"), QStringLiteral("Region"));
    type(QStringLiteral("edtFieldName"), QStringLiteral("Region"));
    type(QStringLiteral("edtFieldSize"), QStringLiteral("25"));
    clickNext();
    expectPage(pages::cmCustomFieldsMenu());
    // The size was typed as text and is stored as the number 25 in the description of the field.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT FIELD_SIZE FROM CONFLDS WHERE FIELD_NAME = 'Region'")).toInt(), 25);
    // The statement names the column, so it can run only if Save has added Region to the CONTACTS
    // table itself and not merely described it in CONFLDS.
    EXPECT_TRUE(f->database()->scalar(QStringLiteral("SELECT COUNT(Region) FROM CONTACTS")));
    clickNext();
    expectPage(pages::cmLinkMenu());
}

// The same window over a data module whose registry names the link server
// double as the ACT! 2013 link.
class LinkedWalk : public CMWalk {
protected:
    void SetUp() override
    {
        // The base of CMWalk is called directly, as CMWalk's own SetUp would build a window on
        // host(), which has no object behind it yet.
        ConfigTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The registry is a file in the temporary folder, so nothing is read from or written to
        // the registry of the machine.
        registry = std::make_unique<kv::registry::IniRegistry>(dir.filePath(QStringLiteral("registry.ini")));
        ASSERT_TRUE(kv::cmlinks::registerLocalLinkServer(*registry, QStringLiteral("KvActLink"), kvtest::testLinkClassId(),
                                                         QStringLiteral(KVTEST_LINKHOST_SERVER)));
        TKelvaroData::Options o;
        o.serverFolder = kv::ServerFolder::fromStored(f->serverDir());
        // The data module gets a plain pointer. The fixture keeps the registry, which must live
        // longer than the data module.
        o.registry = registry.get();
        o.linkFactory = std::make_shared<kv::cmlinks::LinkObjectFactory>(*registry);
        // The connector goes into the factory before the data module receives it, so that the link
        // can be reached as a server program.
        kv::cmlinks::installLinkServerConnector(*o.linkFactory);
        // The database is the one of the fixture, so setGroup() and stored() work on the same
        // tables as this data module. Its settings are its own, however, which is why the tests
        // reload CONTACTMGR after setting it.
        auto made = TKelvaroData::create(o, f->database());
        ASSERT_TRUE(made) << made.error().toStdString();
        data = std::move(made.value());
        // The pages and the prompter are shared with the fixture, so answers given through
        // f->prompter() reach this host too.
        linkedHost = std::make_unique<WizardHost>(f->registry(), PageContext{data.get(), &f->prompter()});
        window = std::make_unique<TfrmMainForm>(*linkedHost, f->serverDir(), nullptr);
        registerSettingsPageViews(*window);
        registerCMPageViews(*window);
        window->show();
    }
    // Taken down in the reverse order of SetUp, as the window uses the host and the host the data
    // module. The window has to be reset by hand: it belongs to the base class and would otherwise
    // outlive the members below.
    void TearDown() override
    {
        window.reset();
        linkedHost.reset();
        data.reset();
    }
    WizardHost &host() override { return *linkedHost; }
    // Declared in the order of dependence. C++ destroys members from the last to the first, so the
    // registry goes after the data module, and the folder with its file goes last.
    QTemporaryDir dir;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<TKelvaroData> data;
    std::unique_ptr<WizardHost> linkedHost;
};

TEST_P(LinkedWalk, ChoosingAct2013VerifyingItAndMappingItsFields)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // The group was written past this data module, so it is read again to make sure STD is what
    // the pages see.
    data->Settings().ReloadGroup(QStringLiteral("CONTACTMGR"));
    const QString pad = f->serverDir() + QStringLiteral("contacts.pad");
    // An empty file is enough here: the page asks that the file exists, and the test link does not
    // need its contents.
    QFile file(pad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    login();

    click(button(QStringLiteral("Contact Manager")));
    expectPage(pages::cmLinkMenu());
    click(button(QStringLiteral("Settings Wizard")));
    expectPage(pages::cmLinkSelect());
    click(button<QRadioButton>(QStringLiteral("ACT! (2013)")));
    clickNext();
    expectPage(pages::cmActDNConfig());
    type(QStringLiteral("edActPath"), pad);
    type(QStringLiteral("edActUserId"), QStringLiteral("cmuser"));
    type(QStringLiteral("edActPassword"), QStringLiteral("secret"));
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("&Verify"));
    // Given before the click, since a question that comes up during Next has to find its answer
    // ready.
    f->prompter().answer(kv::prompt::Answer::No);
    clickNext();
    expectPage(pages::cmLinkVerify());
    // The link is a program of its own and may take a while. The loop waits up to 50 times 20 ms,
    // about a second, and ends as soon as Next comes on. If it stays off, clickNext() reports it.
    for (int i = 0; i < 50 && !window->nextButton()->isEnabled(); ++i)
        QTest::qWait(20);
    auto *log = child<QTextBrowser>(QStringLiteral("RichView1"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("KvTestLink"))) << log->toPlainText().toStdString();
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("&Save"));
    clickNext();
    expectPage(pages::cmLinkMenu());
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("ACT2013"));
    // Save has written the path typed two pages earlier, which was carried in memory through the
    // verification.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ADN"), QStringLiteral("CMDB_Path")), pad);
    EXPECT_TRUE(showsText(QStringLiteral("Contact Manager: ACT! 2013")));

    // The mappings come from the link's own field list.
    click(button(QStringLiteral("Field Mappings")));
    expectPage(pages::cmMapGeneralFields());
    // This link starts without mappings, so Next stays off until both company and contact are
    // picked.
    EXPECT_FALSE(window->nextButton()->isEnabled());
    auto pickField = [this](const QString &edit, const QString &field) {
        // Set before the click for the same reason as in the picker test above: the modal dialog
        // holds the click until it is closed.
        QTimer::singleShot(0, [field] {
            auto *dialog = qobject_cast<TfrmFieldPicker *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            const auto *rows = dialog->rows();
            for (int i = 0; i < rows->rowCount(); ++i)
                if (rows->index(i, 1).data().toString() == field)
                    dialog->selectRow(i);
            dialog->accept();
        });
        QPushButton *pick = nullptr;
        for (auto *b : view()->findChildren<QPushButton *>())
            if (b->objectName() == edit + QStringLiteral("Button"))
                pick = b;
        click(pick);
    };
    // Just the field is named here. The table comes from the link's list, so Name becomes
    // "Company.Name" while Contact becomes "Contact1.Contact".
    pickField(QStringLiteral("edCompany"), QStringLiteral("Name"));
    pickField(QStringLiteral("edContact"), QStringLiteral("Contact"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("edCompany"))->text(), QStringLiteral("Company.Name"));
    ASSERT_TRUE(window->nextButton()->isEnabled());
    clickNext();
    expectPage(pages::cmMapAdditionalFields());
    pickField(QStringLiteral("edPhone"), QStringLiteral("Phone1"));
    clickNext();
    expectPage(pages::cmMapUserFields());
    clickNext();
    expectPage(pages::cmLinkMenu());
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ADN"), QStringLiteral("MAP_ConCompany")), QStringLiteral("Company.Name"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ADN"), QStringLiteral("MAP_ConName")), QStringLiteral("Contact1.Contact"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ADN"), QStringLiteral("MAP_conPhone")), QStringLiteral("Contact1.Phone1"));
    // The mappings share a group with the path, so Save on the user page must leave the path as it
    // was.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ADN"), QStringLiteral("CMDB_Path")), pad);
    // The picker needed the link for its field list. It is unloaded here, while the data module
    // and the registry still exist.
    data->UnloadCMLink();
}

TEST_P(LinkedWalk, ChoosingGoldMineOnSqlServerThroughItsAlias)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    data->Settings().ReloadGroup(QStringLiteral("CONTACTMGR"));
    // The engine with one SQL Server alias whose database holds GoldMine's CAL table.
    kv::db::DataLink gm;
    // An SQLite file plays the database behind the alias. The alias below names the driver MSSQL,
    // yet its connection text leads to this file.
    gm.provider = kv::db::Provider::SQLite;
    gm.providerName = QStringLiteral("SQLite");
    gm.dataSource = f->serverDir() + QStringLiteral("goldmine.db");
    {
        // The block closes the connection again before the pages open the same file.
        auto c = kv::db::Connection::open(gm, kv::db::OpenMode::CreateIfMissing);
        ASSERT_TRUE(c) << c.error().toStdString();
        ASSERT_TRUE((*c)->execute(QStringLiteral("CREATE TABLE CAL (RECID TEXT)")));
    }
    // An alias is a key below the alias list, and the last part of the key is its name: GoldMine.
    const QString alias = BdeSession::aliasesKey() + QStringLiteral("\\GoldMine");
    ASSERT_TRUE(registry->writeString(bdeKey(), QStringLiteral("CONFIGFILE01"), f->serverDir() + QStringLiteral("idapi.cfg")));
    ASSERT_TRUE(registry->writeString(alias, QStringLiteral("Driver"), QStringLiteral("MSSQL")));
    ASSERT_TRUE(registry->writeString(alias, QStringLiteral("Connection"), kv::db::buildInitString(gm)));
    // The marker file is empty, so its presence is all that can matter.
    QFile marker(f->serverDir() + QStringLiteral("KVGMLINK.DAT"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The folder is made before its path is typed into the page below.
    QDir().mkpath(f->serverDir() + QStringLiteral("license"));

    login();
    click(button(QStringLiteral("Contact Manager")));
    expectPage(pages::cmLinkMenu());
    click(button(QStringLiteral("Settings Wizard")));
    expectPage(pages::cmLinkSelect());
    click(button<QRadioButton>(QStringLiteral("GoldMine SQL (5 - 6.7) *")));
    clickNext();
    expectPage(pages::cmGoldmineSql());
    EXPECT_FALSE(window->nextButton()->isEnabled());
    auto *aliases = child<QComboBox>(QStringLiteral("cbAliasList"));
    ASSERT_NE(aliases, nullptr);
    ASSERT_EQ(aliases->count(), 1);
    aliases->setCurrentIndex(0);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user.
    // The signal is sent by hand so that the page learns of the choice.
    Q_EMIT aliases->activated(0);
    type(QStringLiteral("rzbedGMSQLLicense"), f->serverDir() + QStringLiteral("license/"));
    type(QStringLiteral("rzedtSQLUserName"), QStringLiteral("sa"));
    clickNext();
    expectPage(pages::cmGoldmineLogin());
    // The value joins driver, alias and owner with colons. MSSQL and GoldMine come from the alias
    // made above, while DBO is added without being typed.
    EXPECT_EQ(data->Settings().GetSetting(QStringLiteral("CMLINK.GM"), QStringLiteral("GoldDir")), QStringLiteral("MSSQL:GoldMine:DBO"));
    EXPECT_EQ(data->Settings().GetSetting(QStringLiteral("CMLINK.GM"), QStringLiteral("GM_SQLNAME")), QStringLiteral("sa"));
    // These three are read from memory, because the walk stops at the login page, before a
    // verification and its Save.
    EXPECT_EQ(data->Settings().GetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("GMS"));
}

// LinkedWalk derives from CMWalk but is a suite of its own, so it needs its own instantiation, and
// the tests of CMWalk are not repeated on it.
INSTANTIATE_TEST_SUITE_P(Engines, LinkedWalk, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

INSTANTIATE_TEST_SUITE_P(Engines, CMWalk, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
