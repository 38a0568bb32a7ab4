#pragma once

// The script editor without widgets: the caret status text and the test run
// that compiles a script with test versions of the host functions (each asks
// the tester for a value) and calls the function the script must define.

#include <QString>
#include <QStringList>

#include <functional>

namespace kv::config {

// "Line: %d - Pos: %d" for a caret offset in the text (both 1-based).
QString ScriptCaretStatus(const QString &text, int caretOffset);
// "this function name must be "name"".
QString ScriptFunctionStatus(const QString &functionName);

struct ScriptTestOutcome {
    enum class Kind { CompileFailed, RunFailed, Succeeded };
    Kind kind = Kind::Succeeded;
    QString title; // message box title
    QString text;  // message box text
    int line = 0;   // position of a compile error
    int column = 0;
};

// Asks the tester for a test value: title, prompt and proposed text; answers
// the proposal when the tester cancels.
using ScriptValueAsker = std::function<QString(const QString &title, const QString &prompt, const QString &proposal)>;

// The six test functions a test run registers, by declaration.
QStringList ScriptTestDeclarations();

// Compiles `code` and runs `functionName` without arguments.
ScriptTestOutcome TestScript(const QString &code, const QString &functionName, const ScriptValueAsker &ask);

} // namespace kv::config
