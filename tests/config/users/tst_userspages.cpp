// The users and departments page, the department page, the user page and the
// template page, driven over a real database on both engines.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <passwords/userpasswords.h>
#include <secrets/secretbox.h>
#include <settings/kelvarosettings.h>
#include <users/templatedetails.h>
#include <users/userdetails.h>
#include <users/usersdeptsmain.h>

using namespace kv::config;
using kvtest::config::ConfigTest;

// Drives the pages as the wizard would and then reads the tables back with plain SQL, so a test
// covers both what a page shows and what it stored. The session value USERDEPTID tells a detail
// page which record to open, with -1 for a new one, so it is set before the page is shown.
// Refusals make save() return false and leave a text in the fixture's prompter, which the tests
// compare. The tests share the fixture's database, session and host only within one run of one
// test.
class UsersPagesTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it is
        // checked here before the login uses the fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
        f->show<WizardPage>(pages::hub(), false);
    }
    TUsersDeptsMain *usersPage() { return f->show<TUsersDeptsMain>(pages::usersDepts(), true); }
    // The column name is put into the statement text because a bound parameter cannot stand for a
    // column; the id is bound. A NULL column converts to 0 and reads as a right that is not
    // granted.
    bool right(qint64 usersId, const char *column)
    {
        return f->scalar(QStringLiteral("SELECT %1 FROM USERS WHERE USERS_ID = :id").arg(QString::fromLatin1(column)),
                         {{QStringLiteral(":id"), usersId}})
                   .toInt() != 0;
    }
    // Gives the raw value, for checks that must tell NULL from a number such as -1, or that
    // compare text.
    QVariant column(qint64 usersId, const char *name)
    {
        return f->scalar(QStringLiteral("SELECT %1 FROM USERS WHERE USERS_ID = :id").arg(QString::fromLatin1(name)),
                         {{QStringLiteral(":id"), usersId}});
    }
};

TEST_P(UsersPagesTest, TreeListsDepartmentsUsersAndTemplates)
{
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help desk"));
    f->addUser(QStringLiteral("ZED"), QStringLiteral("Zed"), dept, true);
    const qint64 off = f->addUser(QStringLiteral("OFF"), QStringLiteral("Off"), dept, false);
    // A USERS row with a name but no user id or department is listed as a template.
    ASSERT_TRUE(f->database()->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), {{QStringLiteral("OPNAME"), QStringLiteral("Agents")}}));
    auto *page = usersPage();
    ASSERT_NE(page, nullptr);
    // The caption depends on the mode: "&Main" here, "&Return" when the page lists sales people
    // only.
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Main"));
    EXPECT_FALSE(f->host().backButton().visible);
    QStringList texts;
    for (const auto &row : page->rows())
        texts << row.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Zed (ZED)")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Off (OFF)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("User Templates")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Agents")));
    // This test writes no WORKFLOW setting, unlike the next one, and expects neither the sales
    // branch nor the button that adds to it.
    EXPECT_FALSE(texts.contains(QStringLiteral("Sales People")));
    EXPECT_FALSE(page->addSalesPersonEnabled());
    page->setShowDisabled(true);
    const int offRow = page->findRow(TUsersDeptsMain::User, off);
    ASSERT_GE(offRow, 0);
    EXPECT_TRUE(page->rows()[size_t(offRow)].disabled);
    // The filter is remembered in the session, where -1 stands for on.
    EXPECT_EQ(f->data().GetSession(QStringLiteral("USERDEPTSHOWDISABLED")), QStringLiteral("-1"));
    page->focus(offRow);
    EXPECT_EQ(page->editCaption(), QStringLiteral("&Edit User"));
    // The heading is not a record of its own, so focusing it leaves nothing to edit.
    page->focus(page->findRow(TUsersDeptsMain::TemplateGroup, -1));
    EXPECT_FALSE(page->editEnabled());
}

