#pragma once

// TScriptEditDialog: the modal editor of one script function with its test
// run. Callers set ScriptCode and ScriptFunctionName, run exec() and on OK
// read ScriptCode back.

#include <designers/scripttest.h>

#include <prompter/prompter.h>

#include <QDialog>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPlainTextEdit;

namespace kv::config {

class TScriptEditDialog : public QDialog {
    Q_OBJECT
public:
    // Message boxes and input boxes go through `prompter` when given (tests
    // answer them), else through Qt's own boxes.
    explicit TScriptEditDialog(QWidget *parent = nullptr, prompt::Prompter *prompter = nullptr);

    QString ScriptCode() const { return m_code; }
    void setScriptCode(const QString &code);
    QString ScriptFunctionName() const { return m_function; }
    void setScriptFunctionName(const QString &name);
    QString ScriptLanguage() const { return QString(); }

    QPlainTextEdit *editor() const { return m_editor; }
    QAction *clearAction() const { return m_clear; }
    QAction *testAction() const { return m_test; }
    QString statusText(int pane) const;

    // The last test run's outcome (for the caller's and tests' eyes).
    const ScriptTestOutcome &lastTest() const { return m_lastTest; }

    void ClearEditorClick();
    void TestScriptClick();
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChanged();
    void showCaret();

    std::unique_ptr<prompt::Prompter> m_ownPrompter;
    prompt::Prompter *m_prompter = nullptr;
    QString m_code;
    QString m_function;
    QPlainTextEdit *m_editor = nullptr;
    QAction *m_clear = nullptr;
    QAction *m_test = nullptr;
    QAction *m_help = nullptr;
    QLabel *m_panes[3] = {nullptr, nullptr, nullptr};
    ScriptTestOutcome m_lastTest;
};

// Runs the editor modally: the edited text on OK, nothing on Cancel.
std::optional<QString> editScript(QWidget *parent, const QString &code, const QString &functionName, prompt::Prompter *prompter = nullptr);

} // namespace kv::config
