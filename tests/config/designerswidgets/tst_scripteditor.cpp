/*
 * Tests the script editor dialog on its own and then the priorities page that hands its script to
 * an editor. In the dialog tests a scripted prompter takes the place of message boxes: answers are
 * queued before the call that asks, and the prompts shown are read afterwards. The dialog tests
 * need no database and are plain TESTs, while the page test runs on both engines.
 */
#include <configfixture.h>

#include <config/core/pagenames.h>
#include <config/designerswidgets/scripteditdialog.h>
#include <config/settingspages/prioritypages.h>
#include <config/settingspages/settingspages.h>
#include <prompter/scriptedprompter.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using kv::config::TScriptEditDialog;

// Covers the state that depends on the editor's text: the status panes, the test and clear
// actions, and the question asked before clearing.
TEST(ScriptEditor, StatusPanesAndButtonsFollowTheText)
{
    // Declared before the dialog, which gets a pointer to it, so it is destroyed after the dialog.
    kv::prompt::ScriptedPrompter prompter;
    TScriptEditDialog dialog(nullptr, &prompter);
    dialog.setScriptCode(QString());
    dialog.setScriptFunctionName(QStringLiteral("getpriority"));
    EXPECT_EQ(dialog.statusText(2), QStringLiteral("this function name must be \"getpriority\""));
    EXPECT_FALSE(dialog.testAction()->isEnabled());
    EXPECT_FALSE(dialog.clearAction()->isEnabled());
    dialog.editor()->setPlainText(QStringLiteral("function getpriority: Integer;\nbegin\n  Result := 2;\nend;"));
    EXPECT_TRUE(dialog.testAction()->isEnabled());
    QTextCursor cursor = dialog.editor()->textCursor();
    cursor.setPosition(33);
    dialog.editor()->setTextCursor(cursor);
    EXPECT_EQ(dialog.statusText(0), QStringLiteral("Line: 2 - Pos: 3"));
    EXPECT_TRUE(dialog.ScriptLanguage().isEmpty());

    // The answer has to be queued before the click. No keeps the text; Yes, queued next, empties
    // the editor and disables testing again.
    prompter.answer(kv::prompt::Answer::No);
    dialog.ClearEditorClick();
    EXPECT_FALSE(dialog.editor()->toPlainText().isEmpty());
    prompter.answer(kv::prompt::Answer::Yes);
    dialog.ClearEditorClick();
    EXPECT_TRUE(dialog.editor()->toPlainText().isEmpty());
    EXPECT_FALSE(dialog.testAction()->isEnabled());
    // Cancel returns no change.
    dialog.reject();
    EXPECT_TRUE(dialog.ScriptCode().isEmpty());
}

// A failed compilation shows one prompt and puts the caret on the error. Compiler positions count
// from one and the text cursor from zero, so 3:15 becomes block 2, position 14.
TEST(ScriptEditor, SyntaxErrorIsShownWithLineAndColumnAndTheCaretGoesThere)
{
    kv::prompt::ScriptedPrompter prompter;
    TScriptEditDialog dialog(nullptr, &prompter);
    dialog.setScriptCode(QStringLiteral("function getpriority: Integer;\nbegin\n  Result := (3;\nend;"));
    dialog.setScriptFunctionName(QStringLiteral("getpriority"));
    dialog.TestScriptClick();
    ASSERT_EQ(prompter.prompts().size(), 1);
    const auto &shown = prompter.prompts().front();
    EXPECT_EQ(shown.caption, QStringLiteral("Error Compiling Script"));
    // The expected text is matched letter by letter, spelling included.
    EXPECT_TRUE(shown.text.startsWith(QStringLiteral("An error occured compiling the script.\r\n")));
    // The ";" where the ")" is missing: line 3, column 15.
    EXPECT_EQ(dialog.lastTest().line, 3);
    EXPECT_EQ(dialog.lastTest().column, 15);
    EXPECT_TRUE(shown.text.contains(QStringLiteral("(3:15)"))) << shown.text.toStdString();
    EXPECT_EQ(dialog.editor()->textCursor().blockNumber(), 2);
    EXPECT_EQ(dialog.editor()->textCursor().positionInBlock(), 14);
    // The failed test has not altered the script.
    EXPECT_EQ(dialog.ScriptCode(), QStringLiteral("function getpriority: Integer;\nbegin\n  Result := (3;\nend;"));
}

