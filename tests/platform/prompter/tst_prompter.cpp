// The prompter: scripted answers and the record tests read, the transcript of
// unattended runs, and the message boxes of the programs answered through
// real widgets.

#include <prompter/scriptedprompter.h>
#include <prompter/transcriptprompter.h>
#include <prompter/widgetprompter.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv::prompt;

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "tst_prompter";
    static char *argv[] = {name, nullptr};
    // Never destroyed: Qt's database statics are gone before a static application's destructor would run.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

} // namespace

TEST(ScriptedPrompter, AnswersInOrderAndRecordsEveryPrompt)
{
    ScriptedPrompter p;
    p.answer(Answer::No).answerText(QStringLiteral("typed")).answer(Answer::Yes);
    EXPECT_FALSE(p.confirm(QStringLiteral("Delete"), QStringLiteral("Delete it?")));
    EXPECT_EQ(p.askText(QStringLiteral("Name"), QStringLiteral("Your name"), {}), QStringLiteral("typed"));
    EXPECT_TRUE(p.confirm(QStringLiteral("Keep"), QStringLiteral("Keep it?")));
    ASSERT_EQ(p.prompts().size(), 3);
    EXPECT_EQ(p.prompts().at(0).kind, Kind::Confirmation);
    EXPECT_EQ(p.prompts().at(1).type, Prompt::Type::Text);
    EXPECT_EQ(p.texts(), (QStringList{QStringLiteral("Delete it?"), QStringLiteral("Your name"), QStringLiteral("Keep it?")}));
    EXPECT_EQ(p.unanswered(), 0);
}

TEST(ScriptedPrompter, AnUnscriptedPromptGetsTheAnswerOfAClosedBox)
{
    // A rule that asks more than the test expected never hangs: it gets what a
    // user closing the box gives, and the test can see it was not scripted.
    struct Case {
        Buttons buttons;
        Answer expected;
    };
    for (const Case &c : {Case{Buttons::Ok, Answer::Ok}, Case{Buttons::OkCancel, Answer::Cancel}, Case{Buttons::YesNo, Answer::No},
                          Case{Buttons::YesNoCancel, Answer::Cancel}}) {
        ScriptedPrompter p;
        EXPECT_EQ(p.message(Kind::Warning, QStringLiteral("c"), QStringLiteral("t"), c.buttons), c.expected);
        EXPECT_EQ(p.unanswered(), 1);
    }
    ScriptedPrompter p;
    EXPECT_FALSE(p.openFileName(QStringLiteral("Open"), QStringLiteral("/tmp"), {}).has_value());
    // A text reply does not answer a message box.
    p.answerText(QStringLiteral("x"));
    EXPECT_EQ(p.message(Kind::Error, QStringLiteral("c"), QStringLiteral("t"), Buttons::OkCancel), Answer::Cancel);
}

TEST(TranscriptPrompter, WritesOneLinePerPromptAndAnswersAsAClosedBox)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("transcript.txt"));
    TranscriptPrompter p(path);
    EXPECT_EQ(p.message(Kind::Error, QStringLiteral("Quenlix Kelvaro"), QStringLiteral("first\r\nsecond"), Buttons::Ok), Answer::Ok);
    EXPECT_FALSE(p.confirm(QStringLiteral("Q"), QStringLiteral("Sure?")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("error\tQuenlix Kelvaro\tfirst\\nsecond\nconfirmation\tQ\tSure?\n"));
}

TEST(WidgetPrompter, ShowsAMessageBoxAndReturnsTheButtonPressed)
{
    app();
    WidgetPrompter p;
    QString shownText;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(p.confirm(QStringLiteral("Question"), QStringLiteral("Go on?\r\nReally?")));
    EXPECT_EQ(shownText, QStringLiteral("Go on?\nReally?"));

    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(p.message(Kind::Warning, QStringLiteral("W"), QStringLiteral("Save?"), Buttons::OkCancel), Answer::Cancel);
}

// A choice: buttons captioned as their answers, the default and escape ones
// given by the caller; the scripted prompter answers by caption, an unknown
// caption or no script closes the box.
TEST(ScriptedPrompter, AChoiceIsAnsweredByTheButtonsCaption)
{
    const Choice choice{{QStringLiteral("Re-Open for Editing"), QStringLiteral("Open &Read Only"), QStringLiteral("&Cancel Open Inquiry")}, 2, 2};
    ScriptedPrompter p;
    p.answerButton(QStringLiteral("Open Read Only")).answerButton(QStringLiteral("&Open for Editing"));
    EXPECT_EQ(p.choose(Kind::Confirmation, QStringLiteral("c"), QStringLiteral("t"), choice), 1);
    EXPECT_EQ(p.choose(Kind::Confirmation, QStringLiteral("c"), QStringLiteral("t"), choice), 2); // no such button
    EXPECT_EQ(p.choose(Kind::Confirmation, QStringLiteral("c"), QStringLiteral("t"), choice), 2); // unscripted
    ASSERT_EQ(p.prompts().size(), 3);
    EXPECT_EQ(p.prompts().at(0).type, Prompt::Type::Choice);
    EXPECT_EQ(p.prompts().at(0).buttons, choice.buttons);

    QTemporaryDir dir;
    TranscriptPrompter t(dir.filePath(QStringLiteral("transcript.txt")));
    EXPECT_EQ(t.choose(Kind::Confirmation, QStringLiteral("c"), QStringLiteral("t"), choice), 2);
}

TEST(WidgetPrompter, AChoiceShowsItsButtonsWithTheDefaultGiven)
{
    app();
    WidgetPrompter p;
    const Choice choice{{QStringLiteral("Re-Open for Editing"), QStringLiteral("Open &Read Only"), QStringLiteral("&Cancel Open Inquiry")}, 2, 2};
    QStringList captions;
    QString defaultCaption;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *b : box->buttons())
            captions << b->text();
        defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String("Open &Read Only"))
                b->click();
    });
    EXPECT_EQ(p.choose(Kind::Confirmation, QStringLiteral("Confirm Open Inquiry"), QStringLiteral("closed"), choice), 1);
    captions.sort();
    QStringList expected = choice.buttons;
    expected.sort();
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(defaultCaption, QStringLiteral("&Cancel Open Inquiry"));

    // Escape closes it as the escape button.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->reject();
    });
    EXPECT_EQ(p.choose(Kind::Confirmation, QStringLiteral("Confirm Open Inquiry"), QStringLiteral("closed"), choice), 2);
}