TEST_P(UsersPagesTest, SalesPeopleFromTheWorkflowList)
{
    f->setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("SPMAPTYPE=2"));
    f->setGroup(QStringLiteral("SALESEMAIL"), QStringLiteral("K1=Kim|kim@example.com"));
    // In this mode the rows come from the settings and not from USERS. The mode is put in the
    // session before the page is shown, because it decides what the page lists.
    f->data().SetSession(QStringLiteral("UserDeptsType"), QStringLiteral("SALESONLY"));
    auto *page = usersPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->rows().size(), 2u);
    EXPECT_EQ(page->rows()[1].text, QStringLiteral("(K1) Kim <kim@example.com>"));
    EXPECT_FALSE(page->addButtonsEnabled());
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Return"));
}

TEST_P(UsersPagesTest, DeleteRefusalsAndConfirmations)
{
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    const qint64 empty = f->addDepartment(QStringLiteral("EMPTY"), QStringLiteral("Empty"));
    const qint64 routed = f->addDepartment(QStringLiteral("ROUTED"), QStringLiteral("Routed"));
    const qint64 joe = f->addUser(QStringLiteral("JOE"), QStringLiteral("Joe"), dept, false);
    const qint64 ann = f->addUser(QStringLiteral("ANN"), QStringLiteral("Ann"), dept, true);
    // The second argument is true for a finished inquiry. EMPTY and JOE have only finished ones
    // and ANN has an open one, which gives the different outcomes below: a finished inquiry holds
    // back a department but not a user.
    f->addInquiry(QStringLiteral("EMPTY"), true);
    f->addInquiry(QStringLiteral("JOE"), true);
    f->addInquiry(QStringLiteral("ANN"), false);
    // ROUTED is named only in a line of the priority's e-mail list, as the escalation user is
    // empty, so the refusal has to come from searching that list.
    f->addPriority(QStringLiteral("Urgent"), QString(), QStringLiteral("#CURRENT\r\nROUTED"));
    ASSERT_TRUE(f->database()->insert(QStringLiteral("USERSETTINGS"), QStringLiteral("USERSETTINGS_ID"),
                                      {{QStringLiteral("USERS_ID"), joe}, {QStringLiteral("KEY"), QStringLiteral("X")}}));
    const qint64 tmpl = f->database()->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), {{QStringLiteral("OPNAME"), QStringLiteral("Old template")}}).valueOr(-1);
    // ANN gets the template reference and one right directly in the table, to show what becomes of
    // both once the template is deleted.
    ASSERT_TRUE(f->database()->execute(QStringLiteral("UPDATE USERS SET TEMPLATE_ID = :t, SEC_ADD_INQUIRY = 1 WHERE USERS_ID = :id"),
                                       {{QStringLiteral(":t"), tmpl}, {QStringLiteral(":id"), ann}}));
    auto *page = usersPage();
    ASSERT_NE(page, nullptr);
    page->setShowDisabled(true);
    struct Case {
        int kind;
        qint64 id;
        QString message; // empty: asked and deleted
    };
    const Case cases[] = {
        {TUsersDeptsMain::Department, dept, userstexts::deptHasUsers()}, // its only other user is inactive
        {TUsersDeptsMain::Department, empty, userstexts::deptHasInquiries()}, // a finished inquiry blocks
        {TUsersDeptsMain::Department, routed, userstexts::namedByPriorities().arg(QStringLiteral("department"), QStringLiteral("Urgent"))},
        {TUsersDeptsMain::User, ann, userstexts::userHasInquiries()},
        {TUsersDeptsMain::User, joe, QString()}, // finished inquiries do not block
        {TUsersDeptsMain::Template, tmpl, QString()},
    };
    for (const Case &c : cases) {
        // Clearing drops the texts of the case before, so first() below belongs to this case. A
        // Yes is queued each time, although only a deletion uses it.
        f->prompter().clear();
        f->prompter().answer(kv::prompt::Answer::Yes);
        page->focus(page->findRow(c.kind, c.id));
        page->remove();
        ASSERT_FALSE(f->prompter().texts().isEmpty());
        // An empty message marks a case that must ask and then delete: the first prompt is a
        // confirmation and the row is gone afterwards.
        if (c.message.isEmpty()) {
            EXPECT_EQ(f->prompter().prompts().first().kind, kv::prompt::Kind::Confirmation);
            EXPECT_EQ(page->findRow(c.kind, c.id), -1);
        } else {
            EXPECT_EQ(f->prompter().texts().first(), c.message);
            EXPECT_GE(page->findRow(c.kind, c.id), 0);
            // The Yes queued for a confirmation was never asked for.
            (void)f->prompter().message(kv::prompt::Kind::Information, {}, {}, kv::prompt::Buttons::Ok);
        }
    }
    // Deleting JOE must also remove the settings row inserted for him above.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM USERSETTINGS WHERE USERS_ID = :id"), {{QStringLiteral(":id"), joe}}).toInt(), 0);
    // The template's users keep their rights; their reference now names no template.
    EXPECT_TRUE(right(ann, "SEC_ADD_INQUIRY"));
    EXPECT_EQ(column(ann, "TEMPLATE_ID").toLongLong(), tmpl);
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(ann));
    auto *annPage = f->show<TUserDetails>(pages::userDetails(), true);
    ASSERT_NE(annPage, nullptr);
    // The stored id matches no template any more, so the page falls back to custom rights. That
    // makes the rights editable and shows the one ANN holds in her own row.
    EXPECT_EQ(annPage->templates().value(annPage->templateChoice()).text, TUserDetails::customRights());
    EXPECT_TRUE(annPage->rightsEditable());
    EXPECT_EQ(annPage->rights().node(annPage->rights().find(QStringLiteral("Create New Inquiry"))).state, RightsTree::State::Checked);
}