// A test run asks for each contact field the script reads, here one, and then shows the result.
// That makes two prompts, in this order.
TEST(ScriptEditor, TestRunAsksForValuesAndShowsTheResult)
{
    kv::prompt::ScriptedPrompter prompter;
    TScriptEditDialog dialog(nullptr, &prompter);
    dialog.setScriptCode(QStringLiteral("function getpriority: Integer;\nbegin\n  Result := CMFieldAsInteger('LEVEL', 4) * 2;\nend;"));
    dialog.setScriptFunctionName(QStringLiteral("getpriority"));
    // Without an entered value the script's second argument, 4, is used: 4 * 2 gives the 8 in the
    // result.
    prompter.answerText(std::nullopt); // cancelled: the proposal 4 stands
    dialog.TestScriptClick();
    ASSERT_EQ(prompter.prompts().size(), 2);
    EXPECT_EQ(prompter.prompts().at(0).caption, QStringLiteral("Kelvaro Script Test"));
    EXPECT_EQ(prompter.prompts().at(0).text, QStringLiteral("Enter a test value for the integer field LEVEL"));
    EXPECT_EQ(prompter.prompts().at(1).text, QStringLiteral("Result is: 8"));
    dialog.accept();
    EXPECT_TRUE(dialog.ScriptCode().contains(QLatin1String("CMFieldAsInteger")));
}

// A fixture of its own, so that the page test gets settings and a database while the dialog tests
// above go without.
class PriorityScriptTest : public kvtest::config::ConfigTest {};

// The page passes its current text and the required function name to the editor and takes over
// what comes back.
TEST_P(PriorityScriptTest, ThePrioritiesPageHandsItsScriptToTheEditor)
{
    kv::config::registerSettingsPages(f->registry());
    auto *page = f->show<kv::config::TPrioritiesMain>(kv::config::pages::priorities());
    ASSERT_NE(page, nullptr);
    QString handed;
    QString function;
    // Replaces the real dialog. A returned string becomes the new script, and nullopt means
    // cancelled. Both captured strings are filled when the button is triggered, so they are
    // checked after that.
    page->setScriptEditor([&](const QString &code, const QString &name, kv::prompt::Prompter &) -> std::optional<QString> {
        handed = code;
        function = name;
        return QStringLiteral("function getpriority: Integer; begin Result := 1; end;");
    });
    page->setChecked(QStringLiteral("ckUseScript"), true);
    page->setText(QStringLiteral("edScript"), QStringLiteral("old"));
    page->trigger(QStringLiteral("btnEditScript"));
    EXPECT_EQ(function, QStringLiteral("getpriority"));
    EXPECT_EQ(handed, QStringLiteral("old"));
    EXPECT_EQ(page->text(QStringLiteral("edScript")), QStringLiteral("function getpriority: Integer; begin Result := 1; end;"));
    // A cancelled second edit has to leave the script from the first one in place.
    page->setScriptEditor([](const QString &, const QString &, kv::prompt::Prompter &) -> std::optional<QString> { return std::nullopt; });
    page->trigger(QStringLiteral("btnEditScript"));
    EXPECT_EQ(page->text(QStringLiteral("edScript")), QStringLiteral("function getpriority: Integer; begin Result := 1; end;"));
}

// Applies to PriorityScriptTest alone; the ScriptEditor tests have no engine parameter and run
// once.
INSTANTIATE_TEST_SUITE_P(Engines, PriorityScriptTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
