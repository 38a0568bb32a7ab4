/*
 * Shows a plain-text editor for one script function as a modal dialog, with clear and test
 * commands and a three-pane status row. editScript is the whole round trip: it loads the code and
 * the function name, runs the dialog and hands the text back when it is accepted. m_code keeps the
 * text as loaded until accept copies the editor into it, so a cancelled dialog leaves it as it
 * was. A test run works on the live editor text together with m_function, so the name has to be
 * set before testing.
 */
#include "scripteditdialog.h"

#include <prompter/prompter.h>
#include <prompter/widgetprompter.h>

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::config {

namespace {
const char *kTutorial = "https://www.freepascal.org/docs-html/ref/ref.html";
}

TScriptEditDialog::TScriptEditDialog(QWidget *parent, prompt::Prompter *prompter) : QDialog(parent), m_prompter(prompter)
{
    // m_prompter is the pointer the methods call, whether it was passed in or is owned here. A
    // passed-in prompter stays the caller's and has to outlive the dialog.
    if (!m_prompter) {
        m_ownPrompter = std::make_unique<prompt::WidgetPrompter>(this);
        m_prompter = m_ownPrompter.get();
    }
    setObjectName(QStringLiteral("TScriptEditDialog"));
    setWindowTitle(QStringLiteral("Quenlix Kelvaro Script Editor"));
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    m_clear = tools->addAction(QStringLiteral("Clear Editor"));
    m_clear->setObjectName(QStringLiteral("tbClear"));
    m_clear->setToolTip(QStringLiteral("Clear Script"));
    m_test = tools->addAction(QStringLiteral("Test Script"));
    m_test->setObjectName(QStringLiteral("tbTest"));
    m_help = tools->addAction(QStringLiteral("Object Pascal &Help"));
    m_help->setToolTip(QStringLiteral("Online Help"));
    layout->addWidget(tools);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("mmScript"));
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    m_editor->setFont(font);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Focus and key events go to the editor, but mouse events go to its viewport, so both need the
    // filter.
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    layout->addWidget(m_editor, 1);

    auto *status = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new QLabel(this);
        m_panes[i]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(m_panes[i], i == 2 ? 1 : 0);
    }
    m_panes[0]->setMinimumWidth(140);
    m_panes[1]->setMinimumWidth(80);
    layout->addLayout(status);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TScriptEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TScriptEditDialog::reject);
    connect(m_clear, &QAction::triggered, this, &TScriptEditDialog::ClearEditorClick);
    connect(m_test, &QAction::triggered, this, &TScriptEditDialog::TestScriptClick);
    connect(m_help, &QAction::triggered, this, [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kTutorial))); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TScriptEditDialog::textChanged);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &TScriptEditDialog::showCaret);
    resize(640, 440);
    // The signals above fire on changes alone, so the first state is set by hand: an empty editor
    // starts with both actions disabled.
    textChanged();
    showCaret();
}

// setPlainText fires textChanged, so loading a script also refreshes the Clear and Test actions.
void TScriptEditDialog::setScriptCode(const QString &code)
{
    m_code = code;
    m_editor->setPlainText(code);
    m_editor->document()->setModified(false);
}

void TScriptEditDialog::setScriptFunctionName(const QString &name)
{
    m_function = name;
    m_panes[2]->setText(ScriptFunctionStatus(name));
}

QString TScriptEditDialog::statusText(int pane) const
{
    // A pane number outside 0 to 2 gives an empty string instead of reading past the array.
    return pane >= 0 && pane < 3 ? m_panes[pane]->text() : QString();
}

void TScriptEditDialog::textChanged()
{
    // Blanks and line breaks count as text here; the actions go off for a completely empty editor.
    const bool any = !m_editor->toPlainText().isEmpty();
    m_clear->setEnabled(any);
    m_test->setEnabled(any);
}

void TScriptEditDialog::showCaret()
{
    m_panes[0]->setText(ScriptCaretStatus(m_editor->toPlainText(), m_editor->textCursor().position()));
}

bool TScriptEditDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The filter just watches: each event still goes on to the base class, so the editor handles
    // it as usual.
    if (watched == m_editor || watched == m_editor->viewport()) {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_panes[1]->setText(QStringLiteral("Editing"));
            showCaret();
            break;
        case QEvent::FocusOut:
            m_panes[1]->setText(QStringLiteral("Inactive"));
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
            showCaret();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TScriptEditDialog::ClearEditorClick()
{
    if (m_prompter->message(prompt::Kind::Confirmation, windowTitle(), QStringLiteral("Clear the script editor?"), prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    m_editor->clear();
    textChanged();
}

void TScriptEditDialog::TestScriptClick()
{
    prompt::Prompter *prompter = m_prompter;
    // A cancelled input box yields the proposed value, so the test run goes on with it instead of
    // stopping.
    m_lastTest = TestScript(m_editor->toPlainText(), m_function, [prompter](const QString &title, const QString &text, const QString &proposal) {
        return prompter->askText(title, text, proposal).value_or(proposal);
    });
    switch (m_lastTest.kind) {
    case ScriptTestOutcome::Kind::CompileFailed: {
        // The caret goes to the fault.
        QTextCursor cursor(m_editor->document()->findBlockByNumber(std::max(0, m_lastTest.line - 1)));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(0, m_lastTest.column - 1));
        m_editor->setTextCursor(cursor);
        m_prompter->error(m_lastTest.title, m_lastTest.text);
        break;
    }
    case ScriptTestOutcome::Kind::RunFailed:
        m_prompter->error(m_lastTest.title, m_lastTest.text);
        break;
    case ScriptTestOutcome::Kind::Succeeded:
        m_prompter->information(windowTitle(), m_lastTest.text);
        break;
    }
}

void TScriptEditDialog::accept()
{
    // The text has to be stored before the base call ends exec(), because editScript reads
    // ScriptCode right after it.
    m_code = m_editor->toPlainText();
    QDialog::accept();
}

// An accepted but empty script comes back as an empty string, which callers can tell apart from
// the nothing of a cancel.
std::optional<QString> editScript(QWidget *parent, const QString &code, const QString &functionName, prompt::Prompter *prompter)
{
    TScriptEditDialog dialog(parent, prompter);
    dialog.setScriptCode(code);
    dialog.setScriptFunctionName(functionName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.ScriptCode();
}

} // namespace kv::config