TEST_P(UsersPagesTest, DepartmentIdChangeCarriesItsInquiriesAndPriorities)
{
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    // One open and one finished inquiry, because the new id has to reach both.
    const qint64 open = f->addInquiry(QStringLiteral("HELP"), false);
    const qint64 done = f->addInquiry(QStringLiteral("HELP"), true);
    // The priority names the department twice: as the escalation user and as one line of the
    // e-mail list. Both must follow the change, while #CURRENT and the plain address in the same
    // list stay as they are.
    const qint64 prio = f->addPriority(QStringLiteral("High"), QStringLiteral("HELP"), QStringLiteral("#CURRENT\r\nHELP\r\nboss@example.com"));
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(dept));
    auto *page = f->show<TDeptDetails>(pages::deptDetails(), true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->deptId(), QStringLiteral("HELP"));
    page->setDeptId(QStringLiteral("SUPPORT")); // the demo folder's department
    EXPECT_FALSE(page->save());
    EXPECT_EQ(f->prompter().texts().last(), userstexts::deptIdTaken());
    // Users and departments share one set of ids, so a department cannot take a user's id either.
    // The new user test checks the opposite direction.
    page->setDeptId(QStringLiteral("ADMIN"));
    EXPECT_FALSE(page->save());
    EXPECT_EQ(f->prompter().texts().last(), userstexts::deptIdIsUser());
    page->setDeptId(QStringLiteral("HELPDESK1")); // nine characters: cut to eight
    EXPECT_EQ(page->deptId(), QStringLiteral("HELPDESK"));
    // An address of nothing but spaces counts as none and is stored as NULL, which the last check
    // of this test reads back.
    page->setDeptEmail(QStringLiteral("   "));
    // Next saves before it leaves, so arriving at the users page shows that the save was not
    // refused.
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), pages::usersDepts());
    for (qint64 inquiry : {open, done})
        EXPECT_EQ(f->scalar(QStringLiteral("SELECT NOPER FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiry}}).toString(),
                  QStringLiteral("HELPDESK"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT ESCUSER FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), prio}}).toString(),
              QStringLiteral("HELPDESK"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT EMAIL FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), prio}}).toString(),
              QStringLiteral("#CURRENT\r\nHELPDESK\r\nboss@example.com"));
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT DEPTEMAIL FROM DEPTS WHERE DEPTS_ID = :id"), {{QStringLiteral(":id"), dept}}).isNull());
}

