// The administrator lays out a custom inquiry tab in the configuration window
// (the contact-manager menu's View Tabs, the tab kind, the caption, a field
// and a launch button placed on the design surface, its program browsed for,
// Save), and the agent's client shows the tab in the inquiry window with the
// items where they were placed, under their captions; its button starts the
// program.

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
#include <config/designerswidgets/tabdialogs.h>
#include <config/designers/designersroles.h>
#include <pickfieldwidgets/fieldpickerdialog.h>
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
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Holds no code of its own: server, second and the engine parameter come from the base fixture.
// Each walk prepares rows over second, works the designer in an inner block through a
// ConfigWorkstation, checks over the same connection what was saved, and only then starts a client
// as the inquiry's operator. The client must come after the save, since its window is expected to
// show the new layout.
class TabDesignerWalk : public DemoServerWalk {};

// Finds OK by its standard role, not by its text or object name, so it suits the dialogs here that
// use a QDialogButtonBox. The result is null when the dialog has no such box or the box has no OK.
// Editors with an okButton() of their own are driven through that instead.
QPushButton *okOf(QDialog &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>();
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

// Dialogs here are modal, so each answer is armed with whenModal before the click or action that
// opens the dialog; armed afterwards it would come too late, because the opening call returns only
// once the dialog is closed.
TEST_P(TabDesignerWalk, ACustomTabDesignedInTheConfigurationShowsInTheInquiryWindow)
{
    // Takes the lowest numbered unfinished inquiry that has an operator. That operator becomes the
    // login further down, so the inquiry can be expected in that agent's own queue; without the
    // NOT NULL condition the walk could end up with an empty login.
    auto open = second->query(QStringLiteral("SELECT INQUIRY_ID, NOPER FROM INQUIRY WHERE FINISHED = :f AND NOPER IS NOT NULL ORDER BY INQUIRY_ID"),
                            {{QStringLiteral(":f"), false}});
    ASSERT_TRUE(open.ok()) << open.error().toStdString();
    ASSERT_FALSE((*open)->isEmpty());
    const int inquiryId = (*open)->value(0).toInt();
    const QString agent = (*open)->value(1).toString();
    // The program the launch button starts, as the file picker finds it.
    QTemporaryDir tools;
    // The directory is removed when tools goes out of scope, so it is declared at test level: the
    // program has to exist while it is browsed for and still when the client's button is pressed.
    ASSERT_TRUE(tools.isValid());
    const QString program = tools.filePath(QStringLiteral("remote-assist"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        // The execute bits are added to the permissions the file already has, after it is closed.
        // They make the script a runnable program on Unix.
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
    }

    {
        // The station lives in this block only, so the configuration side is over before the
        // client is started. It works on the second connection, the one the test reads the result
        // with.
        auto station = ConfigWorkstation::open(*server, second);
        ASSERT_NE(station, nullptr);
        ASSERT_TRUE(station->signIn(server->password()));
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        host.ShowPage(kv::config::pages::hub(), false);
        host.ShowPage(kv::config::pages::cmLinkMenu(), true);
        // The menu button is looked up by object name, so the contact-manager menu page must be
        // shown first. Clicking it at the end of the block opens the designer.
        auto *viewTabs = window.pageView()->findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
        ASSERT_NE(viewTabs, nullptr);

        // Queued ahead for the caption question that follows the choice of the tab kind. The
        // answer has to be waiting before tbNewTab is triggered, because the question is asked
        // inside that call.
        prompter.answerText(QStringLiteral("Service"));
        bool designed = false;
        // Nothing in this handler runs yet: it waits for the designer that viewTabs->click()
        // opens. A failed ASSERT inside it leaves only the lambda and not the test, which is why
        // designed is set near its end and checked outside along with *ran.
        auto ran = whenModal<kv::config::TInquiryTabDesignerDlg>([&](kv::config::TInquiryTabDesignerDlg &designer) {
            EXPECT_EQ(designer.windowTitle(), QStringLiteral("Inquiry Custom Field Layout Manager"));
            // The configuration may already have tabs, so the new one is proved by a count one
            // higher and not by a fixed number.
            const int before = designer.tabBar()->count();
            // "New Tab": the kind of tab, then its caption.
            whenModal<kv::config::TSelectCustomTabDlg>([](kv::config::TSelectCustomTabDlg &kind) {
                // OK stays disabled until a kind is chosen, so the choice has to be clicked before
                // OK.
                EXPECT_FALSE(okOf(kind)->isEnabled());
                kind.customChoice()->click();
                QTest::mouseClick(okOf(kind), Qt::LeftButton);
            });
            designer.action(QStringLiteral("tbNewTab"))->trigger();
            // The prompter's texts are added to the failure message because a refusal by the
            // designer would show up there as a question or warning.
            ASSERT_EQ(designer.tabBar()->count(), before + 1) << prompter.texts().join(u'|').toStdString();
            // The new tab must also be the current one, since the items below are placed on the
            // surface of the tab in front.
            ASSERT_EQ(designer.tabBar()->tabText(designer.tabBar()->currentIndex()), QStringLiteral("Service"));

            // A field: "Add Item", a click on the surface, its kind and its editor.
            designer.action(QStringLiteral("tbAddItem"))->trigger();
            // The type dialog and the editor open one after the other from a single click on the
            // surface, so both handlers are armed before that click. Each is picked by its dialog
            // class, not by the order of arming.
            whenModal<kv::config::TInquiryTabCustomFieldType>([](kv::config::TInquiryTabCustomFieldType &type) {
                // Type 1 leads to the field editor and is stored as an edit element; type 3, used
                // for the second item, leads to the button editor and is stored as a button
                // element.
                type.setEditType(1);
                QTest::mouseClick(okOf(type), Qt::LeftButton);
            });
            whenModal<kv::config::TInquiryTabCustomFieldEdit>([](kv::config::TInquiryTabCustomFieldEdit &edit) {
                // Nothing has been entered yet, so OK must still be disabled; it becomes usable
                // after the field name and caption are filled in.
                EXPECT_FALSE(edit.okButton()->isEnabled());
                // The name is picked, not typed: the picker's answer stands in here.
                EXPECT_TRUE(edit.pickButton()->isVisible());
                edit.fieldName()->setText(QStringLiteral("Inquiry.SERIALNO"));
                // The caption is an option of the field. Choosing it gives the field a label item
                // of its own, stored as a separate element beside the edit.
                edit.captionBox()->click();
                edit.captionEdit()->setText(QStringLiteral("Serial"));
                QTest::mouseClick(edit.okButton(), Qt::LeftButton);
                // An editor that refuses OK stays open and would keep the surface click from
                // returning. Rejecting it lets the walk go on, and the item count after the click
                // then reports the failure.
                if (edit.isVisible())
                    edit.reject();
            });
            // The click point is in surface coordinates and decides where the item lands. The call
            // returns after both dialogs have been dealt with.
            QTest::mouseClick(designer.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 30));
            // One placement gives two items on the empty tab: the field and its label.
            ASSERT_EQ(designer.items().size(), 2u);

            // A launch button.
            designer.action(QStringLiteral("tbAddItem"))->trigger();
            whenModal<kv::config::TInquiryTabCustomFieldType>([](kv::config::TInquiryTabCustomFieldType &type) {
                // The third kind is the button; its editor is a different class from the field's,
                // so a different handler follows.
                type.setEditType(3);
                QTest::mouseClick(okOf(type), Qt::LeftButton);
            });
            whenModal<kv::config::TInquiryTabCustomButtonEdit>([&prompter, &program](kv::config::TInquiryTabCustomButtonEdit &edit) {
                // The notepad choice depends on a memo being on the tab, and this tab has only a
                // field and its label.
                EXPECT_FALSE(edit.notepad()->isEnabled()) << "no memo on the tab";
                QTest::keyClicks(edit.caption(), QStringLiteral("Manual"));
                // Choosing launch brings up the browse button, which is why its visibility is
                // checked only after this click.
                edit.launch()->click();
                // The program is browsed for.
                ASSERT_TRUE(edit.browseButton()->isVisible());
                // The file question is answered through the prompter, so the path must be queued
                // before the browse button is pressed.
                prompter.answerText(program);
                QTest::mouseClick(edit.browseButton(), Qt::LeftButton);
                EXPECT_EQ(edit.program()->text(), program);
                // Typed as one line; the client is expected to start the program with it split at
                // the space, as the two arguments --topic and service.
                QTest::keyClicks(edit.params(), QStringLiteral("--topic service"));
                QTest::mouseClick(edit.okButton(), Qt::LeftButton);
                if (edit.isVisible())
                    edit.reject();
            });
            // The x of 300 is the starting point for the later position checks: the arrow key then
            // adds one, which gives 301 in the stored layout and in the agent's window.
            QTest::mouseClick(designer.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 30));
            // Two items from the field and one from the button, which has no separate label.
            ASSERT_EQ(designer.items().size(), 3u);
            // Moved one pixel right with the arrow key.
            QTest::keyClick(designer.handleWidget(), Qt::Key_Right);
            // Reached only if none of the ASSERTs above has left the handler, so it tells a
            // complete design from one broken off halfway.
            designed = true;
            designer.SaveClick();
        });
        // Blocks while the designer is open, and the whole handler above runs inside this call.
        // Only after it returns do ran and designed have their final values.
        viewTabs->click();
        ASSERT_TRUE(*ran);
        ASSERT_TRUE(designed);
    }

    // What the designer stored is what the client reads.
    auto stored = second->query(QStringLiteral("SELECT Data FROM GlobalSettings WHERE DataKey = 'INQUIRYTABS'"));
    // A failed query and an empty result are told apart: the first gives the database's error, the
    // second means that nothing was saved under the key.
    ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
    ASSERT_FALSE((*stored)->isEmpty());
    const QString xml = (*stored)->value(0).toString();
    kv::config::InquiryTabDocument document;
    // The stored text is read back with the designer's own document class, so the expected
    // positions below come from what was really saved.
    ASSERT_TRUE(document.Load(xml, kv::config::TabFeatures{}).ok()) << xml.toStdString();
    // Takes the first custom tab, so the walk relies on no other custom tab standing before the
    // new one. The iterator points into document, which therefore has to stay alive and unchanged
    // until the client checks are done.
    const auto custom = std::find_if(document.tabs().begin(), document.tabs().end(), [](const auto &t) { return t.custom; });
    ASSERT_NE(custom, document.tabs().end());
    // firstChildElement gives the first element of that name. That is enough here, as the tab has
    // one button, one edit and one label.
    const QDomElement button = custom->element.firstChildElement(QStringLiteral("button"));
    EXPECT_EQ(button.attribute(QStringLiteral("type")), QStringLiteral("launch"));
    EXPECT_EQ(button.attribute(QStringLiteral("filename")), program);
    // 300 from the click on the surface plus 1 from the arrow key.
    EXPECT_EQ(kv::config::InquiryTabDocument::ItemBounds(button).x(), 300 + 1);
    EXPECT_EQ(custom->element.firstChildElement(QStringLiteral("edit")).attribute(QStringLiteral("fieldname")), QStringLiteral("Inquiry.SERIALNO"));
    EXPECT_EQ(custom->element.firstChildElement(QStringLiteral("label")).attribute(QStringLiteral("caption")), QStringLiteral("Serial"));

    // The agent opens the inquiry: the tab is there.
    LoggedInClient client(*server, agent);
    // Signed in as the inquiry's own operator, after the layout has been stored.
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_NE(form, nullptr);
    // qobject_cast gives null if the current queue is a form of another class, so the check that
    // follows covers both a missing and an unexpected form.
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // The open action further down works on the selected row, so the selection must succeed first;
    // it fails if the inquiry is not in the agent's list.
    ASSERT_TRUE(queue->page().grid().SelectId(inquiryId));
    {
        // A local event loop for 50 ms lets events and short timers set off by the selection run
        // before the inquiry is opened.
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
    }
    // Taken from the stored document so that the window is compared with the saved geometry, not
    // with numbers repeated from the design step.
    const QDomElement field = custom->element.firstChildElement(QStringLiteral("edit"));
    const QDomElement caption = custom->element.firstChildElement(QStringLiteral("label"));
    QStringList captions;
    bool pageChecked = false;
    // This handler uses EXPECT and plain conditions instead of ASSERT: an early return would skip
    // the w.reject() at its end. What it finds is handed out through captions and pageChecked.
    auto seen = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        if (tabs)
            for (int i = 0; i < tabs->count(); ++i)
                captions << tabs->tabText(i);
        // indexOf gives -1 when the tab is missing. The page checks are then skipped and the
        // captions check after the window has closed reports it.
        const int service = int(captions.indexOf(QStringLiteral("Service")));
        if (tabs && service >= 0) {
            // The page as laid out: each item where it was placed.
            tabs->setCurrentIndex(service);
            QApplication::processEvents();
            // The tab's widget may be the custom page itself or a container around it, and both
            // are accepted.
            auto *page = tabs->widget(service)->objectName() == QLatin1String("InqTab_Custom")
                ? tabs->widget(service)
                : tabs->widget(service)->findChild<QWidget *>(QStringLiteral("InqTab_Custom"));
            EXPECT_NE(page, nullptr);
            if (page) {
                QLineEdit *edit = nullptr;
                QLabel *label = nullptr;
                QPushButton *launch = nullptr;
                // Only direct children count, so parts inside a composite control are not taken
                // for items. The name prefix leaves out widgets of the page that are not placed
                // items.
                for (QWidget *child : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                    if (!child->objectName().startsWith(QLatin1String("CustomControl")))
                        continue;
                    // The first line edit is kept, while a later label or button would replace an
                    // earlier one. With one item of each kind on the page both come to the same.
                    if (auto *e = qobject_cast<QLineEdit *>(child); e && !edit)
                        edit = e;
                    else if (auto *l = qobject_cast<QLabel *>(child))
                        label = l;
                    else if (auto *b = qobject_cast<QPushButton *>(child))
                        launch = b;
                }
                EXPECT_NE(edit, nullptr);
                EXPECT_NE(label, nullptr);
                EXPECT_NE(launch, nullptr);
                // Guards the pointer uses below; a missing control has already been reported by
                // the three checks above.
                if (edit && label && launch) {
                    EXPECT_EQ(edit->geometry(), kv::config::InquiryTabDocument::ItemBounds(field));
                    EXPECT_EQ(label->text(), QStringLiteral("Serial"));
                    // Only the label's corner is compared, unlike the field and the button, where
                    // the size counts too.
                    EXPECT_EQ(label->geometry().topLeft(), kv::config::InquiryTabDocument::ItemBounds(caption).topLeft());
                    EXPECT_LT(label->geometry().left(), edit->geometry().left()) << "the caption stands left of its field";
                    EXPECT_EQ(launch->text(), QStringLiteral("Manual"));
                    EXPECT_EQ(launch->geometry(), kv::config::InquiryTabDocument::ItemBounds(button));
                    // Fixes the number itself as well, so an error shared by the stored document
                    // and the window would still be noticed.
                    EXPECT_EQ(launch->x(), 300 + 1);
                    // The button starts the program browsed for.
                    const auto before = client.launcher.records().size();
                    // The start is seen in the client's launcher, which keeps a record of each
                    // one. The count before the click separates this start from earlier ones.
                    QTest::mouseClick(launch, Qt::LeftButton);
                    EXPECT_EQ(client.launcher.records().size(), before + 1) << client.prompter.texts().join(u'|').toStdString();
                    // last() may not be called on an empty list, so the record is looked at only
                    // if one was added.
                    if (client.launcher.records().size() > before) {
                        const auto &started = client.launcher.records().last();
                        EXPECT_EQ(started.kind, kv::launch::LaunchRecord::Kind::Program);
                        EXPECT_EQ(started.target, program);
                        EXPECT_EQ(started.arguments, (QStringList{QStringLiteral("--topic"), QStringLiteral("service")}));
                    }
                    // Set only when the page and its three controls were found, so the conditions
                    // above cannot skip the checks unnoticed.
                    pageChecked = true;
                }
            }
        }
        // Closes the window, which lets the open action outside return.
        w.reject();
    });
    // Opens the window modally and runs the handler armed above; captions and pageChecked are
    // filled when it returns.
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*seen) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Service"))) << captions.join(u'|').toStdString();
    EXPECT_TRUE(pageChecked);
    // Leaves through the client's own exit action, and the pending events are handled before the
    // client object is destroyed at the end of the test.
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The administrator edits one field of the first view tab from the designer
// (the tab's view options, Edit Selected Field, an additional inquiry field
// picked from the field picker, its prompt and validation), and the agent's
// inquiry window shows that field under its prompt on the view tab.
TEST_P(TabDesignerWalk, AViewTabFieldEditedInTheDesignerShowsInTheInquiryWindow)
{
    // Ordered by number, so the choice is repeatable. The inquiry must have an operator because
    // that name is used to sign in to the client.
    auto open = second->query(QStringLiteral("SELECT INQUIRY_ID, NOPER FROM INQUIRY WHERE FINISHED = :f AND NOPER IS NOT NULL ORDER BY INQUIRY_ID"),
                            {{QStringLiteral(":f"), false}});
    ASSERT_TRUE(open.ok()) << open.error().toStdString();
    ASSERT_FALSE((*open)->isEmpty());
    const int inquiryId = (*open)->value(0).toInt();
    const QString agent = (*open)->value(1).toString();
    // The inquiry's additional fields.
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM INQDATA WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}}).ok());
    ASSERT_TRUE(second->insert(QStringLiteral("INQDATA"), QStringLiteral("INQDATA_ID"),
                             {{QStringLiteral("INQUIRY_ID"), inquiryId}, {QStringLiteral("USERFLD_TEXT02"), QStringLiteral("AT-4711")}})
                .ok());
    // An unused slot of the first view.
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM FieldMap WHERE VIEWID = 1 AND MAP_POSITION = 5")).ok());
    auto slot = second->insert(QStringLiteral("FieldMap"), QStringLiteral("FIELDMAP_ID"),
                             {{QStringLiteral("VIEWID"), 1}, {QStringLiteral("MAP_POSITION"), 5}, {QStringLiteral("CANMODIFY"), false}});
    ASSERT_TRUE(slot.ok()) << slot.error().toStdString();
    // The key of the new row identifies the slot twice: in the options list, where row order is
    // not assumed, and in the query after saving.
    const qint64 slotId = slot.value();

    // Declared outside the block because the caption read in the designer is used to find the same
    // tab in the client's window.
    QString viewCaption;
    {
        auto station = ConfigWorkstation::open(*server, second);
        ASSERT_NE(station, nullptr);
        ASSERT_TRUE(station->signIn(server->password()));
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        host.ShowPage(kv::config::pages::hub(), false);
        host.ShowPage(kv::config::pages::cmLinkMenu(), true);
        auto *viewTabs = window.pageView()->findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
        ASSERT_NE(viewTabs, nullptr);

        bool edited = false;
        auto ran = whenModal<kv::config::TInquiryTabDesignerDlg>([&](kv::config::TInquiryTabDesignerDlg &designer) {
            const auto &tabs = designer.document().tabs();
            // The tab with flag 1 is the one whose options dialog reports view id 1, the view the
            // slot was added to.
            const auto view = std::find_if(tabs.begin(), tabs.end(), [](const auto &t) { return t.flag == 1; });
            ASSERT_NE(view, tabs.end());
            // The place in the document is used as the place in the tab bar, so both must be in
            // the same order: a view found as the third entry gives index 2.
            designer.tabBar()->setCurrentIndex(int(view - tabs.begin()));
            viewCaption = designer.tabBar()->tabText(designer.tabBar()->currentIndex());
            whenModal<kv::config::TInquiryTabViewOptions>([&](kv::config::TInquiryTabViewOptions &options) {
                EXPECT_EQ(options.ViewId(), 1);
                int row = -1;
                // The row is searched by its FieldMap key; row stays -1 if the slot is not listed,
                // and the check below then stops the handler.
                for (int i = 0; i < options.fieldModel()->rowCount(); ++i)
                    if (options.fieldModel()->index(i, 0).data(int(kv::config::ViewFieldRole::FieldMapId)).toLongLong() == slotId)
                        row = i;
                ASSERT_GE(row, 0);
                // A click on the row, then Edit Selected Field.
                const QRect cell = options.fields()->visualRect(options.fieldModel()->index(row, 1));
                QTest::mouseClick(options.fields()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                // Editing needs a selected row, so this also proves that the click hit it.
                ASSERT_TRUE(options.editButton()->isEnabled());
                whenModal<kv::config::TInquiryTabViewFieldDetails>([&](kv::config::TInquiryTabViewFieldDetails &details) {
                    EXPECT_TRUE(details.mapping()->text().isEmpty());
                    // The choice decides which fields the picker offers, hence the title checked
                    // there; it has to be made before the pick button is pressed.
                    details.inquiryChoice()->click();
                    whenModal<kv::cmlinks::TfrmFieldPicker>([](kv::cmlinks::TfrmFieldPicker &picker) {
                        EXPECT_EQ(picker.windowTitle(), QStringLiteral("User Defined Inquiry Fields"));
                        const int at = picker.rows()->rowOfField(QStringLiteral("USERFLD_TEXT02"));
                        EXPECT_GE(at, 0);
                        picker.selectRow(at);
                        QTest::mouseClick(okOf(picker), Qt::LeftButton);
                    });
                    QTest::mouseClick(details.pickButton(), Qt::LeftButton);
                    EXPECT_EQ(details.mapping()->text(), QStringLiteral("USERFLD_TEXT02"));
                    // Picking a field may leave text in the prompt, and typed keys are added to
                    // what is there, so it is emptied first.
                    details.prompt()->clear();
                    QTest::keyClicks(details.prompt(), QStringLiteral("Asset Tag"));
                    // Looked up by the entry's data and not its visible text, so a changed wording
                    // of the list does not matter.
                    details.validator()->setCurrentIndex(details.validator()->findData(QStringLiteral("STRING")));
                    QTest::mouseClick(details.okButton(), Qt::LeftButton);
                    if (details.isVisible())
                        details.reject();
                });
                QTest::mouseClick(options.editButton(), Qt::LeftButton);
                // The list is read again while the options dialog is still open: the edit must
                // show in it without reopening.
                EXPECT_EQ(options.fieldModel()->index(row, 1).data().toString(), QStringLiteral("Asset Tag"));
                EXPECT_EQ(options.fieldModel()->index(row, 5).data().toString(), QStringLiteral("Yes"));
                edited = true;
                QTest::mouseClick(okOf(options), Qt::LeftButton);
                if (options.isVisible())
                    options.reject();
            });
            // Opens the options of the current tab and returns when they are closed, so SaveClick
            // runs with the field edit finished.
            designer.action(QStringLiteral("tbEditTab"))->trigger();
            designer.SaveClick();
        });
        viewTabs->click();
        ASSERT_TRUE(*ran);
        ASSERT_TRUE(edited) << prompter.texts().join(u'|').toStdString();
    }
    auto stored = second->query(QStringLiteral("SELECT TABLENAME, FIELDNAME, CAPTION FROM FieldMap WHERE FIELDMAP_ID = :id"),
                              {{QStringLiteral(":id"), slotId}});
    ASSERT_TRUE(stored.ok() && !(*stored)->isEmpty());
    // The mapping names INQUIRY as the table although the value itself was put into INQDATA. The
    // client check below depends on the field being resolved from one to the other.
    EXPECT_EQ((*stored)->value(0).toString(), QStringLiteral("INQUIRY"));
    EXPECT_EQ((*stored)->value(1).toString(), QStringLiteral("USERFLD_TEXT02"));

    // The agent opens the inquiry: the view tab shows the field under its prompt.
    LoggedInClient client(*server, agent);
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_NE(form, nullptr);
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue->page().grid().SelectId(inquiryId));
    {
        // Gives the selection 50 ms to take effect before the open action uses it.
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
    }
    // Set as the last step but one of the handler, so an ASSERT that leaves it early is noticed
    // outside.
    bool shown = false;
    auto seen = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabStrip"));
        ASSERT_NE(tabs, nullptr);
        int index = -1;
        // Found by the caption kept from the designer, since the tab's index in the client need
        // not be the same.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == viewCaption)
                index = i;
        ASSERT_GE(index, 0) << viewCaption.toStdString();
        // isVisible() is true only when the parents are shown too, so the tab must be brought to
        // the front before the field is checked.
        tabs->setCurrentIndex(index);
        QApplication::processEvents();
        // The names carry the map position: position 5 in FieldMap is shown by Label5 and Edit5.
        auto *label = tabs->widget(index)->findChild<QLabel *>(QStringLiteral("Label5"));
        auto *edit = tabs->widget(index)->findChild<QLineEdit *>(QStringLiteral("Edit5"));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Asset Tag"));
        EXPECT_TRUE(edit->isVisible());
        // The value inserted into INQDATA at the start, now read through the mapping made in the
        // designer.
        EXPECT_EQ(edit->text(), QStringLiteral("AT-4711"));
        shown = true;
        w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*seen) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(shown);
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Runs both walks once on each engine, four tests in all; EngineParamName() supplies the suffix
// that tells them apart.
INSTANTIATE_TEST_SUITE_P(Engines, TabDesignerWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
