// The billing-rate walk: the administrator adds a time rate in KvConfig's
// billing rates (list, details, Save; real views, offscreen) and makes it
// TBAKER's default. TBAKER then logs time on an inquiry in the real client:
// the billing dialog offers the new rate, already chosen, and the time log
// is stored with it. A second walk adds a rate by a mapped field: the field
// picked with the field picker, two codes added through the sub-rate dialog;
// TBAKER's next time log on an inquiry holding one of the codes is billed at
// that code's rate. On SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <dialogswidgets/billinginfo.h>
#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <windowwidgets/inquiryrecordform.h>

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <configworkstation.h>
#include <settingspages/settingspages.h>
#include <timetracking/billingrates.h>
#include <timetracking/timetracking.h>
#include <timetrackingwidgets/ratesubratedialog.h>
#include <timetrackingwidgets/timetrackingview.h>
#include <pickfieldwidgets/fieldpickerdialog.h>
#include <users/userspages.h>
#include <config/widgets/mainform.h>

#include <picklist/widgets/orvlistedit.h>
#include <prompter/scriptedprompter.h>

#include <db/connection.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Spins a local event loop for the given time, so timers, repaints and queued signals are still
// handled; a plain sleep would hold them back. The timer can only fire once exec() is running, so
// quit() always finds a running loop, even with 0 ms.
void pause(int ms = 50)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Adds nothing to the fixture it derives from. It gives these tests a suite name of their own,
// which the instantiation at the end of the file binds to the database engines.
class BillingRateWalk : public DemoServerWalk {};

