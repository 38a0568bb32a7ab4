// KvStatusConfig's window driven offscreen through every page: the settings
// it saves are published by the generator; a letter-case edit is saved; each
// page is saved as a gallery picture.

#include "statusfixture.h"

#include <statusconfig/qualifyeditors.h>
#include <statusconfigwidgets/statusconfigmain.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <secrets/secretbox.h>
#include <status/settings/statussettings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kvtest;
using namespace kv::status;

namespace {

// The editors get a bare pointer to the fixture's registry, so the server has to be declared
// before them, as in both tests. A failed create is recorded here and handed back as null, which
// the callers assert on before going further.
std::unique_ptr<TQualifyEditors> editorsFor(StatusServer &s)
{
    TQualifyEditors::Setup setup;
    setup.registry = s.registry.get();
    // Whatever the two arguments are, the same two contact fields come back, so the filter grid
    // has known fields to offer without a contact database.
    setup.contactFields = [](const QString &, const QString &) -> kv::Result<QList<ContactManagerField>> {
        return QList<ContactManagerField>{{QStringLiteral("City"), QStringLiteral("CITY")}, {QStringLiteral("Company"), QStringLiteral("COMPANY")}};
    };
    auto q = TQualifyEditors::create(setup);
    EXPECT_TRUE(q.ok());
    return q.ok() ? std::move(*q) : nullptr;
}

// The window stays shown at 640 by 480 afterwards. Pending events are handled before the grab, so
// that layout and painting have caught up with the page. The result of the save is dropped: a
// picture that cannot be written does not fail a test.
void picture(TMain &window, const QString &name)
{
    window.resize(640, 480);
    window.show();
    QApplication::processEvents();
    (void)window.grab().save(galleryFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The cast gives null when the current frame is of another class, so a null check on the result
// also checks which page is open. Fetch it again after each page change.
template <typename T>
T *page(TMain &window)
{
    return qobject_cast<T *>(window.currentFrame());
}

} // namespace

// One window goes through the pages in order, and each step needs the one before it. The page
// checks after Next are mostly ASSERTs, because a page that did not open would make the following
// cast null. Values entered on the way come back at the end as assertions on the generated site.
TEST(StatusConfigWindow, AWalkThroughEveryPageIsPublishedByTheGenerator)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    auto q = editorsFor(s);
    ASSERT_TRUE(q);
    // The window is built on the editors, the prompter and the launcher, so all three are declared
    // first and thereby destroyed after it.
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    TMain window(*q, prompter, launcher, s.dir.filePath(QStringLiteral("programs")));
    EXPECT_EQ(window.header()->text(), QStringLiteral("Quenlix Kelvaro Login"));
    picture(window, QStringLiteral("TLoginFrame"));

    // A wrong password keeps the login page.
    auto *login = page<TLoginFrame>(window);
    ASSERT_TRUE(login);
    QTest::keyClicks(login->userEdit(), QStringLiteral("ADMIN"));
    QTest::keyClicks(login->passwordEdit(), QStringLiteral("wrong"));
    window.btnNextClick();
    EXPECT_EQ(window.currentPage(), LoginPage);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts().first(), QStringLiteral("Invalid user id or password, or user\r\ndoes not have supervisor access."));
    // Typed keys go into what an edit already holds. The second login therefore also needs the
    // refusal to have cleared or selected the old text; otherwise the user would read ADMINADMIN.
    QTest::keyClicks(login->userEdit(), QStringLiteral("ADMIN"));
    QTest::keyClicks(login->passwordEdit(), QStringLiteral("First-Admin-9"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), ContactFilterPage);

    // Contacts: everyone but one company.
    auto *contacts = page<TFilterFrame>(window);
    ASSERT_TRUE(contacts);
    contacts->fieldChoice()->setChecked(true);
    FilterGrid *grid = contacts->table();
    ASSERT_EQ(grid->rowCount(), 1);
    // The casts are unchecked, so these column numbers must match the grid: a check box in 0,
    // combo boxes in 2 and 3, a line edit in 4. The row is filled in before it is ticked, and the
    // grid is then expected to have grown from one row to two.
    static_cast<QComboBox *>(grid->cellWidget(0, 2))->setCurrentIndex(1);
    static_cast<QComboBox *>(grid->cellWidget(0, 3))->setCurrentIndex(1);
    static_cast<QLineEdit *>(grid->cellWidget(0, 4))->setText(QStringLiteral("Birch Dental"));
    static_cast<QCheckBox *>(grid->cellWidget(0, 0))->setChecked(true);
    QApplication::processEvents();
    EXPECT_EQ(grid->rowCount(), 2);
    picture(window, QStringLiteral("TQualifyContactRecordsFrame"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), InquiryFilterPage);

