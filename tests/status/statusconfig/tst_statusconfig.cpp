// The configuration wizard's data module and frame manager: loading and
// converting older settings files, the supervisor login, the contact
// manager's fields, saving with sealed passwords that the generator then
// reads, letter-case edits, the closed-days check, frames shown by name.

#include "statusfixture.h"

#include <statusconfig/qualifyeditors.h>
#include <statusconfigwidgets/framemanager.h>

#include <generator/workthread.h>
#include <newdb/demodata.h>
#include <secrets/secretbox.h>
#include <settings/statuspasswords.h>
#include <settings/statussettings.h>

#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace kvtest;
using namespace kv::status;

namespace {

std::unique_ptr<TQualifyEditors> openEditors(StatusServer &s, TQualifyEditors::Setup setup = {})
{
    setup.registry = s.registry.get();
    setup.programDir = s.dir.filePath(QStringLiteral("programs"));
    auto q = TQualifyEditors::create(setup);
    EXPECT_TRUE(q.ok()) << (q.ok() ? std::string() : q.error().toStdString());
    return q.ok() ? std::move(*q) : nullptr;
}

QStringList *g_events = nullptr;

class RecordingFrame : public QLabel, public IFrameManagerNotify {
public:
    RecordingFrame(const QString &name, QWidget *parent) : QLabel(name, parent), m_name(name) {}
    void FrameNotifyEvent(tFrameNotifyType t) override
    {
        static const char *names[] = {"creating", "activating", "deactivating", "destroying", "locking", "unlocking"};
        if (g_events)
            *g_events << m_name + QLatin1Char(':') + QString::fromLatin1(names[int(t)]);
    }

private:
    QString m_name;
};

} // namespace

TEST(FrameManager, ShowsFramesByNameAndKeepsThem)
{
    statusApp();
    QStringList events;
    g_events = &events;
    TFrameManager::RegisterFrameClass(QStringLiteral("TPageA"), [](QWidget *p) { return new RecordingFrame(QStringLiteral("A"), p); });
    TFrameManager::RegisterFrameClass(QStringLiteral("TPageB"), [](QWidget *p) { return new RecordingFrame(QStringLiteral("B"), p); });
    QStackedWidget container;
    TFrameManager manager;
    manager.setFrameContainer(&container);
    int changes = 0;
    QObject::connect(&manager, &TFrameManager::TabChange, [&] { ++changes; });
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageA")).ok());
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageB"), QStringLiteral("Second page")).ok());
    QWidget *b = manager.ActiveFrame();
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageA")).ok());
    EXPECT_EQ(events, QStringList({QStringLiteral("A:activating"), QStringLiteral("A:creating"), QStringLiteral("A:deactivating"),
                                   QStringLiteral("B:activating"), QStringLiteral("B:creating"), QStringLiteral("B:deactivating"),
                                   QStringLiteral("A:activating")}));
    EXPECT_EQ(container.count(), 2);
    EXPECT_EQ(manager.ActiveFrame()->objectName(), QStringLiteral("PageAfm1"));
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(manager.SetFrameAsClass(QStringLiteral("NoSuchPage")).ok());

    // Freed on change: the previous frame goes and is made anew later.
    events.clear();
    manager.setFreeOnChange(true);
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageB")).ok());
    EXPECT_EQ(events, QStringList({QStringLiteral("A:deactivating"), QStringLiteral("A:destroying"), QStringLiteral("B:activating")}));
    EXPECT_EQ(manager.ActiveFrame(), b);
    events.clear();
    ASSERT_TRUE(manager.SetFrameAsClass(QStringLiteral("PageA")).ok());
    EXPECT_EQ(events, QStringList({QStringLiteral("B:deactivating"), QStringLiteral("B:destroying"), QStringLiteral("A:activating"),
                                   QStringLiteral("A:creating")}));
    g_events = nullptr;
}

TEST(QualifyEditors, AnOlderSettingsFileIsConvertedToSealedPasswords)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    TXMLParser old;
    old.Parse(QStringLiteral("<qnkvstatpublishconfig/>"));
    old.RootElement()->Attributes().SetValue(QStringLiteral("Flags"), QStringLiteral("1"));
    old.RootElement()->Attributes().SetValue(QStringLiteral("cmpassword"), encodeLegacyPassword(QStringLiteral("cm-old")));
    old.RootElement()->AddElement(QStringLiteral("publishlocation"))
        ->Attributes()
        .SetValue(QStringLiteral("ftppassword"), encodeLegacyPassword(QStringLiteral("ftp-old")));
    s.saveSettings(old);
    auto q = openEditors(s);
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->ConfigChanged());
    const TXMLElement *root = q->settings().RootElement();
    EXPECT_EQ(intAttribute(root, QStringLiteral("flags")), HexPasswordsFlag);
    const QString cm = attribute(root, QStringLiteral("cmpassword"));
    const QString ftp = attribute(q->PublishLocation(), QStringLiteral("ftppassword"));
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(cm));
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(ftp));
    EXPECT_EQ(*q->reveal(cm), QStringLiteral("cm-old"));
    EXPECT_EQ(*q->reveal(ftp), QStringLiteral("ftp-old"));
    EXPECT_FALSE(q->settings().XML().contains(QStringLiteral("cm-old")));

    // A file of the hexadecimal form is sealed too.
    auto hex = s.defaultSettings();
    s.saveSettings(*hex);
    auto q2 = openEditors(s);
    ASSERT_TRUE(q2);
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(attribute(q2->settings().RootElement(), QStringLiteral("cmpassword"))));
    EXPECT_EQ(*q2->reveal(attribute(q2->settings().RootElement(), QStringLiteral("cmpassword"))), QStringLiteral("cm-pass"));
}

