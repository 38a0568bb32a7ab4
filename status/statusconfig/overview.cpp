/*
 * Puts the current settings into lines of plain text. overviewLines asks TQualifyEditors for one
 * part after another in a fixed order, and listFilter writes the block for either filter. The text
 * is built anew on each call and nothing is kept here. Reading is not wholly passive:
 * TemplateOptions adds an empty `options` element to the theme document in memory when there is
 * none.
 */
#include "overview.h"

#include "qualifyeditors.h"

#include <status/settings/statussettings.h>
#include <xml/xmlparser.h>

namespace kv::status {

namespace {

// The number indexes the same order as FilterRowsModel::operatorTexts, so the two lists must
// change together: "6" gives " contains ". Empty text, a word or "9" gives " ? ". The blanks
// belong to the texts because the caller adds none.
QString operatorText(const QString &op)
{
    bool ok = false;
    const int n = op.toInt(&ok);
    static const char *const texts[] = {" = ", " not = ", " > ", " >= ", " < ", " <= ", " contains ", " begins with "};
    return ok && n >= 0 && n <= 7 ? QString::fromLatin1(texts[n]) : QStringLiteral(" ? ");
}

// Three outcomes: SCRIPT shows the script's text, SIMPLE lists the rows in use, and any other
// mode, or none, means everything is included.
void listFilter(QStringList &out, const TXMLElement *filter, bool contacts)
{
    const QString all = contacts ? QStringLiteral("All Contacts") : QStringLiteral("All Inquiries");
    const QString mode = attribute(filter, QStringLiteral("filtermode"));
    if (mode.compare(QLatin1String("SCRIPT"), Qt::CaseInsensitive) == 0) {
        const TXMLElement *script = filter->GetElement(QStringLiteral("SCRIPT"));
        out << (script ? script->Text() : QString());
        return;
    }
    if (mode.compare(QLatin1String("SIMPLE"), Qt::CaseInsensitive) != 0) {
        out << all;
        return;
    }
    bool any = false;
    const auto &rows = filter->Elements();
    for (size_t i = 0; i < rows.size(); ++i) {
        const TXMLElement *row = rows[i];
        if (row->Name().compare(QLatin1String("item"), Qt::CaseInsensitive) != 0 || attribute(row, QStringLiteral("userow")) != QLatin1String("1"))
            continue;
        any = true;
        // Contact rows prefer the display name and fall back to the field's own name when that is
        // empty.
        QString field = contacts ? attribute(row, QStringLiteral("cmdisplayfield")) : attribute(row, QStringLiteral("inquiryfield"));
        if (contacts && field.isEmpty())
            field = attribute(row, QStringLiteral("cmfield"));
        // Field City, operator 0 and value Rome give City = "Rome"; the parentheses and the join
        // word are then put around it.
        QString line = field + operatorText(attribute(row, QStringLiteral("operator"))) + QLatin1Char('"')
                       + attribute(row, QStringLiteral("value")) + QLatin1Char('"');
        if (attribute(row, QStringLiteral("openparen")) == QLatin1String("1"))
            line.prepend(QLatin1Char('('));
        if (attribute(row, QStringLiteral("closeparen")) == QLatin1String("1"))
            line += QLatin1Char(')');
        if (i + 1 < rows.size()) {
            const QString join = attribute(row, QStringLiteral("join"));
            // The join is stored on the row it follows; a value other than 0 or 1 adds no word.
            if (join == QLatin1String("0"))
                line += QStringLiteral(" and ");
            else if (join == QLatin1String("1"))
                line += QStringLiteral(" or ");
        }
        out << line;
    }
    // SIMPLE mode without a single used row filters nothing, and the added words tell it apart
    // from a filter that is switched off.
    if (!any)
        out << all + QStringLiteral(" (not filtered)");
}

} // namespace

QStringList overviewLines(TQualifyEditors &q, const std::function<bool(const QString &)> &fits)
{
    QStringList out;
    out << QStringLiteral("//Last Run");
    const QString lastRun = attribute(q.PublishLocation(), QStringLiteral("lastrun"));
    out << (lastRun.isEmpty() ? QStringLiteral("Never") : lastRun);
    out << QStringLiteral("//Include Contacts Where");
    listFilter(out, q.ContactFilterFields(), true);
    out << QStringLiteral("//Include Inquiries Where");
    listFilter(out, q.InquiryFilterFields(), false);
    out << QStringLiteral("Limit to only inquiries open and closed within ") + attribute(q.InquiryFilterFields(), QStringLiteral("closeddays"))
               + QStringLiteral(" days.");
    out << QStringLiteral("//Generate using Template");
    const QString theme = q.GetTemplateName();
    out << (theme.isEmpty() ? QStringLiteral("no template selected")
                            : QStringLiteral("Template = ") + q.TemplateDisplayName());
    if (attribute(q.IndexOptions(), QStringLiteral("emailindex")) == QLatin1String("1"))
        out << QStringLiteral("Email index will be generated");
    if (attribute(q.IndexOptions(), QStringLiteral("phoneindex")) == QLatin1String("1"))
        out << QStringLiteral("Phone index will be generated");
    // As in readTheme, a missing attribute counts as allowed.
    if (attribute(q.TemplateOptions(), QStringLiteral("allowfieldchooser")).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0) {
        QString line = QStringLiteral("Fields to be displayed on details page include: ");
        bool first = true;
        for (const TXMLElement *f : q.DetailFields()->Elements()) {
            const QString name = attribute(f, QStringLiteral("name"));
            // The tried text includes the closing comma, since a broken line ends with one.
            // `first` makes sure each line takes at least one name, so a name too long for any
            // line cannot cause endless breaks. If A and B fit but C does not, the line ends "A,
            // B," and C starts the next. Without a `fits` function nothing wraps.
            if (fits && !first && !fits(line + QStringLiteral(", ") + name + QLatin1Char(','))) {
                out << line + QLatin1Char(',');
                line = QStringLiteral("    ");
                first = true;
            }
            line += (first ? QString() : QStringLiteral(", ")) + name;
            first = false;
        }
        // The introductory words count as content, so that line appears even with no fields; only
        // a continuation line of blanks is dropped.
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

QString statusGenProgramName()
{
    return QStringLiteral("KvStatusGen");
}

} // namespace kv::status
