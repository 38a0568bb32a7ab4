// The configuration window driven offscreen over a real database on both
// engines: every page through its view, and the administrator's walk from
// the login to a new user whose template rights the client then applies.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <client/shell/start/actionrules.h>
#include <client/shell/start/logincontroller.h>
#include <users/templatedetails.h>
#include <users/userdetails.h>
#include <users/usersdeptsmain.h>
#include <users/usersroles.h>
#include <config/widgets/changepassworddlg.h>
#include <config/widgets/mainform.h>
#include <config/widgets/pageviews.h>
#include <launcher/recordinglauncher.h>
#include <config/widgets/rightstreeview.h>

#include <tables/kelvarodm.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// The rows of a model's tree with that display text.
QModelIndexList find(const QAbstractItemModel *model, const QString &text,
                     Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchRecursive)
{
    // An empty model has no first row to start the search from, so the answer is an empty list.
    // Callers that take first() of the result need a row with that text to exist.
    if (model->rowCount() == 0)
        return {};
    // The -1 asks for every hit instead of stopping at the first. The default flags go down into
    // child rows; a caller that passes Qt::MatchExactly alone sees top-level rows only, which the
    // department test uses to show where a row sits.
    return model->match(model->index(0, 0), Qt::DisplayRole, text, -1, flags);
}

// Fixture for the window tests. It puts a real main form over the host in f, and the tests work it
// as a user would: they find widgets in the current page view by object name or caption, click and
// type, then read the host's current page and the prompter's recorded texts.
class ConfigWindowTest : public ConfigTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure inside the base ends just the base's own SetUp, so this one has
        // to ask for it and return before it uses f.
        ConfigTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<TfrmMainForm>(f->host(), f->serverDir(), nullptr);
        window->show();
    }
    // The form was built over the host inside f, so it is destroyed here, ahead of the fixture's
    // members. After an early return from SetUp the pointer is null and reset() does nothing.
    void TearDown() override { window.reset(); }

    // Asked for on each call because the view changes with the page. Tests look widgets up again
    // after a page change instead of keeping old pointers.
    QWidget *view() const { return window->pageView(); }
    template <typename W>
    W *child(const QString &name) const
    {
        // With no view, or no widget of that type and name, the result is null, which type() and
        // click() turn into a test failure.
        return view() ? view()->findChild<W *>(name) : nullptr;
    }
    QPushButton *button(const QString &text) const
    {
        // Captions are compared raw, mnemonic sign included: "Add &User" finds the button, "Add
        // User" would not. The first match wins, and a page must be showing.
        for (auto *b : view()->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    void type(QLineEdit *edit, const QString &text)
    {
        // An ASSERT in a helper leaves the helper and not the test, so the calling test runs on
        // after this failure.
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Selecting the old text makes the first key replace it, so a second type() on the same
        // field does not append. Typing ADMIN and later LEVEL2 into the department id leaves
        // LEVEL2.
        edit->selectAll();
        // Real key events run the field's own input handling, which setText() would partly bypass;
        // the login test relies on this when "admin" turns into "ADMIN".
        QTest::keyClicks(edit, text);
    }
    void click(QAbstractButton *b)
    {
        ASSERT_NE(b, nullptr);
        // A mouse click on a disabled button has no effect, so without this check the test would
        // fail later and in a less clear place.
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        // Delivers whatever the click has posted, so the page is settled before the caller looks
        // at it.
        QApplication::processEvents();
    }
    void clickNext() { click(window->nextButton()); }
    // A click on the check of a right in a rights tree view.
    void checkRight(const QString &caption)
    {
        auto *tree = view()->findChild<RightsTreeView *>();
        ASSERT_NE(tree, nullptr);
        const auto found = find(tree->model(), caption);
        // The caption must be unique in the whole tree; with two hits it would be unclear which
        // right was meant.
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        // Emitting the view's signal spares the test from scrolling to the row and aiming at its
        // check box. The handler behind the signal still has to change the model, which the next
        // line reads back.
        Q_EMIT tree->clicked(found.first());
        EXPECT_EQ(found.first().data(Qt::CheckStateRole), Qt::Checked) << caption.toStdString();
    }
    void login()
    {
        f->host().ShowPage(pages::login(), false);
        type(child<QLineEdit>(QStringLiteral("edOperId")), QStringLiteral("admin"));
        type(child<QLineEdit>(QStringLiteral("edPassword")), f->adminPassword());
        clickNext();
        // The tests that call login() go on to click hub buttons, so a refused login is reported
        // here.
        ASSERT_EQ(f->host().currentClassName(), pages::hub());
    }

    std::unique_ptr<TfrmMainForm> window;
};

} // namespace

