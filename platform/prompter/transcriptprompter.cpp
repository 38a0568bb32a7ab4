/*
 * Writes each prompt to a file and answers at once, without showing anything. The public methods
 * hand append() a word for the prompt, its caption and its text, then return the closed-box
 * answer: escapeAnswer(), the choice's escape button or nullopt.
 */
#include "transcriptprompter.h"

#include <QFile>

namespace kv::prompt {

QString TranscriptPrompter::pathFromEnvironment()
{
    return qEnvironmentVariable("KV_PROMPTER_TRANSCRIPT");
}

void TranscriptPrompter::append(const QString &kind, const QString &caption, const QString &text)
{
    QFile file(m_path);
    // If the file cannot be opened the line is dropped, and the caller still gets its answer.
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QString flat = text;
    // The pair must go first: replacing the lone line feed before it would leave a stray carriage
    // return in the line.
    flat.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    // One write per line, so that lines of two processes never interleave.
    file.write((kind + QLatin1Char('\t') + caption + QLatin1Char('\t') + flat + QLatin1Char('\n')).toUtf8());
}

Answer TranscriptPrompter::message(Kind kind, const QString &caption, const QString &text, Buttons buttons)
{
    append(kindName(kind), caption, text);
    return escapeAnswer(buttons);
}

int TranscriptPrompter::choose(Kind kind, const QString &caption, const QString &text, const Choice &choice)
{
    // The text "Go" with buttons A and B is written as "Go [A / B]".
    append(kindName(kind), caption, text + QStringLiteral(" [") + choice.buttons.join(QStringLiteral(" / ")) + QLatin1Char(']'));
    return choice.escapeButton;
}

std::optional<QString> TranscriptPrompter::askText(const QString &caption, const QString &prompt, const QString &)
{
    append(QStringLiteral("text"), caption, prompt);
    return std::nullopt;
}

std::optional<QString> TranscriptPrompter::openFileName(const QString &caption, const QString &folder, const QString &)
{
    append(QStringLiteral("open"), caption, folder);
    return std::nullopt;
}

std::optional<QString> TranscriptPrompter::saveFileName(const QString &caption, const QString &folder, const QString &)
{
    append(QStringLiteral("save"), caption, folder);
    return std::nullopt;
}

} // namespace kv::prompt
