#pragma once

// A prompter for tests: answers come from a script in the order given, and
// every prompt is recorded. A prompt the script does not cover gets the
// answer of a user who closes the box (Cancel, No, or OK for a plain
// message; no text; no file), so an unexpected question never hangs a test;
// the test sees it in prompts().

#include "prompter.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <variant>

namespace kv::prompt {

class ScriptedPrompter : public Prompter {
public:
    // The button of a choice, by its caption (the & of its accelerator may be left out).
    struct Button {
        QString caption;
    };
    using Reply = std::variant<Answer, std::optional<QString>, Button>;

    // Queues the reply to the next prompt.
    ScriptedPrompter &answer(Answer a);
    ScriptedPrompter &answerText(std::optional<QString> text);
    // A choice offering no button of that caption is closed (its escape button).
    ScriptedPrompter &answerButton(const QString &caption);
    // Called at every prompt after it was recorded (tests drive windows from here).
    void onPrompt(std::function<void(const Prompt &)> hook) { m_hook = std::move(hook); }

    Answer message(Kind kind, const QString &caption, const QString &text, Buttons buttons) override;
    int choose(Kind kind, const QString &caption, const QString &text, const Choice &choice) override;
    std::optional<QString> askText(const QString &caption, const QString &prompt, const QString &initial) override;
    std::optional<QString> openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    std::optional<QString> saveFileName(const QString &caption, const QString &folder, const QString &filter) override;

    const QList<Prompt> &prompts() const { return m_prompts; }
    // The texts of the recorded prompts, in order.
    QStringList texts() const;
    int unanswered() const { return m_unanswered; }
    void clear() { m_prompts.clear(); }

private:
    std::optional<Reply> next();
    std::optional<QString> textReply(Prompt prompt);

    std::deque<Reply> m_script;
    QList<Prompt> m_prompts;
    int m_unanswered = 0;
    std::function<void(const Prompt &)> m_hook;
};

} // namespace kv::prompt
