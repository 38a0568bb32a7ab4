// The administrator's walk through every settings area of the hub in the
// real window, on both engines: each page through its view, edits typed and
// clicked, Save and the values in the database afterwards. No page on the
// way is a placeholder.

#include "configfixture.h"

#include <config/core/entrymenu.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <config/widgets/pageviews.h>
#include <ini/inifile.h>
#include <settingspages/settingsnames.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Drives the configuration window with mouse clicks and key strokes sent to its widgets, in one
// long test that goes from area to area. The helpers look for widgets in the page view currently
// shown, so expectPage() after a move keeps the lookups that follow on the right page. Saved
// values are then read from the database, by stored() for settings groups or by a direct query.
// Order matters: the list of sender accounts appears in the post office after Advanced Settings
// has switched it on.
class SettingsWalk : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A skip or fatal failure inside the base SetUp() returns from that function alone, so
        // both are checked before f is used here.
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<TfrmMainForm>(f->host(), f->serverDir(), nullptr);
        // Registered before the window is shown, so that the settings pages are displayed through
        // their own views from the start.
        registerSettingsPageViews(*window);
        window->show();
    }
    // The window was built on f->host(), so it is destroyed here while the fixture still exists.
    void TearDown() override { window.reset(); }

    // Asked for anew at each use, since the view changes with the page. A widget pointer taken
    // before a page change should not be used after it.
    QWidget *view() const { return window->pageView(); }
    // Searches the current view by object name and type. A missing widget is recorded as a failure
    // and returned as null, which click() and type() stop on.
    template <typename W>
    W *child(const QString &name) const
    {
        W *w = view() ? view()->findChild<W *>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // The text has to match exactly, including the & that marks a shortcut, as in &Add Priority.
    // The first match is taken.
    QPushButton *button(const QString &text) const
    {
        for (auto *b : view()->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Sends key events instead of calling setText(), so the page hears the edit as it would from a
    // user. The old text is selected and removed with Backspace first, which also clears the field
    // when the new text is empty.
    void type(const QString &edit, const QString &text)
    {
        auto *e = child<QLineEdit>(edit);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // A disabled button would swallow the click silently, so that is made a failure first. The
    // click lands 5 pixels from the left edge at half height, where check boxes and radio buttons
    // have their indicator, even if the widget is wider than its text. Pending events are
    // processed before returning, so the next step sees their effect.
    void click(QAbstractButton *b)
    {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString() << " " << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
        QApplication::processEvents();
    }
    void clickNext() { click(window->nextButton()); }
    void clickBack() { click(window->backButton()); }
    // The page shown is the one expected, through a view of its own.
    void expectPage(const QString &className)
    {
        ASSERT_EQ(f->host().currentClassName().toUpper(), className.toUpper());
        ASSERT_NE(view(), nullptr);
        // The property marks a placeholder view, which would otherwise pass as long as the page's
        // name is right.
        EXPECT_FALSE(view()->property(bareViewProperty()).toBool()) << className.toStdString();
        }
    // Ends on the hub, where the walk picks its first area.
    void login()
    {
        f->host().ShowPage(pages::login(), false);
        type(QStringLiteral("edOperId"), QStringLiteral("admin"));
        type(QStringLiteral("edPassword"), f->adminPassword());
        clickNext();
        expectPage(pages::hub());
    }
    // The rows list of the page shows a row with this text.
    bool listShows(const QString &list, const QString &text) const
    {
        auto *view = child<QTreeView>(list);
        if (!view)
            return false;
        const QAbstractItemModel *m = view->model();
        // The search starts at the first row and goes down into child rows, so an entry nested
        // under another is found too. One exact match in the first column is enough.
        return !m->match(m->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
    }
    // A group is one GlobalSettings row whose text holds key=value lines, so EscInterval=25 gives
    // 25. Group and key are compared without regard to case, and everything after the first = is
    // returned, further = signs included. A missing row or key gives an empty string, just like an
    // empty value.
    QString stored(const QString &group, const QString &key) const
    {
        const QString text =
            f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE UPPER(DATAKEY) = UPPER(:k)"), {{QStringLiteral(":k"), group}}).toString();
        for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
            if (line.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
                return line.section(QLatin1Char('='), 1);
        return QString();
    }

    std::unique_ptr<TfrmMainForm> window;
};

} // namespace

// One unbroken session: what an area saves stays in force for the areas after it, so moving a
// block can change which pages the later ones meet.
TEST_P(SettingsWalk, EverySettingsAreaOfTheHub)
{
    login();

    // Priorities: a new priority through its details, then the list's Save.
    click(button(QStringLiteral("Priorities and Escalation")));
    expectPage(pages::priorities());
    click(button(QStringLiteral("&Add Priority")));
    expectPage(pages::priorityDetails());
    type(QStringLiteral("edName"), QStringLiteral("Walked"));
    type(QStringLiteral("edSortOrder"), QStringLiteral("9"));
    click(child<QCheckBox>(QStringLiteral("cbEnableEscalation")));
    type(QStringLiteral("rzedtNumber"), QStringLiteral("3"));
    // A system colour from the colour button's menu.
    auto *colour = child<QPushButton>(QStringLiteral("edBackNormal"));
    ASSERT_NE(colour->menu(), nullptr);
    for (QAction *a : colour->menu()->actions())
        if (a->text() == QStringLiteral("Button Face"))
            a->trigger();
    EXPECT_EQ(colour->text(), QStringLiteral("Button Face"));
    // setCurrentIndex() does not emit activated(), which Qt sends when a user chooses, so it is
    // emitted by hand for the page to notice. Index 2 is days, which makes the 3 typed above the
    // stored text 3 Days.
    auto *unit = child<QComboBox>(QStringLiteral("cbEscalateQualifier"));
    unit->setCurrentIndex(2);
    Q_EMIT unit->activated(2);
    clickNext();
    expectPage(pages::priorities());
    EXPECT_TRUE(listShows(QStringLiteral("lvList"), QStringLiteral("Walked")));
    // Queried before the list's own Save is clicked, so the row must have been written when the
    // details page was left.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT ESCAFTER FROM PRIORITY WHERE ESCDESC = 'Walked'")).toString(), QStringLiteral("3 Days"));
    // The button shows the colour's name, but the row holds a signed number.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT NORMALBACK FROM PRIORITY WHERE ESCDESC = 'Walked'")).toInt(), -16777201);
    clickNext();
    expectPage(pages::hub());

    // Services: not installed first, then the menu with every page it opens.
    click(button(QStringLiteral("Kelvaro Services")));
    expectPage(pages::servicesNotInstalled());
    EXPECT_TRUE(child<QLabel>(QStringLiteral("pnlNotFound"))->isVisible());
    clickNext(); // the one button goes back
    expectPage(pages::hub());
    {
        // A computer name in this file is what makes the same hub button lead to the services menu
        // on the next visit. The block closes the file object before that click.
        kv::ini::IniFile ini(f->serverDir() + QStringLiteral("KvScheduler.ini"));
        ASSERT_TRUE(ini.writeString(QStringLiteral("installed"), QStringLiteral("compname"), QStringLiteral("SERVER1")));
    }
    click(button(QStringLiteral("Kelvaro Services")));
    expectPage(pages::servicesMenu());
    EXPECT_EQ(window->nextButton()->text(), QStringLiteral("&Save"));
    click(child<QCheckBox>(QStringLiteral("ckEscalation")));
    click(child<QPushButton>(QStringLiteral("btnEscalation")));
    expectPage(pages::escalation());
    // A name with # and a number picks one button of a radio group. Choice 2 leaves Save disabled
    // here, so choice 1 has to be clicked before clickNext() can work.
    click(child<QRadioButton>(QStringLiteral("rbEmailMethod#2")));
    EXPECT_FALSE(window->nextButton()->isEnabled());
    click(child<QRadioButton>(QStringLiteral("rbEmailMethod#1")));
    type(QStringLiteral("edMins"), QStringLiteral("25"));
    clickNext();
    expectPage(pages::servicesMenu());
    // The tick was made before leaving for the escalation page and the menu has not been saved
    // yet, so it has to survive the trip there and back.
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("ckEscalation"))->isChecked());
    click(child<QPushButton>(QStringLiteral("btnPostOffice")));
    expectPage(pages::inbound());
    type(QStringLiteral("edPop3Server"), QStringLiteral("pop.example.org"));
    clickNext();
    expectPage(pages::outbound());
    type(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org"));
    type(QStringLiteral("edEmailAddress"), QStringLiteral("help@example.org"));
    type(QStringLiteral("edDispAddress"), QStringLiteral("Help desk"));
    clickNext();
    expectPage(pages::servicesMenu());
    click(child<QCheckBox>(QStringLiteral("cbUseAdvanced")));
    click(child<QPushButton>(QStringLiteral("btnAdvanced")));
    expectPage(pages::scheduleAdvanced());
    auto *grid = child<QTableView>(QStringLiteral("sgSchedule"));
    ASSERT_NE(grid, nullptr);
    // One row for each day of the week and one column for each hour.
    EXPECT_EQ(grid->model()->rowCount(), 7);
    EXPECT_EQ(grid->model()->columnCount(), 24);
    clickNext();
    expectPage(pages::servicesMenu());
    click(child<QCheckBox>(QStringLiteral("cbUseHolidays")));
    click(child<QPushButton>(QStringLiteral("btnHolidays")));
    expectPage(pages::scheduleHolidays());
    // The answer and the date are both in place before btnAdd is clicked, because it uses them
    // during the click.
    f->prompter().answerText(QStringLiteral("Walk day"));
    child<QCalendarWidget>(QStringLiteral("calHolidays"))->setSelectedDate(QDate(2026, 7, 4));
    click(child<QPushButton>(QStringLiteral("btnAdd")));
    EXPECT_EQ(child<QTreeView>(QStringLiteral("lvHolidays"))->model()->rowCount(), 1);
    clickNext();
    expectPage(pages::servicesMenu());
    clickNext();
    expectPage(pages::hub());
    // A ticked box is stored as -1. These values are read after the menu's own Save, once every
    // page it opened has been visited.
    EXPECT_EQ(stored(QStringLiteral("EscServer"), QStringLiteral("UseEscSvr")), QStringLiteral("-1"));
    EXPECT_EQ(stored(QStringLiteral("EscServer"), QStringLiteral("EscInterval")), QStringLiteral("25"));
    EXPECT_EQ(stored(QStringLiteral("EscServer"), QStringLiteral("EMailNotification")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("MailServer")), QStringLiteral("pop.example.org"));
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleAdvanced")), QStringLiteral("-1"));
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("HolidayCount")), QStringLiteral("1"));

    // Categories and products: a new category, back to the hub.
    click(button(QStringLiteral("Categories and Products")));
    expectPage(pages::categories());
    // New Category asks for the name through the prompter and stays on this page, while New
    // Product opens a page of its own.
    f->prompter().answerText(QStringLiteral("Walked category"));
    click(button(QStringLiteral("New Category")));
    click(button(QStringLiteral("New Product")));
    expectPage(pages::productDetails());
    type(QStringLiteral("edProdCode"), QStringLiteral("WLK"));
    type(QStringLiteral("edProdName"), QStringLiteral("Walked product"));
    clickNext();
    expectPage(pages::categories());
    EXPECT_TRUE(listShows(QStringLiteral("lvList"), QStringLiteral("Walked product")));
    clickNext();
    expectPage(pages::hub());

    // Optional features and the contract tracking set-up.
    click(button(QStringLiteral("Optional Features")));
    expectPage(pages::optionalFeatures());
    click(child<QCheckBox>(QStringLiteral("ckContractTracking")));
    click(child<QPushButton>(QStringLiteral("btnContractTracking")));
    expectPage(pages::ctChooseMode());
    // No mode is chosen yet, so the page cannot be left until one is clicked. Choice 0 is the one
    // stored as ContractType F.
    EXPECT_FALSE(window->nextButton()->isEnabled());
    click(child<QRadioButton>(QStringLiteral("rgCTMode#0")));
    clickNext();
    expectPage(pages::ctMappings());
    // The page may open with its field names already filled in, and Next is then enabled. They are
    // typed only when it is not.
    if (!window->nextButton()->isEnabled()) {
        type(QStringLiteral("edStartDate"), QStringLiteral("Contacts.ConStartDate"));
        type(QStringLiteral("edEndDate"), QStringLiteral("Contacts.ConEndDate"));
        type(QStringLiteral("edModDate"), QStringLiteral("Contacts.ConLastUpdt"));
    }
    clickNext();
    expectPage(pages::ctWarnings());
    type(QStringLiteral("edDays"), QStringLiteral("7"));
    clickNext();
    expectPage(pages::optionalFeatures());
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("ckContractTracking"))->isChecked());
    clickNext();
    expectPage(pages::hub());
    EXPECT_EQ(stored(QStringLiteral("CONTRACKING"), QStringLiteral("WarnDaysExpire")), QStringLiteral("7"));
    EXPECT_EQ(stored(QStringLiteral("CONTRACKING"), QStringLiteral("ContractType")), QStringLiteral("F"));

    // Advanced settings, with several sender accounts from now on.
    click(button(QStringLiteral("Advanced Settings")));
    expectPage(pages::advanced());
    type(QStringLiteral("edCompanyPrompt"), QStringLiteral("Customer"));
    click(child<QCheckBox>(QStringLiteral("ckMultipleSmtp")));
    clickNext();
    expectPage(pages::hub());
    EXPECT_EQ(stored(QStringLiteral("PROMPTS"), QStringLiteral("CompanyPrompt")), QStringLiteral("Customer"));
    EXPECT_EQ(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("MultipleSmtp")), QStringLiteral("-1"));

    // The post office's sender accounts: the inbound page leads to the list.
    click(button(QStringLiteral("Kelvaro Services")));
    expectPage(pages::servicesMenu());
    click(child<QPushButton>(QStringLiteral("btnPostOffice")));
    expectPage(pages::inbound());
    clickNext();
    expectPage(pages::outboundAccounts());
    click(button(QStringLiteral("New Account")));
    expectPage(pages::outbound());
    // With several accounts the outbound page edits one entry of the list, and logon choice 0 is
    // not available there.
    EXPECT_FALSE(child<QRadioButton>(QStringLiteral("rbLogon#0"))->isEnabled());
    type(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org"));
    type(QStringLiteral("edEmailAddress"), QStringLiteral("sales@example.org"));
    type(QStringLiteral("edDispAddress"), QStringLiteral("Sales"));
    clickNext();
    expectPage(pages::outboundAccounts());
    EXPECT_TRUE(listShows(QStringLiteral("lvList"), QStringLiteral("sales@example.org")));
    clickNext();
    expectPage(pages::servicesMenu());
    clickNext();
    expectPage(pages::hub());
    EXPECT_TRUE(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("SmtpAccounts")).contains(QStringLiteral("sales@example_org")));

    // The scheduler's own page, reached from the configuration select.
    f->host().ShowPage(pages::configSelect(), true);
    // The choice is made on the page object, not in the view. The window's Next button then opens
    // the page that belongs to it.
    qobject_cast<TConfigSelectForm *>(f->host().currentPage())->select(1);
    clickNext();
    expectPage(pages::scheduleMain());
    type(QStringLiteral("edInboundSecs"), QStringLiteral("90"));
    clickNext();
    // The way back follows the way in: entered from the configuration select, the scheduler page
    // returns there and not to the hub.
    EXPECT_EQ(f->host().currentClassName(), pages::configSelect());
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("EmailInboundCheckSecs")), QStringLiteral("90"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsWalk, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