TEST_P(ConfigWindowTest, LoginViewRefusesAndEmptiesTheFields)
{
    f->host().ShowPage(pages::login(), false);
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("Ok"));
    // With both fields empty there is nothing to check, so the button stays off until an id and a
    // password are typed.
    EXPECT_FALSE(window->nextButton()->isEnabled());
    EXPECT_EQ(window->backButton()->text(), QStringLiteral("Cancel"));
    auto *user = child<QLineEdit>(QStringLiteral("edOperId"));
    type(user, QStringLiteral("admin"));
    EXPECT_EQ(user->text(), QStringLiteral("ADMIN"));
    type(child<QLineEdit>(QStringLiteral("edPassword")), QStringLiteral("nope"));
    clickNext();
    // The whole list is compared, so a second prompt would fail the test as well as a wrong text.
    EXPECT_EQ(f->prompter().texts(), QStringList{QStringLiteral("Invalid Login")});
    // The field is looked up afresh, so the check does not depend on the widget from before the
    // refused login still being the one on show.
    EXPECT_TRUE(child<QLineEdit>(QStringLiteral("edOperId"))->text().isEmpty());
    EXPECT_FALSE(window->nextButton()->isEnabled());
    // Esc presses Cancel, which ends the program.
    window->activateWindow();
    // Activation is asynchronous, so the key is sent after the window system has made the window
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_P(ConfigWindowTest, TheCloseBoxEndsTheProgram)
{
    f->host().ShowPage(pages::login(), false);
    bool ended = false;
    // The flag is read right after close() without running the event loop, so the signal has to be
    // emitted while the close is being handled.
    QObject::connect(&f->host(), &kv::config::WizardHost::closeProgramRequested, [&ended] { ended = true; });
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(ended);
}

TEST_P(ConfigWindowTest, HubAreasAndTheirPages)
{
    login();
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("&Exit"));
    // The hub has nowhere to go back to, so the back button is hidden and the next button serves
    // as the exit.
    EXPECT_FALSE(window->backButton()->isVisible());
    struct Area {
        QString button;
        QString page;
    };
    const Area areas[] = {{QStringLiteral("Users and Departments"), pages::usersDepts()},
                          {QStringLiteral("Priorities and Escalation"), pages::priorities()},
                          {QStringLiteral("Kelvaro Services"), pages::servicesNotInstalled()},
                          {QStringLiteral("Categories and Products"), pages::categories()},
                          {QStringLiteral("Optional Features"), pages::optionalFeatures()},
                          {QStringLiteral("Advanced Settings"), pages::advanced()},
                          {QStringLiteral("Contact Manager"), pages::cmLinkMenu()}};
    for (const Area &a : areas) {
        click(button(a.button));
        // Names are compared without case here, while the hub check below is exact.
        EXPECT_EQ(f->host().currentClassName().toUpper(), a.page.toUpper()) << a.button.toStdString();
        clickNext(); // "&Main" on the users page, the seam pages' one button goes back
        // The next pass looks for its button in the hub's view, so the loop cannot go on from
        // another page.
        ASSERT_EQ(f->host().currentClassName(), pages::hub()) << a.button.toStdString();
    }
    // Back on the hub the same button ends the program instead of going back to a page.
    clickNext();
    EXPECT_FALSE(window->isVisible());
}