TEST_P(UsersPagesTest, NewUserPasswordsMustMatchAndAreHashed)
{
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    auto *users = usersPage();
    ASSERT_NE(users, nullptr);
    users->addUser();
    // addUser() moves the host to the detail page itself, so the page is fetched from the host and
    // cast; a null result means another page was opened.
    auto *page = qobject_cast<TUserDetails *>(f->host().currentPage());
    ASSERT_NE(page, nullptr);
    // A new user starts active, with the rights locked and Next disabled until id, name and
    // department are filled in.
    EXPECT_TRUE(page->active());
    EXPECT_FALSE(page->rightsEditable());
    EXPECT_FALSE(f->host().nextButton().enabled);
    page->setUserId(QStringLiteral("SUPPORT")); // a department's id
    page->setUserName(QStringLiteral("Sue"));
    // Any department will do here, as the field only has to be filled. The intended one is chosen
    // by its row id further down.
    page->setDepartment(0);
    EXPECT_TRUE(f->host().nextButton().enabled);
    EXPECT_FALSE(page->save());
    EXPECT_EQ(f->prompter().texts().last(), userdetailtexts::idTakenDept());
    // A taken id is refused before a password can be entered, because accepting a password makes
    // the id read-only.
    page->setUserId(QStringLiteral("ADMIN"));
    EXPECT_FALSE(page->canChangePassword());
    EXPECT_EQ(f->prompter().texts().last(), userdetailtexts::idTakenPassword());
    page->setUserId(QStringLiteral("SUE"));
    ASSERT_TRUE(page->canChangePassword());
    // A pair that differs leaves no password pending and the id still open to change; only the
    // matching pair below locks it.
    EXPECT_FALSE(page->setNewPassword(QStringLiteral("one"), QStringLiteral("two")));
    EXPECT_EQ(f->prompter().texts().last(), userdetailtexts::passwordsDiffer());
    EXPECT_FALSE(page->passwordPending());
    EXPECT_FALSE(page->userIdReadOnly());
    ASSERT_TRUE(page->setNewPassword(QStringLiteral("s3cret"), QStringLiteral("s3cret")));
    EXPECT_TRUE(page->userIdReadOnly());
    page->setCmUserId(QStringLiteral("sue.cm"));
    page->setCmPassword(QStringLiteral("cm-pass"));
    int helpIndex = -1;
    // The list's order is not assumed: the index is found by the department's row id. If it were
    // missing, the index would stay -1 and the DEPTS_ID check below would fail.
    for (int i = 0; i < page->departments().size(); ++i)
        if (page->departments().at(i).value == dept)
            helpIndex = i;
    page->setDepartment(helpIndex);
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), pages::usersDepts());
    const qint64 sue = f->scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = 'SUE'")).toLongLong();
    ASSERT_GT(sue, 0);
    // The plain text column has to stay empty, with the password kept only as an Argon2id hash.
    EXPECT_TRUE(column(sue, "OPPASS").toString().isEmpty());
    EXPECT_TRUE(column(sue, "OPPASSHASH").toString().startsWith(QStringLiteral("$argon2id$")));
    // This password is sealed and not hashed, because the page must be able to give it back, as
    // cmPassword() does below.
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(column(sue, "OP_CM_PASSWORD_PROT").toString()));
    // Saving without choosing a template stores -1, and the page opened again below reads that as
    // custom rights.
    EXPECT_EQ(column(sue, "TEMPLATE_ID").toLongLong(), -1);
    EXPECT_EQ(column(sue, "DEPTS_ID").toLongLong(), dept);
    for (const QString &c : RightsTree::columns())
        EXPECT_FALSE(right(sue, c.toLatin1().constData())) << c.toStdString();
    // The hash is salted, so it cannot be compared with a fixed text; the password check is run
    // against the stored row instead.
    auto check = kv::CheckUserPassword(*f->database(), sue, QStringLiteral("SUE"), QStringLiteral("s3cret"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check.value(), kv::PasswordCheck::Accepted);

    // Opened again: custom rights, editable; the id is read-only.
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(sue));
    auto *again = f->show<TUserDetails>(pages::userDetails(), true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->templates().value(again->templateChoice()).text, TUserDetails::customRights());
    EXPECT_TRUE(again->rightsEditable());
    EXPECT_TRUE(again->userIdReadOnly());
    EXPECT_EQ(again->cmPassword(), QStringLiteral("cm-pass"));
    // The user writing rule: one right under "Known Issues" turns the feature on.
    EXPECT_TRUE(again->toggleRight(again->rights().find(QStringLiteral("Create New Known Issue"))));
    ASSERT_TRUE(again->save());
    EXPECT_TRUE(right(sue, "SEC_ADD_KISS"));
    EXPECT_TRUE(right(sue, "SEC_FEA_KISS"));
}