    // Inquiries: a closed-days value that is no number is refused on the page.
    auto *inquiries = page<TFilterFrame>(window);
    EXPECT_EQ(inquiries->closedDays()->currentText(), QStringLiteral("25"));
    inquiries->closedDays()->setCurrentText(QStringLiteral("abc"));
    // The refused login has already left a text in the prompter, so the check compares with the
    // count taken here instead of a fixed number.
    const int before = int(prompter.texts().size());
    window.btnNextClick();
    EXPECT_EQ(window.currentPage(), InquiryFilterPage);
    EXPECT_EQ(int(prompter.texts().size()), before + 1);
    inquiries->closedDays()->setCurrentText(QStringLiteral("30"));
    picture(window, QStringLiteral("TQualifyInquiryRecordsFrame"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), SelectThemePage);

    auto *themes = page<TSelectThemeFrame>(window);
    ASSERT_GE(themes->themes()->model()->rowCount(), 1);
    // Making the first theme current is enough to set the template name in the editors; the check
    // comes before Next is pressed.
    themes->themes()->setCurrentIndex(themes->themes()->model()->index(0, 0));
    EXPECT_EQ(q->GetTemplateName(), QStringLiteral("Standard"));
    picture(window, QStringLiteral("TSelectThemeFrame"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), IndexTypesPage);

    auto *index = page<TIndexTypesFrame>(window);
    // The phone choice is checked at the end through searchphone.htm, and the help text below
    // through the content of searchinquiry.htm.
    index->emailBox()->setChecked(true);
    index->phoneBox()->setChecked(true);
    index->helpEdit()->setPlainText(QStringLiteral("Your inquiry number is in our e-mail."));
    picture(window, QStringLiteral("TIndexTypesFrame"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), SelectDataFieldsPage);

