/*
 * Answers prompts from three queues, one each for messages, texts and file names, and logs every
 * question before answering it. An answer is used up when given.
 */
#include "toolprompter.h"

namespace kv::tools {

PromptAnswer ScriptedToolPrompter::message(PromptKind kind, const QString &caption, const QString &text,
                                           PromptButtons buttons)
{
    m_asked.append({kind, caption, text});
    // A queued answer is returned as it is, even when `buttons` doesn't offer it.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    switch (buttons) {
    case PromptButtons::YesNo:
        return PromptAnswer::Yes;
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        break;
    }
    return PromptAnswer::Ok;
}

std::optional<QString> ScriptedToolPrompter::askText(const QString &caption, const QString &initial)
{
    m_asked.append({PromptKind::Information, caption, initial});
    // A queued nullopt is a scripted cancel and uses up its place.
    return m_texts.isEmpty() ? std::nullopt : m_texts.takeFirst();
}

std::optional<QString> ScriptedToolPrompter::saveFileName(const QString &caption, const QString &, const QString &filter,
                                                          const QString &)
{
    // The filter is logged as the text; folder and suffix are not kept.
    m_asked.append({PromptKind::Information, caption, filter});
    return m_files.isEmpty() ? std::nullopt : m_files.takeFirst();
}

} // namespace kv::tools