TEST_P(UsersPagesTest, ANewUserIsSavedBeforeAnotherTabOpens)
{
    f->data().SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("-1"));
    auto *page = f->show<TUserDetails>(pages::userDetails(), true);
    ASSERT_NE(page, nullptr);
    // With nothing filled in, one text asks for all three fields. Once the id is there the rest
    // are asked for singly, the name before the department.
    EXPECT_FALSE(page->changeTab(TUserDetails::SecurityRights));
    EXPECT_EQ(f->prompter().texts().last(), userdetailtexts::needIdNameDept());
    page->setUserId(QStringLiteral("TAB"));
    EXPECT_FALSE(page->changeTab(TUserDetails::SecurityRights));
    EXPECT_EQ(f->prompter().texts().last(), userdetailtexts::needName());
    page->setUserName(QStringLiteral("Tab"));
    EXPECT_FALSE(page->changeTab(TUserDetails::SecurityRights));
    EXPECT_EQ(f->prompter().texts().last(), userdetailtexts::needDept());
    page->setDepartment(0);
    ASSERT_TRUE(page->changeTab(TUserDetails::SecurityRights));
    // The tab change has saved the user: it now has a row id, its rights are unlocked, and the
    // session has moved from -1 to that id, so showing the page again would open this user and not
    // another new one.
    EXPECT_GT(page->usersId(), 0);
    EXPECT_TRUE(page->rightsEditable());
    EXPECT_EQ(f->data().GetSession(QStringLiteral("USERDEPTID")), QString::number(page->usersId()));
}

