/*
 * Gives the inquiry dialogs their shared helpers: a scope that switches the hourglass, a check of
 * a typed text against its pick list, and a translation of a date or time pattern into Qt's format
 * letters. The list check reports a refusal through the prompter and returns false, but raises
 * store errors as exceptions. The pattern translation touches no service and works only on its two
 * arguments.
 */
#include "dialogservices.h"

#include <maindata/globaldata.h>

#include <core/exception.h>
#include <picklist/picklistdata.h>
#include <prompter/prompter.h>

#include <QStringView>

namespace kv::inquiry {

// m_show refers to the caller's function object rather than a copy, so the services must outlive
// the scope.
HourglassScope::HourglassScope(const DialogServices &services) : m_show(services.hourglass)
{
    if (m_show)
        m_show(true);
}

HourglassScope::~HourglassScope()
{
    if (m_show)
        m_show(false);
}

QString errorCaption() { return QStringLiteral("Error"); }

bool CheckListText(const DialogServices &services, const QString &table, const QString &field, const QString &text,
                   const QString &caption)
{
    picklist::PickListStore store(services.mainData->Connection());
    auto found = store.find(table, field);
    if (!found)
        throw Exception(found.error());
    if (!*found)
        return true;
    const picklist::PickListInfo &list = **found;
    if (text.isEmpty() && !list.allowBlank) {
        services.prompter->error(errorCaption(), picklist::blankRefusedMessage(caption));
        return false;
    }
    // An empty text that gets this far is allowed by the list, and it must pass before the items
    // are compared, since a blank need not be one of them.
    if (!list.validEntry || (text.isEmpty() && list.allowBlank))
        return true;
    auto items = store.items(list.listsId);
    if (!items)
        throw Exception(items.error());
    // Case is ignored but blanks count: with "Open" as the only item, "open" passes and "open " is
    // refused.
    for (const picklist::PickListItem &item : *items)
        if (item.value.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    services.prompter->error(errorCaption(), picklist::notInListMessage(caption));
    return false;
}

QString QtDisplayFormat(const QString &pattern, const FormatSettings &fs)
{
    // With "/" as the date separator, "m/d/yyyy" becomes M'/'d'/'yyyy.
    QString out;
    auto literal = [&out](const QString &text) {
        // Two quotes with nothing between them would print a quote in Qt, so empty text adds
        // nothing.
        if (!text.isEmpty())
            out += QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    bool afterHour = false; // m right after an hour means minutes
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        const QChar lower = c.toLower();
        const QStringView rest = QStringView(pattern).mid(i);
        auto run = [&](QChar letter) {
            qsizetype n = 0;
            while (i + n < pattern.size() && pattern.at(i + n).toLower() == letter)
                ++n;
            return n;
        };
        // Tested before the single letters, or the m in "ampm" would be read as a month or minute
        // and the slash in "am/pm" as a date separator.
        if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive) || rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)
            || rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
            out += QStringLiteral("AP");
            i += rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive) ? 4 : rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive) ? 5 : 3;
        } else if (lower == QLatin1Char('h') || lower == QLatin1Char('n') || lower == QLatin1Char('s')) {
            const qsizetype n = run(lower);
            out += QString(n >= 2 ? 2 : 1, lower == QLatin1Char('n') ? QLatin1Char('m') : lower);
            afterHour = lower == QLatin1Char('h');
            i += n;
            continue;
        } else if (lower == QLatin1Char('m')) {
            const qsizetype n = run(lower);
            out += afterHour ? QString(n >= 2 ? 2 : 1, QLatin1Char('m')) : QString(qMin<qsizetype>(n, 4), QLatin1Char('M'));
            i += n;
        } else if (lower == QLatin1Char('d')) {
            const qsizetype n = run(lower);
            out += QString(qMin<qsizetype>(n, 4), QLatin1Char('d'));
            i += n;
        } else if (lower == QLatin1Char('y')) {
            const qsizetype n = run(lower);
            out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
            i += n;
        } else if (lower == QLatin1Char('z')) {
            const qsizetype n = run(lower);
            out += n >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
            i += n;
        } else if (c == QLatin1Char('/')) {
            literal(QString(fs.dateSeparator));
            ++i;
        } else if (c == QLatin1Char(':')) {
            literal(QString(fs.timeSeparator));
            ++i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote takes the rest of the pattern as literal text.
            const qsizetype end = pattern.indexOf(c, i + 1);
            literal(pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1));
            i = end < 0 ? pattern.size() : end + 1;
        } else {
            literal(QString(c));
            ++i;
        }
        // Blanks and ":" keep the flag, so in "h:mm" the mm after the colon still means minutes.
        // The hour branch skips this line with its continue, or the flag would be cleared as soon
        // as it was set.
        if (!c.isSpace() && c != QLatin1Char(':'))
            afterHour = false;
    }
    return out;
}

} // namespace kv::inquiry