TEST_P(ConfigWindowTest, APageBuiltElsewhereReplacesItsSeamAndBringsItsView)
{
    // A settings area registered after the seams, with a view of its own.
    f->registry().add(pages::advanced(), [](const PageContext &c) {
        // A local page type is enough because the factory is its one user. NextPageEvent() returns
        // to the hub itself, which is what the click on Next at the end of the test relies on.
        struct Advanced : WizardPage {
            explicit Advanced(const PageContext &c) : WizardPage(pages::advanced(), c) {}
            bool hasNextPage() const override { return true; }
            void NextPageEvent() override { manager().BackToPage(pages::hub()); }
        };
        return std::make_unique<Advanced>(c);
    });
    // The view is registered under the same page name as the factory, which is how the two are
    // paired. Giving the widget the parent leaves its ownership to Qt.
    window->registerPageView(pages::advanced(), [](WizardPage &, QWidget *parent) {
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("AdvancedView"));
        return w;
    });
    login();
    click(button(QStringLiteral("Advanced Settings")));
    // The object name is set in the function above and nowhere else in this test, so it shows that
    // the registered view is in use.
    EXPECT_EQ(view()->objectName(), QStringLiteral("AdvancedView"));
    clickNext();
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
}

TEST_P(ConfigWindowTest, ConfigSelectOpensTheChosenArea)
{
    login();
    f->host().ShowPage(pages::configSelect(), true);
    EXPECT_FALSE(window->nextButton()->isEnabled());
    auto *list = view()->findChild<QListView *>();
    ASSERT_NE(list, nullptr);
    // Row 1 is the second entry, the one that leads to the schedule page. Making it current has to
    // enable Next, since click() refuses a disabled button.
    list->setCurrentIndex(list->model()->index(1, 0));
    clickNext();
    EXPECT_EQ(f->host().currentClassName(), pages::scheduleMain());
    clickNext(); // back to the marked select page
    EXPECT_EQ(f->host().currentClassName(), pages::configSelect());
}

TEST_P(ConfigWindowTest, DepartmentPageRefusesATakenIdAndSaves)
{
    login();
    click(button(QStringLiteral("Users and Departments")));
    click(button(QStringLiteral("Add &Department")));
    ASSERT_EQ(f->host().currentClassName(), pages::deptDetails());
    EXPECT_FALSE(window->nextButton()->isEnabled());
    // ADMIN is the id of an existing user. Users and departments share one set of ids, so a
    // department may not take it.
    type(child<QLineEdit>(QStringLiteral("edDeptId")), QStringLiteral("ADMIN"));
    type(child<QLineEdit>(QStringLiteral("edDeptName")), QStringLiteral("Second line"));
    clickNext();
    EXPECT_EQ(f->prompter().texts().last(), userstexts::deptIdIsUser());
    // The refusal keeps the page and the typed name, so a new id is enough to save.
    type(child<QLineEdit>(QStringLiteral("edDeptId")), QStringLiteral("LEVEL2"));
    clickNext();
    ASSERT_EQ(f->host().currentClassName(), pages::usersDepts());
    auto *tree = child<QTreeView>(QStringLiteral("vstList"));
    ASSERT_NE(tree, nullptr);
    // Without the recursive flag this counts top-level rows, so the new department must not sit
    // beneath another one.
    EXPECT_EQ(find(tree->model(), QStringLiteral("Second line"), Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(find(tree->model(), QStringLiteral("Second line")).first().data(int(UsersDeptsRole::IsGroup)).toBool());
}

TEST_P(ConfigWindowTest, MismatchedPasswordsAreRefusedInTheDialog)
{
    login();
    click(button(QStringLiteral("Users and Departments")));
    click(button(QStringLiteral("Add &User")));
    ASSERT_EQ(f->host().currentClassName(), pages::userDetails());
    type(child<QLineEdit>(QStringLiteral("edUserId")), QStringLiteral("MIX"));
    // The click below opens a modal dialog and does not return until it closes. The timer is
    // therefore set first, and fires inside the dialog's own event loop, where activeModalWidget()
    // finds it.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TChangePasswordDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->passwordEdit()->setText(QStringLiteral("abc"));
        dialog->confirmationEdit()->setText(QStringLiteral("abd"));
        dialog->accept();
    });
    click(view()->findChild<QPushButton *>(QStringLiteral("btnChangePassword")));
    auto *page = qobject_cast<TUserDetails *>(f->host().currentPage());
    EXPECT_EQ(f->prompter().texts().last(), userdetailtexts::passwordsDiffer());
    // A refused pair leaves nothing to be saved, and the user id stays editable. In the walk below
    // an accepted password locks the id.
    EXPECT_FALSE(page->passwordPending());
    EXPECT_FALSE(child<QLineEdit>(QStringLiteral("edUserId"))->isReadOnly());
}