TEST_P(UsersPagesTest, TemplateApplyAndDetach)
{
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    const qint64 ann = f->addUser(QStringLiteral("ANN"), QStringLiteral("Ann"), dept, true);
    const qint64 bob = f->addUser(QStringLiteral("BOB"), QStringLiteral("Bob"), dept, true);
    const qint64 off = f->addUser(QStringLiteral("OFF"), QStringLiteral("Off"), dept, false);

    auto *users = usersPage();
    users->addTemplate();
    auto *page = qobject_cast<TTemplateDetails *>(f->host().currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(f->host().nextButton().enabled);
    page->setName(QStringLiteral("Agents"));
    EXPECT_TRUE(f->host().nextButton().enabled);
    // The inactive user is not offered.
    for (const auto &u : page->users())
        EXPECT_NE(u.usersId, off);
    // The rights and the attached user are set while the template is still unsaved. Leaving with
    // Next stores the template and copies its rights to the user.
    page->toggleRight(page->rights().find(QStringLiteral("Create New Known Issue")));
    page->toggleRight(page->rights().find(QStringLiteral("Edit Time Values")));
    for (int i = 0; i < page->users().size(); ++i)
        if (page->users().at(i).usersId == ann)
            page->setAttached(i, true);
    f->host().btnNextClick();
    ASSERT_EQ(f->host().currentClassName(), pages::usersDepts());
    // Saving leaves the new template's id in the session, which is how the test learns it.
    const qint64 agents = f->data().GetSession(QStringLiteral("USERDEPTID")).toLongLong();
    ASSERT_GT(agents, 0);
    // A template is kept in USERS as well, but belongs to no department.
    EXPECT_TRUE(column(agents, "DEPTS_ID").isNull());
    // The template writing rule: the first child decides the shared columns.
    for (qint64 id : {agents, ann}) {
        // On the user page, ticking this same right also sets SEC_FEA_KISS. Here only SEC_ADD_KISS
        // is set, and the attached user gets exactly the template's values.
        EXPECT_TRUE(right(id, "SEC_ADD_KISS"));
        EXPECT_FALSE(right(id, "SEC_FEA_KISS"));
        EXPECT_TRUE(right(id, "SEC_TIME_VALUE"));
        EXPECT_FALSE(right(id, "SEC_EDIT_TIME"));
    }
    EXPECT_EQ(column(ann, "TEMPLATE_ID").toLongLong(), agents);
    // BOB was not attached, so the template's save must leave his row alone.
    EXPECT_FALSE(right(bob, "SEC_ADD_KISS"));

    // A second template may not take the same name.
    f->data().SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("-1"));
    auto *second = f->show<TTemplateDetails>(pages::templateDetails(), true);
    second->setName(QStringLiteral("Agents"));
    EXPECT_FALSE(second->save());
    EXPECT_EQ(f->prompter().texts().last(), TTemplateDetails::nameTaken());

    // The user page shows the template read-only; choosing it for Bob copies its rights.
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(ann));
    auto *annPage = f->show<TUserDetails>(pages::userDetails(), true);
    EXPECT_EQ(annPage->templates().value(annPage->templateChoice()).value, agents);
    EXPECT_FALSE(annPage->rightsEditable());
    // While a template supplies the rights, the toggle refuses and returns false.
    EXPECT_FALSE(annPage->toggleRight(0));
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(bob));
    auto *bobPage = f->show<TUserDetails>(pages::userDetails(), true);
    // The choices also hold the custom rights entry, so the template is found by its id and not by
    // a fixed position.
    for (int i = 0; i < bobPage->templates().size(); ++i)
        if (bobPage->templates().at(i).value == agents)
            bobPage->setTemplateChoice(i);
    ASSERT_TRUE(bobPage->save());
    EXPECT_EQ(column(bob, "TEMPLATE_ID").toLongLong(), agents);
    EXPECT_TRUE(right(bob, "SEC_ADD_KISS"));
    // The user page's reading shows the feature checked, and its writing stores it.
    EXPECT_TRUE(right(bob, "SEC_FEA_KISS"));

    // Detach Ann: she keeps the template's last rights as custom rights.
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(agents));
    auto *edit = f->show<TTemplateDetails>(pages::templateDetails(), true);
    ASSERT_EQ(edit->name(), QStringLiteral("Agents"));
    for (int i = 0; i < edit->users().size(); ++i)
        if (edit->users().at(i).usersId == ann) {
            EXPECT_TRUE(edit->users().at(i).checked);
            edit->setAttached(i, false);
        }
    ASSERT_TRUE(edit->save());
    // Detaching clears the reference to NULL, where a new user without a template gets -1. Both
    // open as custom rights.
    EXPECT_TRUE(column(ann, "TEMPLATE_ID").isNull());
    EXPECT_TRUE(right(ann, "SEC_ADD_KISS"));
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(ann));
    auto *custom = f->show<TUserDetails>(pages::userDetails(), true);
    EXPECT_EQ(custom->templates().value(custom->templateChoice()).text, TUserDetails::customRights());
    EXPECT_TRUE(custom->rightsEditable());
}

