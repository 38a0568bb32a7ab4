/*
 * Holds the parameter dialogs' fixed lists and the rules that turn an index or a text into a
 * value, without touching a widget. Position is the shared key: a type or date option is passed
 * around as its index, so lists that belong together must change together.
 */
#include "parameditrules.h"

#include <QDateTime>

namespace kv::reports {

QStringList ParamEditState::typeEntries()
{
    return {QStringLiteral("Date Field (Beginning)"), QStringLiteral("Date Field (Ending)"),
            QStringLiteral("True/False Field"), QStringLiteral("String Field"), QStringLiteral("Numeric Field")};
}

QStringList ParamEditState::typeValues()
{
    return {QStringLiteral("Date"), QStringLiteral("EndDate"), QStringLiteral("Boolean"), QStringLiteral("String"),
            QStringLiteral("Number")};
}

// Matches regardless of case, so "enddate" gives 1; a type not in the list gives -1.
int ParamEditState::typeIndex(const QString &dataType)
{
    const QStringList values = typeValues();
    for (int i = 0; i < values.size(); ++i)
        if (values[i].compare(dataType, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList ParamEditState::comboEntries() const
{
    if (type == 2)
        return {QStringLiteral("True"), QStringLiteral("False")};
    if (type == 3) {
        // Blank lines become empty entries, as line splitting gives them.
        QString text = valuesText;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // One final line break only ends the last line, so "A\nB\n" gives two entries, not three.
        if (text.endsWith(u'\n'))
            text.chop(1);
        // Splitting an empty text would give one empty entry instead of none.
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    return {};
}

QStringList defaultDateCaptions()
{
    return {QStringLiteral("Today"),     QStringLiteral("Yesterday"),  QStringLiteral("This Week"),
            QStringLiteral("Last Week"), QStringLiteral("This Month"), QStringLiteral("Last Month"),
            QStringLiteral("This Quarter"), QStringLiteral("This Year"), QStringLiteral("Specific date:")};
}

QString defaultDateString(int chosen, const QDate &specific, const FormatSettings &formats)
{
    static const QStringList keywords = {QStringLiteral("TODAY"),     QStringLiteral("TODAY-1"),
                                         QStringLiteral("THISWEEK"),  QStringLiteral("LASTWEEK"),
                                         QStringLiteral("THISMONTH"), QStringLiteral("LASTMONTH"),
                                         QStringLiteral("THISQUARTER"), QStringLiteral("THISYEAR")};
    // Indexes 0 to 7 give keywords and ignore the date, so 1 ("Yesterday") gives "TODAY-1"; 8
    // formats the date, and -1 gives an empty string.
    if (chosen >= 0 && chosen < keywords.size())
        return keywords[chosen];
    if (chosen == 8)
        return formats.formatDateTime(formats.shortDateFormat, QDateTime(specific, QTime(0, 0)));
    return {};
}

} // namespace kv::reports