// Runs in three stages that depend on their order: the rate is saved through KvConfig's pages,
// settings and rights are then written by SQL, and only then does TBAKER's client start. Direct
// queries after the first and last stage check what the screens stored.
TEST_P(BillingRateWalk, AddARateInKvConfigAndLogTimeWithIt)
{
    const QString rateName = QStringLiteral("Remote support hour");

    // The administrator's workstation.
    {
        // The station belongs to this block and is gone before TBAKER's client starts. The
        // references taken from it below must not be used outside the block.
        auto station = ConfigWorkstation::open(*server, second);
        ASSERT_NE(station, nullptr);
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        // An ASSERT inside a lambda returns from the lambda only. A missing edit is recorded as a
        // failure, but the test goes on to its next step. Selecting everything first makes the
        // typed text replace what the edit held.
        auto type = [](QLineEdit *edit, const QString &text) {
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        ASSERT_TRUE(station->logIn(server->password()));
        // The optional features page's "Configure" of time and materials opens the list.
        host.MarkReturnPoint();
        host.ShowPage(QStringLiteral("TBillingRatesList"), true);
        ASSERT_EQ(host.currentClassName(), QStringLiteral("TBillingRatesList"));
        auto *add = window.pageView()->findChild<QPushButton *>(QStringLiteral("btnAddRate"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(host.currentClassName(), kv::config::pages::billingRateDetails());
        // Each edit is looked up by object name in the page view at the moment of use, because the
        // click on the add button has changed the page.
        type(window.pageView()->findChild<QLineEdit *>(QStringLiteral("edRateName")), rateName);
        type(window.pageView()->findChild<QLineEdit *>(QStringLiteral("edRate")), QStringLiteral("95"));
        type(window.pageView()->findChild<QLineEdit *>(QStringLiteral("edAcctCode")), QStringLiteral("4200"));
        // "User Defaults": TBAKER's line.
        auto *page = qobject_cast<kv::config::TBillingRateDetails *>(host.currentPage());
        ASSERT_NE(page, nullptr);
        // The pattern is anchored, so a line such as "TBAKER (x)" matches but a longer login name
        // ending in TBAKER does not. No match gives -1, which the assertion below stops before it
        // is used as an index.
        const int line = int(page->items(QStringLiteral("clbUsers")).indexOf(
            QRegularExpression(QStringLiteral("^TBAKER \\(.*\\)$"))));
        ASSERT_GE(line, 0);
        // The check states come as a list parallel to the items, so the line found above indexes
        // both. toList() returns a copy: changing an entry has no effect on the page until the
        // whole list is set again.
        QVariantList checks = page->value(QStringLiteral("clbUsers")).toList();
        checks[line] = true;
        page->setValue(QStringLiteral("clbUsers"), checks);
        QTest::mouseClick(window.nextButton(), Qt::LeftButton); // "Save"
        // Being back on the list page is the sign that Save went through. If it did not, the
        // prompter's collected texts are printed to show which message came up.
        EXPECT_EQ(host.currentClassName(), QStringLiteral("TBillingRatesList")) << prompter.texts().join(u'|').toStdString();
    }
    const qint64 rateId =
        second->scalar(QStringLiteral("SELECT RATES_ID FROM RATES WHERE RATENAME = :n"), {{QStringLiteral(":n"), rateName}})->toLongLong();
    // A value that does not convert to a number becomes 0, so this stops the walk before later
    // checks compare against a meaningless id.
    ASSERT_GT(rateId, 0);
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT DEFAULT_RATE_ID FROM USERS WHERE OPERID = 'TBAKER'"))->toLongLong(), rateId);

    // TBAKER's workstation: time and materials on, the full billing dialog.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'TIMEFILE'"),
                                {{QStringLiteral(":d"), QStringLiteral("TimelineEvents=False\r\nTimeTracking=-1\r\nTimeAction=0\r\n")}})
                    .ok());
    // Clears the key first so that the insert below leaves one ADVTIME row, whether or not the
    // demo data had one. Deleting nothing is no error.
    second->execute(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = 'ADVTIME'"));
    ASSERT_TRUE(second->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                               {{QStringLiteral("DataKey"), QStringLiteral("ADVTIME")}, {QStringLiteral("Data"), QStringLiteral("USETIMEANDBILLING=-1\r\n")}})
                    .ok());
    // The rights, like the settings above, are written before the client is created, so whatever
    // it reads at login already has these values.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET SEC_OPTION_TIME = 1, SEC_EDIT_TIME = 1, SEC_TMBILL_RATESELECT = 1, "
                                               "SEC_VIEW_BILLING = 1 WHERE OPERID = 'TBAKER'"))
                    .ok());
    // MIN returns a row even when no inquiry matches, but its value is then NULL, which toInt()
    // turns into 0. The assertion below catches that.
    const int id = second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0"))->toInt();
    ASSERT_GT(id, 0);

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    kv::client::TMainForm *form = startAtInquiry(client, id);
    ASSERT_NE(form, nullptr);
    pause();
    QStringList offered;
    QString chosen;
    // The handler is set up before the action that opens the dialog, since a modal dialog keeps
    // control until it closes. It fills offered and chosen by reference, so both are declared
    // outside it. The billing dialog's handler is set up inside, ahead of the OK click that brings
    // that dialog up.
    auto logged = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        whenModal<kv::inquiry::Tfrm_BillingInfo>([&](kv::inquiry::Tfrm_BillingInfo &d) {
            for (int i = 0; i < d.edBillingAction()->count(); ++i)
                offered << d.edBillingAction()->itemText(i);
            // Read before anything in the dialog is touched, so this is the rate the client chose
            // by itself.
            chosen = d.edBillingAction()->currentText();
            d.ORVledAction()->clear();
            QTest::keyClicks(d.ORVledAction(), QStringLiteral("Remote session"));
            d.edtLogMins()->setFocus();
            d.edtLogMins()->selectAll();
            QTest::keyClicks(d.edtLogMins(), QStringLiteral("30"));
            QTest::mouseClick(d.btnOk(), Qt::LeftButton);
            // If OK did not close the dialog, it is rejected here; otherwise its modal loop would
            // keep the walk waiting. The failure then shows in the checks on the time log.
            if (d.isVisible())
                d.reject();
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        // The same way out for the inquiry form, so that trigger() can return.
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    // This tells only that the inquiry form's handler ran. The inner handler's result is not kept,
    // but if the billing dialog never came up, chosen is still empty and the next check fails.
    ASSERT_TRUE(*logged) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(chosen.startsWith(rateName)) << offered.join(u'|').toStdString();
    // The rate was typed as 95 and is offered with two decimals. Only the start and end of the
    // entry are checked, not what stands between them.
    EXPECT_TRUE(chosen.endsWith(QLatin1String("95.00"))) << chosen.toStdString();
    // The action text typed in the billing dialog serves as the key that finds this walk's own
    // time log among the inquiry's others.
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT RATES_ID FROM TIMELOG WHERE INQUIRY_ID = :i AND LOGACTION = 'Remote session'"),
                             {{QStringLiteral(":i"), id}})
                  ->toLongLong(),
              rateId)
        << client.prompter.texts().join(u'|').toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The price is found in two steps: the mapping names an inquiry field, and that field's content is