// The client modules a user may use are one USERSETTINGS row; the user page
// writes it with every save: a new user gets every module, or the list of the
// rights template chosen for it; a stored user's list is edited there.
TEST_P(UsersPagesTest, TheModuleListIsWrittenWithTheUser)
{
    // The names stand in the order the page writes them; shorter lists keep this order whatever
    // the order of the stored text.
    const QString all = QStringLiteral("BUGS;CONTACTS;EMAIL;HISTORY;HOTTIPS;CURRENT;RMA;INFOBASE;SENDEMAIL");
    // Counting the rows shows whether a save updated the existing row or added a second one, which
    // reading the list alone would not reveal.
    auto moduleRows = [this](qint64 usersId) {
        return f->scalar(QStringLiteral("SELECT COUNT(*) FROM USERSETTINGS WHERE USERS_ID = :id AND KEY = 'TABSECURITY'"),
                         {{QStringLiteral(":id"), usersId}})
            .toInt();
    };
    auto moduleList = [this](qint64 usersId) {
        return f->scalar(QStringLiteral("SELECT DATA FROM USERSETTINGS WHERE USERS_ID = :id AND KEY = 'TABSECURITY'"),
                         {{QStringLiteral(":id"), usersId}})
            .toString();
    };
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    int helpIndex = -1;

    // A new user: every module, written on the first save.
    f->data().SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("-1"));
    auto *page = f->show<TUserDetails>(pages::userDetails(), true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->modules().join(QLatin1Char(';')), all);
    for (int i = 0; i < page->departments().size(); ++i)
        if (page->departments().at(i).value == dept)
            helpIndex = i;
    page->setUserId(QStringLiteral("NEWBIE"));
    page->setUserName(QStringLiteral("New Agent"));
    page->setDepartment(helpIndex);
    ASSERT_TRUE(page->save());
    const qint64 newbie = page->usersId();
    EXPECT_EQ(moduleRows(newbie), 1);
    EXPECT_EQ(moduleList(newbie), all);
    // The row carries the user's text id beside the numeric one; the last check of this test
    // searches by it.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT OPERID FROM USERSETTINGS WHERE USERS_ID = :id AND KEY = 'TABSECURITY'"),
                        {{QStringLiteral(":id"), newbie}})
                  .toString(),
              QStringLiteral("NEWBIE"));

    // Opened again: the stored list, edited and written back in the same row.
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(newbie));
    page = f->show<TUserDetails>(pages::userDetails(), true);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->moduleAllowed(QStringLiteral("HISTORY")));
    page->setModuleAllowed(QStringLiteral("HISTORY"), false);
    // Given in lower case to show that module names match without regard to case. With HISTORY and
    // RMA taken out, seven of the nine names remain.
    page->setModuleAllowed(QStringLiteral("rma"), false);
    ASSERT_TRUE(page->save());
    EXPECT_EQ(moduleRows(newbie), 1);
    EXPECT_EQ(moduleList(newbie), QStringLiteral("BUGS;CONTACTS;EMAIL;HOTTIPS;CURRENT;INFOBASE;SENDEMAIL"));

    // A rights template with a module list of its own hands it to the user it is chosen for.
    auto templateId = f->database()->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), {{QStringLiteral("OPNAME"), QStringLiteral("Front Desk")}});
    ASSERT_TRUE(templateId.ok()) << templateId.error().toStdString();
    // The list is stored in mixed case and out of the page's order, so the checks below can show
    // how it is normalized.
    ASSERT_TRUE(f->database()
                    ->insert(QStringLiteral("USERSETTINGS"), QStringLiteral("USERSETTINGS_ID"),
                             {{QStringLiteral("USERS_ID"), *templateId},
                              {QStringLiteral("KEY"), QStringLiteral("TABSECURITY")},
                              {QStringLiteral("DATA"), QStringLiteral("current;Email")}})
                    .ok());
    f->data().SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("-1"));
    page = f->show<TUserDetails>(pages::userDetails(), true);
    ASSERT_NE(page, nullptr);
    page->setUserId(QStringLiteral("DESK"));
    page->setUserName(QStringLiteral("Desk Agent"));
    page->setDepartment(helpIndex);
    for (int i = 0; i < page->templates().size(); ++i)
        if (page->templates().at(i).value == *templateId)
            page->setTemplateChoice(i);
    // Choosing the template replaces the new user's full list at once, before any save. The stored
    // "current;Email" becomes EMAIL, CURRENT: upper case and in the page's order.
    EXPECT_EQ(page->modules(), (QStringList{QStringLiteral("EMAIL"), QStringLiteral("CURRENT")}));
    ASSERT_TRUE(page->save());
    EXPECT_EQ(moduleList(page->usersId()), QStringLiteral("EMAIL;CURRENT"));
    EXPECT_EQ(moduleList(*templateId), QStringLiteral("current;Email")) << "the template's own list is left alone";

    // A user made before users got a module list: offered every module, and
    // the next save writes the list.
    const qint64 old = f->addUser(QStringLiteral("OLDHAND"), QStringLiteral("Old Hand"), dept);
    // Confirms the starting point: the fixture's addUser() writes no module row, so the one found
    // later comes from the page's save.
    ASSERT_EQ(moduleRows(old), 0);
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(old));
    page = f->show<TUserDetails>(pages::userDetails(), true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->modules().join(QLatin1Char(';')), all);
    // Nothing was changed on the page, yet the save must still write the full list.
    ASSERT_TRUE(page->save());
    EXPECT_EQ(moduleList(old), all);

    // A refused save writes no list.
    f->data().SetSession(QStringLiteral("USERDEPTID"), QStringLiteral("-1"));
    page = f->show<TUserDetails>(pages::userDetails(), true);
    page->setUserId(QStringLiteral("HELP")); // the department's id
    page->setUserName(QStringLiteral("Clash"));
    page->setDepartment(helpIndex);
    EXPECT_FALSE(page->save());
    // The refused user has no row id to search by, so the text id is used.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM USERSETTINGS WHERE OPERID = 'HELP'")).toInt(), 0);
}

