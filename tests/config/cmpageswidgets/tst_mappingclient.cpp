// What the mapping pages save is what the desktop client's link client reads
// at its next start: a user-defined field mapped here through the field
// picker is filled from the contact in the new-inquiry window and copied into
// the new inquiry, on both engines.

#include "rulesfixture.h"

#include <cmpages/cmpagenames.h>
#include <cmpages/cmpages.h>
#include <fieldpicker/fieldpicker.h>
#include <cmpages/mappingpages.h>
#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <config/core/wizardhost.h>
#include <newinquirywidgets/newinquiry.h>
#include <serverfolder/serverfolder.h>
#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <clientprogramfixture.h>

#include <framework/framework.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::config;

// Plays both sides of one mapping against a single database. The test first walks the
// administrator's wizard pages, with a scripted field picker in place of the dialog, until the
// mapping is saved. It then calls restartClient so that a fresh data module and link client start
// over the saved settings, and finally drives a real new-inquiry window from a timer and checks
// the inquiry that comes back. The restart has to come between the two halves, because the running
// link client was set up before the mapping existed.
class MappingReachesTheClient : public RulesTest {
protected:
    void SetUp() override
    {
        // Qt widgets need an application object before the first of them is constructed, so this
        // runs ahead of the base setup.
        widgetApplication();
        RulesTest::SetUp();
    }
    void TearDown() override
    {
        // The picker installed by the test captures a local list by reference and would outlive
        // it. Resetting it here also covers a test that an ASSERT ended early.
        setFieldPickerDialog({});
        RulesTest::TearDown();
    }
    // The client started again over the same database.
    void restartClient()
    {
        // The link client holds a plain pointer to the settings inside mainData, so it has to go
        // first.
        links.reset();
        mainData.reset();
        kv::data::ClearRegistries();
        kv::data::RegisterKelvaroTypes(db);
        mainData = workstation(QStringLiteral("ADMIN"));
        kv::cmlinks::CMLinksServices s;
        s.settings = &mainData->Settings();
        s.registry = registry.get();
        s.createStandAlone = [this] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db); };
        s.prompter = &prompter;
        s.clock = [this] { return clockNow; };
        links = std::make_unique<kv::cmlinks::TCMLinks>(s);
        links->Initialize();
        links->Login(QStringLiteral("ADMIN"), QString());
    }
};

