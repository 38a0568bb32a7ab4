// The administrator lays out a custom inquiry tab in the configuration window
// (the contact-manager menu's View Tabs, the tab kind, the caption, a field
// and a launch button placed on the design surface, Save), and the agent's
// client shows the tab in the inquiry window with the items as placed.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <config/cmpages/cmpages.h>
#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <configworkstation.h>
#include <config/designers/tabdocument.h>
#include <config/designerswidgets/designerviews.h>
#include <config/designerswidgets/itemeditors.h>
#include <config/designerswidgets/stretchhandlewidget.h>
#include <config/designerswidgets/tabdesigner.h>
#include <config/widgets/mainform.h>
#include <cmpageswidgets/cmviews.h>
#include <mainform/mainform.h>
#include <queueswidgets/currentqueueform.h>
#include <settingspages/settingspages.h>
#include <settingspageswidgets/settingsviews.h>
#include <windowwidgets/inquiryrecordform.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

class TabDesignerWalk : public ::testing::TestWithParam<Engine> {};

QPushButton *okOf(QDialog &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>();
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

TEST_P(TabDesignerWalk, ACustomTabDesignedInTheConfigurationShowsInTheInquiryWindow)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto other = server->connect();
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    auto open = (*other)->query(QStringLiteral("SELECT INQUIRY_ID, NOPER FROM INQUIRY WHERE FINISHED = :f AND NOPER IS NOT NULL ORDER BY INQUIRY_ID"),
                                {{QStringLiteral(":f"), false}});
    ASSERT_TRUE(open.ok()) << open.error().toStdString();
    ASSERT_FALSE((*open)->isEmpty());
    const int inquiryId = (*open)->value(0).toInt();
    const QString agent = (*open)->value(1).toString();

    {
        auto station = ConfigWorkstation::open(*server, *other);
        ASSERT_NE(station, nullptr);
        ASSERT_TRUE(station->signIn(server->password()));
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        host.ShowPage(kv::config::pages::hub(), false);
        host.ShowPage(kv::config::pages::cmLinkMenu(), true);
        auto *viewTabs = window.pageView()->findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
        ASSERT_NE(viewTabs, nullptr);

        prompter.answerText(QStringLiteral("Service"));
        bool designed = false;
        auto ran = whenModal<kv::config::TInquiryTabDesignerDlg>([&](kv::config::TInquiryTabDesignerDlg &designer) {
            EXPECT_EQ(designer.windowTitle(), QStringLiteral("Inquiry Custom Field Layout Manager"));
            const int before = designer.tabBar()->count();
            // "New Tab": the kind of tab, then its caption.
            whenModal<kv::config::TSelectCustomTabDlg>([](kv::config::TSelectCustomTabDlg &kind) {
                EXPECT_FALSE(okOf(kind)->isEnabled());
                kind.customChoice()->click();
                QTest::mouseClick(okOf(kind), Qt::LeftButton);
            });
            designer.action(QStringLiteral("tbNewTab"))->trigger();
            ASSERT_EQ(designer.tabBar()->count(), before + 1) << prompter.texts().join(u'|').toStdString();
            ASSERT_EQ(designer.tabBar()->tabText(designer.tabBar()->currentIndex()), QStringLiteral("Service"));

            // A field: "Add Item", a click on the surface, its kind and its editor.
            designer.action(QStringLiteral("tbAddItem"))->trigger();
            whenModal<kv::config::TInquiryTabCustomFieldType>([](kv::config::TInquiryTabCustomFieldType &type) {
                type.setEditType(1);
                QTest::mouseClick(okOf(type), Qt::LeftButton);
            });
            whenModal<kv::config::TInquiryTabCustomFieldEdit>([](kv::config::TInquiryTabCustomFieldEdit &edit) {
                EXPECT_FALSE(edit.okButton()->isEnabled());
                // The name is picked, not typed: the picker's answer stands in here.
                EXPECT_TRUE(edit.pickButton()->isVisible());
                edit.fieldName()->setText(QStringLiteral("Inquiry.SERIALNO"));
                edit.captionBox()->click();
                edit.captionEdit()->setText(QStringLiteral("Serial"));
                QTest::mouseClick(edit.okButton(), Qt::LeftButton);
                if (edit.isVisible())
                    edit.reject();
            });
            QTest::mouseClick(designer.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 30));
            ASSERT_EQ(designer.items().size(), 2u);

            // A launch button.
            designer.action(QStringLiteral("tbAddItem"))->trigger();
            whenModal<kv::config::TInquiryTabCustomFieldType>([](kv::config::TInquiryTabCustomFieldType &type) {
                type.setEditType(3);
                QTest::mouseClick(okOf(type), Qt::LeftButton);
            });
            whenModal<kv::config::TInquiryTabCustomButtonEdit>([](kv::config::TInquiryTabCustomButtonEdit &edit) {
                EXPECT_FALSE(edit.notepad()->isEnabled()) << "no memo on the tab";
                QTest::keyClicks(edit.caption(), QStringLiteral("Manual"));
                edit.launch()->click();
                QTest::keyClicks(edit.program(), QStringLiteral("manual.pdf"));
                QTest::mouseClick(edit.okButton(), Qt::LeftButton);
                if (edit.isVisible())
                    edit.reject();
            });
            QTest::mouseClick(designer.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 30));
            ASSERT_EQ(designer.items().size(), 3u);
            // Moved one pixel right with the arrow key.
            QTest::keyClick(designer.handleWidget(), Qt::Key_Right);
            designed = true;
            designer.SaveClick();
        });
        viewTabs->click();
        ASSERT_TRUE(*ran);
        ASSERT_TRUE(designed);
    }

    // What the designer stored is what the client reads.
    auto stored = (*other)->query(QStringLiteral("SELECT Data FROM GlobalSettings WHERE DataKey = 'INQUIRYTABS'"));
    ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
    ASSERT_FALSE((*stored)->isEmpty());
    const QString xml = (*stored)->value(0).toString();
    kv::config::InquiryTabDocument document;
    ASSERT_TRUE(document.Load(xml, kv::config::TabFeatures{}).ok()) << xml.toStdString();
    const auto custom = std::find_if(document.tabs().begin(), document.tabs().end(), [](const auto &t) { return t.custom; });
    ASSERT_NE(custom, document.tabs().end());
    const QDomElement button = custom->element.firstChildElement(QStringLiteral("button"));
    EXPECT_EQ(button.attribute(QStringLiteral("type")), QStringLiteral("launch"));
    EXPECT_EQ(button.attribute(QStringLiteral("filename")), QStringLiteral("manual.pdf"));
    EXPECT_EQ(kv::config::InquiryTabDocument::ItemBounds(button).x(), 300 + 1);
    EXPECT_EQ(custom->element.firstChildElement(QStringLiteral("edit")).attribute(QStringLiteral("fieldname")), QStringLiteral("Inquiry.SERIALNO"));
    EXPECT_EQ(custom->element.firstChildElement(QStringLiteral("label")).attribute(QStringLiteral("caption")), QStringLiteral("Serial"));

    // The agent opens the inquiry: the tab is there.
    LoggedInClient client(*server, agent);
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_NE(form, nullptr);
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue->page().grid().SelectId(inquiryId));
    {
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
    }
    QStringList captions;
    auto seen = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        if (tabs)
            for (int i = 0; i < tabs->count(); ++i)
                captions << tabs->tabText(i);
        w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*seen) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Service"))) << captions.join(u'|').toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Engines, TabDesignerWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