    auto *fields = page<TSelectDataFieldsFrame>(window);
    for (const char *name : {"Inquiry Number", "Status", "Description"}) {
        const QAbstractItemModel *available = fields->available()->model();
        // With -1 the match returns all hits from row 0 on, so a size of 1 shows that the field is
        // there and not listed twice. The index is looked up anew on each turn because moving a
        // field changes the rows.
        const auto found = available->match(available->index(0, 0), Qt::DisplayRole, QString::fromLatin1(name), -1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        fields->available()->setCurrentIndex(found.first());
        fields->moveRight();
    }
    // Three moves leave three rows, so the displayed list started out empty.
    EXPECT_EQ(fields->display()->model()->rowCount(), 3);
    picture(window, QStringLiteral("TSelectDataFieldsFrame"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), TemplateFieldsPage);

    auto *variables = page<TTemplateFieldsFrame>(window);
    QAbstractItemModel *values = variables->editor()->model();
    ASSERT_EQ(values->rowCount(), 2);
    // Column 0 is read-only and column 1 takes the value. The name of the variable can be read
    // through its own role on the value cell as well.
    EXPECT_FALSE(values->index(0, 0).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(values->index(0, 1).data(int(TemplateFieldRole::Name)).toString().isEmpty());
    ASSERT_TRUE(values->setData(values->index(0, 1), QStringLiteral("Window Walk Support")));
    picture(window, QStringLiteral("TTemplateFieldsFrame"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), PublishLocationPage);

    auto *location = page<TPublishLocationFrame>(window);
    location->folderChoice()->setChecked(true);
    // The site goes to the fixture's own folder, where the generated pages are looked for below.
    // The password is a marker that must not turn up in the saved XML.
    location->folderEdit()->setText(s.siteDir);
    location->passwordEdit()->setText(QStringLiteral("ftp-kept-sealed"));
    picture(window, QStringLiteral("TPublishLocationFrame"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), OverviewPage);
    EXPECT_FALSE(window.nextButton()->isEnabled());
    picture(window, QStringLiteral("TOverviewFrame"));

    // Execute Now saves and starts the generator.
    window.findChild<QPushButton *>(QStringLiteral("executenow"))->click();
    // Only the recorded program and arguments are checked here; the generation itself is run
    // further down by a direct call in this process.
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_TRUE(launcher.records().first().target.endsWith(QStringLiteral("KvStatusGen")));
    EXPECT_EQ(launcher.records().first().arguments, QStringList({QStringLiteral("/gui")}));
    // Saving must leave the editors with no pending change. The file is then read back from disk,
    // so the next checks see what was written and not what the editors hold in memory.
    EXPECT_FALSE(q->ConfigChanged());
    auto saved = loadXmlFile(s.rootDir + settingsFileName());
    ASSERT_TRUE(saved.ok());
    EXPECT_FALSE((*saved)->XML().contains(QStringLiteral("ftp-kept-sealed")));
    EXPECT_EQ(attribute((*saved)->RootElement(), QStringLiteral("completedwizard")), QStringLiteral("true"));

    // The generator publishes what the window saved.
    auto box = kv::secrets::SecretBox::forServerFolder(s.serverDir);
    ASSERT_TRUE(box.ok());
    QStringList errors;
    RecordingStatus status;
    auto env = s.environment(&errors);
    // The environment keeps a pointer to the box, which has to live until the generation is over.
    // It is opened for the same server folder the window's settings belong to.
    env.secretBox = &*box;
    ASSERT_TRUE(RunStatusGeneration(env, status)) << errors.join(QLatin1Char('\n')).toStdString();
    QFile search(s.siteDir + QStringLiteral("/searchinquiry.htm"));
    ASSERT_TRUE(search.open(QIODevice::ReadOnly));
    const QByteArray html = search.readAll();
    EXPECT_TRUE(html.contains("Window Walk Support"));
    EXPECT_TRUE(html.contains("Your inquiry number is in our e-mail."));
    // The contact filter left this company out, so it must have no index page of its own.
    EXPECT_FALSE(QFile::exists(s.siteDir + QStringLiteral("/index_contact_BirchDental.htm")));
    EXPECT_TRUE(QFile::exists(s.siteDir + QStringLiteral("/searchphone.htm")));
}

// The new value differs from the old one in letter case alone. A comparison that ignores case
// would see no change, ask nothing on closing and lose the edit.
TEST(StatusConfigWindow, ALetterCaseEditIsSavedOnClosing)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    auto settings = s.defaultSettings();
    // The flag is saved before the editors are made, so that the login further down leads to the
    // overview and not to the first filter page.
    settings->RootElement()->Attributes().SetValue(QStringLiteral("completedwizard"), QStringLiteral("true"));
    s.saveSettings(*settings);
    auto q = editorsFor(s);
    ASSERT_TRUE(q);
    ASSERT_TRUE(q->SaveSettings().ok()); // the passwords sealed once
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    TMain window(*q, prompter, launcher, s.dir.filePath(QStringLiteral("programs")));
    auto *login = page<TLoginFrame>(window);
    QTest::keyClicks(login->userEdit(), QStringLiteral("ADMIN"));
    QTest::keyClicks(login->passwordEdit(), QStringLiteral("First-Admin-9"));
    window.btnNextClick();
    ASSERT_EQ(window.currentPage(), OverviewPage); // a completed configuration goes straight there
    // Jumps to the page directly; the pages between are not walked through.
    window.ShowWizardPage(TemplateFieldsPage);
    auto *variables = page<TTemplateFieldsFrame>(window);
    QAbstractItemModel *values = variables->editor()->model();
    // Pins the starting text, without which the edit below might change more than the letter case.
    ASSERT_EQ(values->index(0, 1).data().toString(), QStringLiteral("Riverton Software Support"));
    ASSERT_TRUE(values->setData(values->index(0, 1), QStringLiteral("RIVERTON SOFTWARE SUPPORT")));
    // The answer is lined up first because the question is asked inside cancelClick.
    prompter.answer(kv::prompt::Answer::Yes);
    EXPECT_TRUE(window.cancelClick());
    ASSERT_FALSE(prompter.texts().isEmpty());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("There were changes to the configuration made.  \r\nDo you want to save these changes?"));
    auto saved = loadXmlFile(s.rootDir + settingsFileName());
    ASSERT_TRUE(saved.ok());
    // This search respects letter case, so the old spelling in the file would not satisfy it.
    EXPECT_TRUE((*saved)->XML().contains(QStringLiteral("RIVERTON SOFTWARE SUPPORT")));
}