// looked up among the rate's codes. The inquiry holds GOLD at 99.5 while the default code is
// SILVER at 80, so falling back to the default would show up as a wrong rate.
TEST_P(BillingRateWalk, AMappedRateWithCodesFromTheSubRateDialogPricesTheNextTimeLog)
{
    const QString rateName = QStringLiteral("Support level hour");
    QStringList picked;

    // The administrator's workstation.
    {
        auto station = ConfigWorkstation::open(*server, second);
        ASSERT_NE(station, nullptr);
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        // Searches the current page on each call, so it stays usable after a page change. A name
        // that is not found gives a null pointer, which qobject_cast passes on as null.
        auto find = [&window](const QString &name) { return window.pageView()->findChild<QWidget *>(name); };
        auto type = [](QWidget *w, const QString &text) { ConfigWorkstation::type(qobject_cast<QLineEdit *>(w), text); };
        ASSERT_TRUE(station->logIn(server->password()));
        host.MarkReturnPoint();
        host.ShowPage(QStringLiteral("TBillingRatesList"), true);
        QTest::mouseClick(qobject_cast<QPushButton *>(find(QStringLiteral("btnAddRate"))), Qt::LeftButton);
        ASSERT_EQ(host.currentClassName(), kv::config::pages::billingRateDetails());
        type(find(QStringLiteral("edRateName")), rateName);
        auto *tabs = qobject_cast<QTabWidget *>(find(QStringLiteral("pcRate")));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(1); // "Rate"
        auto *rateType = qobject_cast<QComboBox *>(find(QStringLiteral("edRateType")));
        ASSERT_NE(rateType, nullptr);
        rateType->setCurrentIndex(2); // "Mapped Field-Time (per hour)"
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand for whatever listens to it.
        Q_EMIT rateType->activated(2);
        type(find(QStringLiteral("edAcctCode")), QStringLiteral("4300"));

        // "Value Mapping:": the user-defined inquiry field "User Text 1".
        auto pickedField = whenModal<kv::cmlinks::TfrmFieldPicker>([&picked](kv::cmlinks::TfrmFieldPicker &picker) {
            // The source is found by its caption and chosen before the rows are read, so that the
            // list searched below is the one for user-defined fields.
            for (auto *source : picker.findChildren<QRadioButton *>())
                if (source->text() == QLatin1String("User Defined Inquiry Fields"))
                    QTest::mouseClick(source, Qt::LeftButton);
            const auto *fields = picker.rows();
            for (int r = 0; r < fields->rowCount(); ++r) {
                // The names are collected for the failure message. If the wanted field is not
                // among them, no row is selected here, and the check on edMapping reports it
                // together with this list.
                picked << fields->index(r, 1).data().toString();
                if (fields->index(r, 1).data().toString() == QLatin1String("USERFLD_TEXT01"))
                    picker.selectRow(r);
            }
            picker.accept();
        });
        QTest::mouseClick(qobject_cast<QPushButton *>(find(QStringLiteral("btnMapping"))), Qt::LeftButton);
        ASSERT_TRUE(*pickedField) << prompter.texts().join(u'|').toStdString();
        EXPECT_EQ(qobject_cast<QLineEdit *>(find(QStringLiteral("edMapping")))->text(), QStringLiteral("Inquiry.USERFLD_TEXT01"))
            << picked.join(u'|').toStdString();

        // "Mapped value is a code" and two codes through the sub-rate dialog.
        QWidget *isCode = find(QStringLiteral("rbVariable#1"));
        QTest::mouseClick(isCode, Qt::LeftButton, {}, QPoint(8, isCode->height() / 2)); // on its round button
        // Also confirms that the click on the radio button took effect before any code is added.
        ASSERT_TRUE(find(QStringLiteral("btnAddCode"))->isEnabled());
        const struct {
            const char *code, *rate;
            bool isDefault;
        } entries[] = {{"SILVER", "80", true}, {"GOLD", "99.5", false}};
        // Each round sets up a new handler before its click. Capturing the entry by reference is
        // sound because the dialog is handled during that click, within the same round.
        for (const auto &e : entries) {
            auto added = whenModal<kv::config::TRateSubRateDlg>([&e](kv::config::TRateSubRateDlg &d) {
                QTest::keyClicks(d.edCode(), QLatin1String(e.code));
                QTest::keyClicks(d.edRate(), QLatin1String(e.rate));
                d.cbDefault()->setChecked(e.isDefault);
                QTest::mouseClick(d.btnOk(), Qt::LeftButton);
            });
            QTest::mouseClick(qobject_cast<QPushButton *>(find(QStringLiteral("btnAddCode"))), Qt::LeftButton);
            ASSERT_TRUE(*added) << e.code;
        }
        auto *page = qobject_cast<kv::config::TBillingRateDetails *>(host.currentPage());
        ASSERT_NE(page, nullptr);
        const int line = int(page->items(QStringLiteral("clbUsers")).indexOf(QRegularExpression(QStringLiteral("^TBAKER \\(.*\\)$"))));
        ASSERT_GE(line, 0);
        tabs->setCurrentIndex(3); // "User Defaults": TBAKER's line checked in the list
        auto *users = qobject_cast<QAbstractItemView *>(find(QStringLiteral("clbUsers")));
        ASSERT_NE(users, nullptr);
        // Checks the line through the view's model, as a click on its box would, where the first
        // walk sets the page's value as a whole.
        users->model()->setData(users->model()->index(line, 0), Qt::Checked, Qt::CheckStateRole);
        QTest::mouseClick(window.nextButton(), Qt::LeftButton); // "Save"
        EXPECT_EQ(host.currentClassName(), QStringLiteral("TBillingRatesList")) << prompter.texts().join(u'|').toStdString();
    }
    const qint64 rateId =
        second->scalar(QStringLiteral("SELECT RATES_ID FROM RATES WHERE RATENAME = :n"), {{QStringLiteral(":n"), rateName}})->toLongLong();
    ASSERT_GT(rateId, 0);
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT RATEMAPPING FROM RATES WHERE RATES_ID = :r"), {{QStringLiteral(":r"), rateId}})->toString(),
              QStringLiteral("Inquiry.USERFLD_TEXT01"));
    EXPECT_EQ(second->scalar(QStringLiteral("SELECT DEFAULT_RATE_ID FROM USERS WHERE OPERID = 'TBAKER'"))->toLongLong(), rateId);

    // TBAKER's workstation: an inquiry whose "User Text 1" holds GOLD.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = 'TIMEFILE'"),
                                {{QStringLiteral(":d"), QStringLiteral("TimelineEvents=False\r\nTimeTracking=-1\r\nTimeAction=0\r\n")}})
                    .ok());
    second->execute(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = 'ADVTIME'"));
    ASSERT_TRUE(second->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                               {{QStringLiteral("DataKey"), QStringLiteral("ADVTIME")}, {QStringLiteral("Data"), QStringLiteral("USETIMEANDBILLING=-1\r\n")}})
                    .ok());
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET SEC_OPTION_TIME = 1, SEC_EDIT_TIME = 1, SEC_TMBILL_RATESELECT = 1, "
                                               "SEC_VIEW_BILLING = 1 WHERE OPERID = 'TBAKER'"))
                    .ok());
    const int id = second->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0"))->toInt();
    ASSERT_GT(id, 0);
    // Removes the inquiry's existing row first, so the one inserted below, with GOLD, is the only
    // one to read the code from.
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM INQDATA WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}).ok());
    ASSERT_TRUE(second->insert(QStringLiteral("INQDATA"), QStringLiteral("INQDATA_ID"),
                               {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("USERFLD_TEXT01"), QStringLiteral("GOLD")}})
                    .ok());

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    kv::client::TMainForm *form = startAtInquiry(client, id);
    ASSERT_NE(form, nullptr);
    pause();
    QString chosen, rate;
    auto logged = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        whenModal<kv::inquiry::Tfrm_BillingInfo>([&](kv::inquiry::Tfrm_BillingInfo &d) {
            chosen = d.edBillingAction()->currentText();
            // The dialog's own rate edit is read before any input, so it shows the price worked
            // out from the inquiry's code.
            rate = d.edRate()->text();
            d.ORVledAction()->clear();
            QTest::keyClicks(d.ORVledAction(), QStringLiteral("Gold support"));
            d.edtLogMins()->setFocus();
            d.edtLogMins()->selectAll();
            QTest::keyClicks(d.edtLogMins(), QStringLiteral("30"));
            QTest::mouseClick(d.btnOk(), Qt::LeftButton);
            if (d.isVisible())
                d.reject();
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*logged) << client.prompter.texts().join(u'|').toStdString();
    // The entry is the bare name here, with no amount after it as in the first walk; the price is
    // checked in the rate edit instead.
    EXPECT_EQ(chosen, rateName);
    EXPECT_EQ(rate, QStringLiteral("99.50"));
    auto row = second->query(QStringLiteral("SELECT RATES_ID, BILLRATE FROM TIMELOG WHERE INQUIRY_ID = :i AND LOGACTION = 'Gold support'"),
                             {{QStringLiteral(":i"), id}});
    ASSERT_TRUE(row.ok());
    // Reading a column needs a row, so a missing time log ends the test here and prints the
    // client's messages.
    ASSERT_FALSE((*row)->eof()) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ((*row)->value(0).toLongLong(), rateId);
    // The stored value is the hourly rate, not the charge: 30 minutes were logged, yet 99.5 is
    // expected rather than 49.75.
    EXPECT_DOUBLE_EQ((*row)->value(1).toDouble(), 99.5);
    // The client is told to exit while it still exists, and the events this queues are handled
    // before it goes out of scope.
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// Runs both walks once per engine, four tests in all, with EngineParamName supplying the suffix
// that tells them apart.
INSTANTIATE_TEST_SUITE_P(Engines, BillingRateWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
