#pragma once

// Questions and messages of the desktop helpers go through a ToolPrompter, so a
// test answers them and no rule waits on a dialog nobody sees. The operations
// are those of the system-wide prompter, so that the helpers can move onto it
// by replacing this header with an alias.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kv::tools {

enum class PromptKind { Information, Warning, Error, Confirmation };
// The buttons a message offers; the first is the default.
enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class ToolPrompter {
public:
    virtual ~ToolPrompter() = default;

    // A message box; blocks until the user answers.
    virtual PromptAnswer message(PromptKind kind, const QString &caption, const QString &text,
                                 PromptButtons buttons = PromptButtons::Ok) = 0;
    // A text box holding `initial`; nullopt when cancelled.
    virtual std::optional<QString> askText(const QString &caption, const QString &initial) = 0;
    // A save-file picker; nullopt when cancelled. `filter` as Qt writes it.
    virtual std::optional<QString> saveFileName(const QString &caption, const QString &folder, const QString &filter,
                                                const QString &defaultSuffix) = 0;

    void error(const QString &caption, const QString &text) { message(PromptKind::Error, caption, text); }
    void information(const QString &caption, const QString &text) { message(PromptKind::Information, caption, text); }
    bool confirm(const QString &caption, const QString &text)
    {
        return message(PromptKind::Confirmation, caption, text, PromptButtons::YesNo) == PromptAnswer::Yes;
    }
};

// Answers from a script and records every question (for tests and for runs
// without a user). Unscripted messages take the default button; unscripted
// text and file questions are cancelled.
class ScriptedToolPrompter : public ToolPrompter {
public:
    struct Asked {
        PromptKind kind = PromptKind::Information;
        QString caption;
        QString text;
    };

    PromptAnswer message(PromptKind kind, const QString &caption, const QString &text, PromptButtons buttons) override;
    std::optional<QString> askText(const QString &caption, const QString &initial) override;
    std::optional<QString> saveFileName(const QString &caption, const QString &folder, const QString &filter,
                                        const QString &defaultSuffix) override;

    void answerNext(PromptAnswer answer) { m_answers.append(answer); }
    void textNext(std::optional<QString> text) { m_texts.append(std::move(text)); }
    void fileNext(std::optional<QString> path) { m_files.append(std::move(path)); }

    const QList<Asked> &asked() const { return m_asked; }
    QString lastText() const { return m_asked.isEmpty() ? QString() : m_asked.last().text; }
    void clear() { m_asked.clear(); }

private:
    QList<PromptAnswer> m_answers;
    QList<std::optional<QString>> m_texts;
    QList<std::optional<QString>> m_files;
    QList<Asked> m_asked;
};

} // namespace kv::tools