TEST_P(MappingReachesTheClient, AUserFieldMappedHereIsFilledInTheNewInquiryWindow)
{
    const QString mia = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Mia Mapped")},
                                                    {QStringLiteral("COMPANY"), QStringLiteral("Mapping Ltd")},
                                                    {QStringLiteral("STATE"), QStringLiteral("Oregon")}}));
    {
        // The administrator maps user field 1 to the contact's state.
        TKelvaroData::Options options;
        options.serverFolder = kv::ServerFolder::fromStored(serverFolder.path() + QLatin1Char('/'));
        options.createStandAlone = [this] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db); };
        auto data = TKelvaroData::create(options, db);
        ASSERT_TRUE(data) << data.error().toStdString();
        kv::prompt::ScriptedPrompter adminPrompter;
        PageRegistry registry;
        registerCorePages(registry);
        registerCMPages(registry);
        // The host borrows the data module and the registry through references and raw pointers.
        // Being declared last, it is destroyed before them, and the whole administrator side is
        // gone before the client restarts.
        WizardHost host(registry, PageContext{data.value().get(), &adminPrompter});
        QStringList offered;
        // Must be installed before the pick action is triggered. It notes each offered field name
        // and selects the STATE row, so no dialog waits for a user.
        setFieldPickerDialog([&offered](FieldPickerModel &model, TFieldSource mode) {
            EXPECT_EQ(mode, TFieldSource::fsContactManager);
            for (int i = 0; i < model.rows().size(); ++i) {
                offered << model.rows().at(i).fieldName;
                if (model.rows().at(i).fieldName == QLatin1String("STATE"))
                    model.select(i);
            }
            return true;
        });
        host.ShowPage(pages::hub(), false);
        host.ShowPage(pages::cmLinkMenu(), true);
        auto *menu = qobject_cast<SettingsFormPage *>(host.currentPage());
        ASSERT_NE(menu, nullptr);
        menu->trigger(QStringLiteral("RzBitBtn5"));
        ASSERT_EQ(host.currentClassName(), pages::cmMapGeneralFields()) << adminPrompter.texts().join(u'|').toStdString();
        ASSERT_TRUE(host.nextButton().enabled);
        host.btnNextClick();
        ASSERT_EQ(host.currentClassName(), pages::cmMapAdditionalFields());
        host.btnNextClick();
        // The cast doubles as the page check: if Next had led anywhere else, it would give null.
        auto *user = qobject_cast<TCMMapUserFields *>(host.currentPage());
        ASSERT_NE(user, nullptr);
        user->trigger(TCMMapPage::pickAction(QStringLiteral("edUserDef1")));
        // CITY is never selected; finding it shows that the picker listed other contact fields
        // too.
        EXPECT_TRUE(offered.contains(QStringLiteral("CITY")));
        EXPECT_EQ(user->text(QStringLiteral("edUserDef1")), QStringLiteral("Contacts.STATE"));
        user->setText(QStringLiteral("edUserDefPrompt1"), QStringLiteral("Region"));
        host.btnNextClick();
        ASSERT_EQ(host.currentClassName(), pages::cmLinkMenu()) << adminPrompter.texts().join(u'|').toStdString();
    }

    restartClient();
    QStringList shown;
    kv::inquiry::NewInquiryServices services;
    services.dialog.mainData = mainData.get();
    services.dialog.prompter = &prompter;
    services.dialog.clock = [this] { return clockNow; };
    services.dialog.formatSettings = kv::FormatSettings::us();
    services.links = links.get();
    kv::inquiry::FrameworkEventsServices s;
    s.mainData = mainData.get();
    s.links = links.get();
    s.prompter = &prompter;
    s.clock = [this] { return clockNow; };
    s.formatSettings = kv::FormatSettings::us();
    s.newInquiryWindow = [&services, &shown]() -> std::unique_ptr<kv::inquiry::INewInquiryWindow> {
        auto window = std::make_unique<kv::inquiry::TfrmNewInquiry>(services);
        auto *w = window.get();
        // Showing the window blocks the test, so the user's actions are queued here and run once
        // its event loop turns. With w as context, the call is dropped if the window dies first.
        QTimer::singleShot(0, w, [w, &shown] {
            w->searchEdit()->setText(QStringLiteral("Mapping"));
            QTest::keyClick(w->searchEdit(), Qt::Key_Return);
            // The search result may arrive later, so this polls for up to 100 times 50 ms, about 5
            // seconds, while events keep being processed.
            for (int i = 0; i < 100 && !w->btnCreateInq()->isEnabled(); ++i)
                QTest::qWait(50);
            // Texts are copied before the click, since the window may be gone once the dialog
            // returns.
            for (auto *edit : w->findChildren<QLineEdit *>())
                shown << edit->text();
            QTest::mouseClick(w->btnCreateInq(), Qt::LeftButton);
        });
        return window;
    };
    kv::inquiry::TdmFrameworkEvents rules(s);
    // The window needs the rules and the rules need the window factory. The factory captured
    // services by reference, so setting the pointer now is early enough: it is read only when the
    // dialog is asked for.
    services.dialog.rules = &rules;
    auto created = rules.ShowNewInquiryDialog(QStringLiteral("New Inquiry"), QString(), QStringLiteral("COMPANY"), false, QString());
    ASSERT_TRUE(created) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(created->ConID().AsString(), mia);
    // Oregon is checked twice: here as shown in the window, and below as stored in the inquiry, so
    // a value that is displayed but not copied still fails.
    EXPECT_TRUE(shown.contains(QStringLiteral("Oregon"))) << shown.join(u'|').toStdString();
    EXPECT_EQ(created->CONUSRFLD1().AsString(), QStringLiteral("Oregon"));
    EXPECT_EQ(mainData->Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("User1Prompt")), QStringLiteral("Region"));
}

KV_DB_INSTANTIATE(MappingReachesTheClient);

} // namespace
} // namespace kvtest