TEST_P(ConfigWindowTest, AdministratorWalkGivesANewUserTheTemplateRights)
{
    login();
    click(button(QStringLiteral("Users and Departments")));

    // A template with two inquiry rights.
    click(button(QStringLiteral("Add User &Template")));
    ASSERT_EQ(f->host().currentClassName(), pages::templateDetails());
    type(child<QLineEdit>(QStringLiteral("edTemplateName")), QStringLiteral("First line"));
    // Two rights are checked and the others left alone, so the end of the test can tell a copied
    // template from a user who simply got everything.
    checkRight(QStringLiteral("Create New Inquiry"));
    checkRight(QStringLiteral("Refer Inquiry"));
    clickNext();
    ASSERT_EQ(f->host().currentClassName(), pages::usersDepts());

    // A department.
    click(button(QStringLiteral("Add &Department")));
    type(child<QLineEdit>(QStringLiteral("edDeptId")), QStringLiteral("FIRST"));
    // The department has the same name as the template. They are picked from different boxes,
    // cbDepts and cbTemplates, so the texts do not clash.
    type(child<QLineEdit>(QStringLiteral("edDeptName")), QStringLiteral("First line"));
    clickNext();
    ASSERT_EQ(f->host().currentClassName(), pages::usersDepts());

    // A user in it, with a password and the template.
    click(button(QStringLiteral("Add &User")));
    ASSERT_EQ(f->host().currentClassName(), pages::userDetails());
    type(child<QLineEdit>(QStringLiteral("edUserId")), QStringLiteral("NEWBIE"));
    type(child<QLineEdit>(QStringLiteral("edUserName")), QStringLiteral("New Bie"));
    auto *depts = child<QComboBox>(QStringLiteral("cbDepts"));
    ASSERT_NE(depts, nullptr);
    // findText() gives -1 for a missing name, and setting that clears the choice instead of
    // failing here.
    depts->setCurrentIndex(depts->findText(QStringLiteral("First line")));
    // Queued before the click for the same reason as in the mismatch test; this time the two
    // entries agree.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TChangePasswordDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->passwordEdit()->setText(QStringLiteral("welcome1"));
        dialog->confirmationEdit()->setText(QStringLiteral("welcome1"));
        dialog->accept();
    });
    click(view()->findChild<QPushButton *>(QStringLiteral("btnChangePassword")));
    EXPECT_TRUE(child<QLineEdit>(QStringLiteral("edUserId"))->isReadOnly());
    auto *tabs = child<QTabWidget>(QStringLiteral("RzPageControl1"));
    tabs->setCurrentIndex(TUserDetails::SecurityRights); // saves the new user first
    QApplication::processEvents();
    // If the save is refused the page does not stay on the rights tab, so the index tells whether
    // it worked, and the prompts are printed as the reason.
    ASSERT_EQ(tabs->currentIndex(), int(TUserDetails::SecurityRights)) << f->prompter().texts().join(QLatin1Char('|')).toStdString();
    auto *templates = child<QComboBox>(QStringLiteral("cbTemplates"));
    templates->setCurrentIndex(templates->findText(QStringLiteral("First line")));
    QApplication::processEvents();
    auto *tree = view()->findChild<RightsTreeView *>();
    // Choosing the template must show its rights in the user's tree before anything is saved.
    EXPECT_EQ(find(tree->model(), QStringLiteral("Create New Inquiry")).first().data(Qt::CheckStateRole), Qt::Checked);
    clickNext();
    ASSERT_EQ(f->host().currentClassName(), pages::usersDepts());
    // The search is recursive because a user's row hangs below a department. The row text joins
    // name and id, here "New Bie" and "NEWBIE".
    EXPECT_EQ(find(child<QTreeView>(QStringLiteral("vstList"))->model(), QStringLiteral("New Bie (NEWBIE)")).size(), 1);

    // The new user logs in to the client and gets the template's rights.
    kv::prompt::ScriptedPrompter clientPrompter;
    // The client gets a prompter of its own, so its messages stay apart from those of the
    // configuration pages.
    kv::client::LoginController client(f->database(), clientPrompter);
    // Lower case on purpose: the id was saved as NEWBIE and the login has to find it all the same.
    client.setUserName(QStringLiteral("newbie"));
    client.setPassword(QStringLiteral("welcome1"));
    ASSERT_TRUE(client.accept()) << clientPrompter.texts().join(QLatin1Char('|')).toStdString();
    auto user = client.user();
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->SEC_ADD_INQUIRY().AsBoolean());
    EXPECT_TRUE(user->SEC_REFER_INQUIRY().AsBoolean());
    // Rights the template did not contain must stay off.
    EXPECT_FALSE(user->SEC_DELETE_INQUIRY().AsBoolean());
    EXPECT_FALSE(user->SEC_FEA_KISS().AsBoolean());
    kv::client::InquiryActionInput input;
    // Pretends that an inquiry is selected, so the outcome for refer and delete rests on the
    // user's rights.
    input.currentRow = true;
    input.mayAdd = user->SEC_ADD_INQUIRY().AsBoolean();
    input.mayRefer = user->SEC_REFER_INQUIRY().AsBoolean();
    input.mayDelete = user->SEC_DELETE_INQUIRY().AsBoolean();
    const auto actions = kv::client::inquiryActionsEnabled(input);
    EXPECT_TRUE(actions.value(QStringLiteral("act_Refer")));
    EXPECT_FALSE(actions.value(QStringLiteral("act_DeleteInquiry")));
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigWindowTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

