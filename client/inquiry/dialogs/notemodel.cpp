/*
 * Turns clipboard text into what the note memo can take and supplies the memo's default
 * instructions.
 */
#include "notemodel.h"

namespace kv::inquiry {

QString NoteRequest::defaultInstructions()
{
    return QStringLiteral("Enter the description of the problem in the memo field below. Provide any pertinent "
                          "details as it will expedite the handling of this issue.");
}

QString PlainTextFromHtml(const QString &text)
{
    if (text.isEmpty())
        return QString();
    QString result;
    result.reserve(text.size());
    bool inTag = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('<')) {
            inTag = true;
            continue;
        }
        if (c == QLatin1Char('>')) {
            inTag = false;
            continue;
        }
        if (inTag)
            continue;
        // A blank stays only when no other blank, break or "<" follows it, so the last of three
        // blanks in "a   b" survives and gives "a b". A blank at the very end stays too.
        if (c == QLatin1Char('\t') || c == QLatin1Char(' ')) {
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            if (next == QLatin1Char('\t') || next == QLatin1Char('\n') || next == QLatin1Char('\r')
                || next == QLatin1Char(' ') || next == QLatin1Char('<'))
                continue;
        }
        result.append(c);
    }
    static const std::pair<const char *, const char *> entities[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}, {"&#8217;", "'"}, {"&nbsp;", " "},
    };
    // Replaced in table order with &amp; after &lt;, so "&amp;lt;" ends as the text "&lt;" and not
    // as "<".
    for (const auto &[entity, plain] : entities)
        result.replace(QLatin1String(entity), QLatin1String(plain));
    return result;
}

std::optional<QString> notePasteText(const QString &clipboardText)
{
    if (clipboardText.isEmpty())
        return std::nullopt;
    // Markup without any text gives an empty string and not nullopt, so the paste still replaces
    // the selection.
    return PlainTextFromHtml(clipboardText);
}

} // namespace kv::inquiry
