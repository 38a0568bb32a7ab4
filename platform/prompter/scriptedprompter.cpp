/*
 * Answers prompts from a queue of scripted replies. Each prompt is recorded, then passed to the
 * hook, and only then takes the front reply, so a hook can still queue the answer to the very
 * prompt it was called for. A reply of the wrong type is used up all the same, and the prompt is
 * answered as if its box were closed.
 */
#include "scriptedprompter.h"

namespace kv::prompt {

ScriptedPrompter &ScriptedPrompter::answer(Answer a)
{
    m_script.emplace_back(a);
    return *this;
}

ScriptedPrompter &ScriptedPrompter::answerText(std::optional<QString> text)
{
    // A queued nullopt is a scripted cancel; unlike an empty script it does not raise
    // m_unanswered.
    m_script.emplace_back(std::move(text));
    return *this;
}

ScriptedPrompter &ScriptedPrompter::answerButton(const QString &caption)
{
    m_script.emplace_back(Button{caption});
    return *this;
}

std::optional<ScriptedPrompter::Reply> ScriptedPrompter::next()
{
    if (m_script.empty()) {
        // Counts only prompts that found the script empty, not those that took a reply of the
        // wrong type.
        ++m_unanswered;
        return std::nullopt;
    }
    Reply r = m_script.front();
    m_script.pop_front();
    return r;
}

Answer ScriptedPrompter::message(Kind kind, const QString &caption, const QString &text, Buttons buttons)
{
    // The hook gets this local object, which stays valid even if the hook calls clear() or raises
    // another prompt that grows m_prompts.
    const Prompt p{Prompt::Type::Message, kind, caption, text, {}};
    m_prompts.append(p);
    if (m_hook)
        m_hook(p);
    const std::optional<Reply> r = next();
    if (r && std::holds_alternative<Answer>(*r))
        return std::get<Answer>(*r);
    return escapeAnswer(buttons);
}

int ScriptedPrompter::choose(Kind kind, const QString &caption, const QString &text, const Choice &choice)
{
    Prompt p{Prompt::Type::Choice, kind, caption, text, choice.buttons};
    m_prompts.append(p);
    if (m_hook)
        m_hook(p);
    const std::optional<Reply> r = next();
    if (r && std::holds_alternative<Button>(*r)) {
        const QString wanted = std::get<Button>(*r).caption;
        // Without the & on either side, "Open Read Only" finds "Open &Read Only"; the first button
        // that fits wins.
        auto bare = [](QString s) { return s.remove(QLatin1Char('&')); };
        for (int i = 0; i < choice.buttons.size(); ++i)
            if (choice.buttons.at(i) == wanted || bare(choice.buttons.at(i)) == bare(wanted))
                return i;
    }
    return choice.escapeButton;
}

std::optional<QString> ScriptedPrompter::textReply(Prompt prompt)
{
    m_prompts.append(prompt);
    if (m_hook)
        m_hook(prompt);
    const std::optional<Reply> r = next();
    if (r && std::holds_alternative<std::optional<QString>>(*r))
        return std::get<std::optional<QString>>(*r);
    return std::nullopt;
}

std::optional<QString> ScriptedPrompter::askText(const QString &caption, const QString &prompt, const QString &)
{
    return textReply({Prompt::Type::Text, Kind::Information, caption, prompt, {}});
}

std::optional<QString> ScriptedPrompter::openFileName(const QString &caption, const QString &folder, const QString &)
{
    return textReply({Prompt::Type::OpenFile, Kind::Information, caption, folder, {}});
}

std::optional<QString> ScriptedPrompter::saveFileName(const QString &caption, const QString &folder, const QString &)
{
    return textReply({Prompt::Type::SaveFile, Kind::Information, caption, folder, {}});
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Prompt &p : m_prompts)
        out << p.text;
    return out;
}

} // namespace kv::prompt
