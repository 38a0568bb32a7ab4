// Gallery pictures of the intake windows over the demo help desk with a
// printer intake form: the designer window (bank, palette, layout), the bank
// alone, the question editor, the form manager and its properties dialog,
// the inquiry's intake tab, the form chooser and a filled-in form in the
// fill-in window. A separate program: only it pays the HTML engine's start.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <intakefixture.h>

#include <intake/intakehtml.h>
#include <intakewidgets/intakedesignerform.h>
#include <intakewidgets/intakeformeditor.h>
#include <intakewidgets/intakemanagerform.h>
#include <intakewidgets/intakequestionform.h>
#include <intakewidgets/intaketabpage.h>
#include <intakewidgets/intakeweb.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::intake;

namespace kvtest {
namespace {

// Builds a printer intake form with five questions, a second form with just a heading, and one set
// of posted answers, then draws the intake windows from them. The constructor does all the
// database work and leaves the resulting keys in the members; the test checks ready() and filled
// before it uses any of them. Each group of windows then lives in its own block, so its windows
// and models are gone before the next group is built. The last block differs from the others
// because its page loads in the background and must be waited for.
struct IntakeGallery : IntakeDemo {
    IntakeGallery() : IntakeDemo(Engine::SQLite)
    {
        // Leaves every key at 0 when the base fixture could not be set up; the test asserts
        // ready() before it reads them.
        if (!ready())
            return;
        model = question(QStringLiteral("MODEL"), QStringLiteral("Printer model"), atString, {}, {}, QStringLiteral("Contact1.COMPANY"));
        serial = question(QStringLiteral("SERIAL"), QStringLiteral("Serial number"), atString);
        warranty = question(QStringLiteral("WARRANTY"), QStringLiteral("Still under warranty?"), atCheckbox);
        tray = question(QStringLiteral("TRAY"), QStringLiteral("Which tray jams?"), atPickList,
                        QStringLiteral("Tray 1\r\nTray 2\r\nManual feed"));
        notes = question(QStringLiteral("DISPLAY"), QStringLiteral("What does the display say?"), atNotepad);
        // The base class name is needed here because the int member form hides the inherited
        // function of the same name.
        form = IntakeDemo::form(QStringLiteral("Printer intake"), categoryId, productId);
        row(form, 0, 0, header(QStringLiteral("Printer intake")), 0, false, 14, 0x8B0000, true);
        row(form, 1, 0, kLineFormat);
        // The value returned for the MODEL row is kept because the SERIAL row below passes it as
        // its fifth argument, tying the two rows together; the other rows pass 0 there or leave it
        // out.
        const int r1 = row(form, 2, model, 0, 0, true, 10);
        row(form, 3, serial, 0, r1, false, 9, 0x404040, false, true);
        row(form, 4, warranty, 0, 0, false, 10);
        row(form, 5, 0, kBlankLineFormat, 0, false, 4);
        row(form, 6, 0, header(QStringLiteral("The fault")), 0, false, 12, 0, true);
        row(form, 7, tray, 0, 0, false, 10);
        row(form, 8, notes, 0, 0, true, 10);
        const int other = IntakeDemo::form(QStringLiteral("Network outage"));
        row(other, 0, 0, header(QStringLiteral("Network outage")), 0, false, 14);
        // Answers are posted under the key of the form's row, not the key of the question, so the
        // row keys are read back here. Headings, lines and blanks were added with question 0 and
        // drop out, which leaves orders 2, 3, 4, 7 and 8: keys[0] is MODEL, keys[1] SERIAL,
        // keys[2] WARRANTY, keys[3] TRAY and keys[4] DISPLAY.
        auto rows = db->query(QStringLiteral("SELECT INTAKEFORMQUESTIONS_ID FROM INTAKEFORMQUESTIONS WHERE INTAKEFORM_ID = %1 AND "
                                             "INTAKEQUESTION_ID > 0 ORDER BY QUESTIONORDER").arg(form));
        QList<int> keys;
        // A failed query skips the loop and leaves keys empty, which the size check below turns
        // into an unsaved form.
        for (; rows && !(*rows)->eof(); (*rows)->next())
            keys << (*rows)->value(0).toInt();
        // With any other number of keys the indexes below would not match the questions, so
        // nothing is posted, filled stays 0 and the test stops at its assertion. The tray answer
        // repeats one line of the pick list exactly, and the last answer holds angle brackets and
        // quotes, which have a meaning of their own in HTML.
        if (keys.size() == 5)
            filled = SaveIntakeFormPost(services, {QStringLiteral("contactid=C-1"), QStringLiteral("intakeform_id=%1").arg(form),
                                                   QStringLiteral("inquiry_id=%1").arg(inquiry->INQUIRY_ID().AsInteger()),
                                                   QStringLiteral("intakequestion%1=LaserJet 4250").arg(keys[0]),
                                                   QStringLiteral("intakequestion%1=CNB-4417").arg(keys[1]),
                                                   QStringLiteral("intakequestion%1=on").arg(keys[2]),
                                                   QStringLiteral("intakequestion%1=Tray 2").arg(keys[3]),
                                                   QStringLiteral("intakequestion%1=<49.4C02> \"Service error\"").arg(keys[4])});
    }
    int model = 0, serial = 0, warranty = 0, tray = 0, notes = 0, form = 0, filled = 0; // keys
};

} // namespace

TEST(GalleryIntake, TheIntakeWindows)
{
    // Comes before widgetApplication() because Qt's web engine wants custom schemes registered
    // before the application object exists.
    registerIntakeScheme();
    widgetApplication();
    IntakeGallery demo;
    ASSERT_TRUE(demo.ready());
    ASSERT_GT(demo.filled, 0);
    auto formRecord = kv::data::As<kv::data::IINTAKEFORMS>(kv::data::LoadObject(QStringLiteral("IntakeForms"), demo.form));

    {
        TfrmMain designer(demo.services, {});
        designer.SetIntakeForm(formRecord);
        auto &frame = designer.designer();
        // The index counts from 0, so this focuses the third node; the form was given nine rows.
        frame.focus(frame.model().nodes().at(2));
        save(designer, QStringLiteral("TfrmIntakeFormDesigner"), QSize(1100, 560));
    }
    {
        TfrmMain bank(demo.services, {});
        // The same window class as the designer above, switched to the question bank alone before
        // it is drawn.
        bank.SetQuestionsOnly();
        save(bank, QStringLiteral("TfrmIntakeFormDesigner-Questions"), QSize(560, 420));
    }
    {
        auto question = kv::data::As<kv::data::IINTAKEQUESTIONS>(kv::data::LoadObject(QStringLiteral("IntakeQuestions"), demo.model));
        IntakeQuestionEditModel model(demo.services);
        model.SetQuestion(question);
        TfrmIntakeQuestionEdit editor(model);
        editor.setWindowTitle(QStringLiteral("Edit Question"));
        save(editor, QStringLiteral("TfrmIntakeQuestionEdit"), QSize(460, 560));
        // Takes its caption and items as plain text, so the three tray lines are repeated here
        // instead of being read from the TRAY question.
        TfrmPickListEditor pick(QStringLiteral("Pick list items for TRAY"), QStringLiteral("Tray 1\r\nTray 2\r\nManual feed"));
        save(pick, QStringLiteral("TfrmPickListEditor"), QSize(320, 300));
    }
    {
        TfrmIntakeFormManager manager(demo.services, {});
        save(manager, QStringLiteral("TfrmIntakeFormManager"), QSize(560, 360));
        IntakeFormEditModel props(demo.services);
        props.SetIntakeForm(formRecord);
        props.caption = QStringLiteral("Edit Intake Form");
        TfrmIntakeFormEdit dialog(props);
        save(dialog, QStringLiteral("TfrmIntakeFormEdit"), QSize(420, 560));
    }
    {
        TInqTab_Intake tab(demo.services, {});
        tab.SetInquiry(demo.inquiry);
        save(tab, QStringLiteral("TInqTab_Intake"), QSize(640, 240));
        TfrmNewIntakeForm chooser;
        save(chooser, QStringLiteral("TfrmNewIntakeForm"), QSize(560, 300));
    }
    {
        TfrmIntakeFormEditor editor(demo.services);
        // The contact is the one the answers were posted with, and demo.filled is the key that
        // post returned.
        editor.OpenFilledForm(demo.inquiry->INQUIRY_ID().AsInteger(), demo.form, demo.filled, QStringLiteral("C-1"));
        editor.resize(760, 620);
        editor.show();
        QElapsedTimer t;
        t.start();
        // qWait() keeps the event loop running, without which the page could not finish loading.
        // The loop looks every 20 ms and gives up after 30 seconds, and the assertion after it
        // then fails the test before a half-loaded page is saved.
        while (!editor.page().loaded() && t.elapsed() < 30000)
            QTest::qWait(20);
        ASSERT_TRUE(editor.page().loaded());
        QTest::qWait(500); // the first frame of the page
        save(editor, QStringLiteral("TfrmIntakeFormEditor"), QSize(760, 620));
    }
}

} // namespace kvtest