TEST_P(UsersPagesTest, AccountChoiceIsStoredPerUser)
{
    // The page builds its account list from this setting, so it is written before the page is
    // shown. Each entry's ManagedEmailAddress is the address offered to the user.
    f->setGroup(QStringLiteral("POSTOFFICE"),
                QStringLiteral("MultipleSmtp=-1\r\nSmtpAccounts={\"a\":{\"ManagedEmailAddress\":\"help@example.com\"},"
                               "\"b\":{\"ManagedEmailAddress\":\"sales@example.com\"}}"));
    const qint64 dept = f->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help"));
    const qint64 ann = f->addUser(QStringLiteral("ANN"), QStringLiteral("Ann"), dept, true);
    f->data().SetSession(QStringLiteral("USERDEPTID"), QString::number(ann));
    auto *page = f->show<TUserDetails>(pages::userDetails(), true);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->accountsTabVisible());
    ASSERT_EQ(page->accounts().size(), 2);
    page->setAccountAllowed(0, true);
    page->setAccountAllowed(1, true);
    // Two allowed accounts without a default are refused, and the page switches to the accounts
    // tab where the choice is missing.
    EXPECT_FALSE(page->save());
    EXPECT_EQ(f->prompter().texts().last(), userdetailtexts::needDefaultAccount());
    EXPECT_EQ(page->currentTab(), TUserDetails::EMailAccounts);
    // Given with capitals to show that the address is matched without regard to case; the stored
    // form keeps the spelling of the setting.
    page->setDefaultAccount(QStringLiteral("SALES@example.com"));
    ASSERT_TRUE(page->save());
    const QString json = f->scalar(QStringLiteral("SELECT DATA FROM USERSETTINGS WHERE OPERID = 'ANN' AND KEY = 'SmtpAccounts'")).toString();
    EXPECT_EQ(json, QStringLiteral("{\"help@example_com\":{\"allow\":true},\"sales@example_com\":{\"allow\":true,\"default\":true}}"));
    auto *again = f->show<TUserDetails>(pages::userDetails(), true);
    EXPECT_TRUE(again->accounts().at(0).allowed);
    // Reading turns the key back into the account's real address, with its dot.
    EXPECT_EQ(again->defaultAccount(), QStringLiteral("sales@example.com"));
}

// Each test above runs once per engine, with its own SetUp, so the SQL written here has to work on
// both.
INSTANTIATE_TEST_SUITE_P(Engines, UsersPagesTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