// A plain test, run once and not per engine, because ConfigFolders brings its own host and the
// help button needs no engine parameter. It builds its own window, as the fixture's has no
// launcher.
TEST(ConfigWindowHelp, HelpOpensTheManualAndReportsAFailure)
{
    kvtest::config::ConfigFolders f;
    ASSERT_TRUE(f.valid()) << f.error().toStdString();
    kv::launch::RecordingLauncher launcher;
    TfrmMainForm window(f.host(), f.serverDir(), &launcher);
    // The failure text goes to the scripted prompter, where it can be read.
    window.setPrompter(&f.prompter());
    f.host().ShowPage(pages::login(), false);
    window.btnHelpClick();
    ASSERT_EQ(launcher.records().size(), 1);
    // The path is joined to serverDir() without a separator, so serverDir() has to end with one.
    EXPECT_EQ(launcher.records().first().target, f.serverDir() + QStringLiteral("Documentation/KVADMINGUIDE50.PDF"));
    launcher.failNext(QStringLiteral("no PDF reader"));
    window.btnHelpClick();
    // A count of one covers both clicks: the first, which opened the manual, must not have
    // prompted.
    ASSERT_EQ(f.prompter().texts().size(), 1);
    EXPECT_TRUE(f.prompter().texts().first().startsWith(QStringLiteral("Unable to display online help.")));
}