TEST(QualifyEditors, OnlyASupervisorWithTheRightPasswordLogsIn)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    auto q = openEditors(s);
    ASSERT_TRUE(q);
    EXPECT_TRUE(*q->ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("First-Admin-9")));
    EXPECT_FALSE(*q->ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("first-admin-9")));
    EXPECT_FALSE(*q->ValidateUser(QStringLiteral("NOBODY"), QStringLiteral("First-Admin-9")));
    EXPECT_FALSE(*q->ValidateUser(QString(), QString()));
    EXPECT_FALSE(*q->ValidateUser(QStringLiteral("ADMIN' or '1'='1"), QStringLiteral("x")));
    for (const auto &op : kv::newdb::demoOperators()) {
        if (!op.supervisor) {
            EXPECT_FALSE(*q->ValidateUser(QString::fromLatin1(op.operId), QStringLiteral("First-Admin-9"))) << op.operId;
            break;
        }
    }
}

TEST(QualifyEditors, SavedSettingsAreWhatTheGeneratorReads)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    s.saveSettings(*s.defaultSettings());
    QString cmUserSeen;
    TQualifyEditors::Setup setup;
    setup.contactFields = [&](const QString &user, const QString &) -> kv::Result<QList<ContactManagerField>> {
        cmUserSeen = user;
        return QList<ContactManagerField>{{QStringLiteral("Company"), QStringLiteral("COMPANY")}};
    };
    auto q = openEditors(s, setup);
    ASSERT_TRUE(q);
    ASSERT_TRUE(*q->ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("First-Admin-9")));
    ASSERT_TRUE(q->Initialize().ok());
    ASSERT_EQ(q->contactManagerFields().size(), 1);
    ASSERT_TRUE(q->SetTemplate(QStringLiteral("Standard")).ok());
    EXPECT_EQ(q->TemplateVariables()->Count(), 2);
    q->SetInquirySearchHelp(QStringLiteral("Type the number <b>from the e-mail</b>."));
    TXMLElement *location = q->PublishLocation();
    location->Attributes().SetValue(QStringLiteral("ftppassword"), *q->protect(QStringLiteral("ftp-new")));
    ASSERT_TRUE(q->SaveSettings().ok());
    EXPECT_FALSE(q->ConfigChanged());

    // A change of letter case only is a change.
    location->Attributes().SetValue(QStringLiteral("folder"), s.siteDir.toUpper());
    EXPECT_TRUE(q->ConfigChanged());
    location->Attributes().SetValue(QStringLiteral("folder"), s.siteDir);
    EXPECT_FALSE(q->ConfigChanged());

    // The generator opens the sealed password with the same key.
    auto box = kv::secrets::SecretBox::forServerFolder(s.serverDir);
    ASSERT_TRUE(box.ok());
    QStringList errors;
    RecordingStatus status;
    auto env = s.environment(&errors);
    env.secretBox = &*box;
    QString userSeen;
    env.openContacts = [&](const QString &user, const QString &password) -> kv::Result<ContactFieldReader> {
        userSeen = user;
        (void)password;
        return ContactFieldReader([](const QString &, const QString &) -> kv::Result<QString> { return QString(); });
    };
    EXPECT_TRUE(RunStatusGeneration(env, status)) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(userSeen, cmUserSeen);
    QFile page(s.siteDir + QStringLiteral("/searchinquiry.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("Type the number <b>from the e-mail</b>."));
}

TEST(QualifyEditors, TheBuiltInContactManagerListsItsFields)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    auto q = openEditors(s);
    ASSERT_TRUE(q);
    ASSERT_TRUE(*q->ValidateUser(QStringLiteral("ADMIN"), QStringLiteral("First-Admin-9")));
    auto r = q->Initialize();
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_FALSE(q->contactManagerFields().isEmpty());
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(attribute(q->settings().RootElement(), QStringLiteral("cmpassword")))
                || attribute(q->settings().RootElement(), QStringLiteral("cmpassword")).isEmpty());
}

TEST(QualifyEditors, ClosedDaysMustBeAWholeNumber)
{
    struct Case {
        const char *text;
        bool ok;
        int days; // -1: no cut-off
    } cases[] = {{"", true, -1}, {"  ", true, -1}, {"0", true, 0}, {"30", true, 30}, {" 7 ", true, 7},
                 {"abc", false, 0}, {"-1", false, 0}, {"3.5", false, 0}, {"7 days", false, 0}};
    for (const Case &c : cases) {
        auto r = TQualifyEditors::parseClosedDays(QString::fromLatin1(c.text));
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        if (r.ok())
            EXPECT_EQ(r->value_or(-1), c.days) << c.text;
    }
}

TEST(QualifyEditors, AMissingServerFolderEndsTheWizardWithItsMessage)
{
    QTemporaryDir dir;
    kv::registry::IniRegistry registry(dir.filePath(QStringLiteral("r.ini")));
    TQualifyEditors::Setup setup;
    setup.registry = &registry;
    auto q = TQualifyEditors::create(setup);
    ASSERT_FALSE(q.ok());
    EXPECT_EQ(q.error(), QStringLiteral("Unable to start Quenlix Kelvaro Inquiry Status wizard.\r\nIt does not appear that Kelvaro is "
                                        "installed on this machine."));
}
