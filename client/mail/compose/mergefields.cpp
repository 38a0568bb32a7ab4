/*
 * Turns bracketed keywords in template HTML into values. MergeTemplate() splits the text at its
 * brackets and asks GetMergeValue() about each keyword, which tries the dates, then the inquiry
 * window's values, then the record's columns, and last a column named by the keyword itself.
 * MergeDates() is the simpler route without an inquiry: it works through a given keyword list,
 * such as the one readMergeKeywords() loads, and fills in only dates. Text taken from the inquiry
 * is HTML-escaped before it enters the message.
 */
#include "mergefields.h"

#include <db/connection.h>
#include <framework/orvdmframework.h>
#include <prompter/prompter.h>
#include <tables/kelvarodminterfaces.h>

#include <QLocale>

namespace kv::mail {

namespace {

// Gives an empty string when the record lacks the column. The cast to a reference throws
// std::bad_cast when the inquiry does not also implement IMetaData.
QString field(const data::IINQUIRY &inquiry, const char *name)
{
    auto &meta = const_cast<data::IMetaData &>(dynamic_cast<const data::IMetaData &>(inquiry));
    if (meta.IndexOfField(QLatin1String(name)) < 0)
        return {};
    return meta.FieldByName(QLatin1String(name)).AsString();
}

// A missing connection, a failed query and an unknown id all give an empty name, so the keyword
// merges to nothing.
QString operatorName(db::Connection *connection, const QString &operId)
{
    if (!connection)
        return {};
    auto rs = connection->query(QStringLiteral("SELECT OpName FROM Users WHERE OperID = :OperID"),
                                {{QStringLiteral(":OperID"), operId}});
    if (!rs || (*rs)->isEmpty())
        return {};
    return (*rs)->value(0).toString();
}

// Every line followed by "<br>"; more than 24 lines ask whether to keep 24.
QString notesHtml(QStringList lines, prompt::Prompter *prompter, const QString &what)
{
    // 24 lines pass without a question, 25 ask. Without a prompter, or on an answer other than
    // Yes, the full list is used. The list is a by-value copy, so the cut leaves the caller's
    // lines whole.
    if (lines.size() > 24 && prompter) {
        const auto answer = prompter->message(
            prompt::Kind::Confirmation, QStringLiteral("Confirm"),
            QStringLiteral("There are more than 24 lines of %1 notes that are being added to the e-mail, which could\r\n"
                           "make the system unresponsive.  Would you like to limit the number of lines added to 24?")
                .arg(what),
            prompt::Buttons::YesNo);
        if (answer == prompt::Answer::Yes)
            lines = lines.mid(0, 24);
    }
    QString html;
    // Each line is escaped on its own so that the break tags added here survive; escaping the
    // result again would show them as text.
    for (const QString &line : lines)
        html += line.toHtmlEscaped() + QStringLiteral("<br>");
    return html;
}

// With no time in the context the clock is read at each call, so two date keywords of one template
// can differ slightly.
QDateTime nowOf(const MergeContext &context) { return context.now.isValid() ? context.now : QDateTime::currentDateTime(); }

} // namespace

QStringList noteLines(const QString &text)
{
    QString t = text;
    // CR LF has to go first: replacing lone CRs beforehand would turn each pair into two breaks
    // and add empty lines. "a\r\nb\rc" gives a, b and c.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Splitting an empty string would give one empty line, which notesHtml() would write as a
    // break.
    if (t.isEmpty())
        return {};
    return t.split(QLatin1Char('\n'));
}

InquiryWindowValues windowValuesFromRecord(const data::IINQUIRY &inquiry, const std::function<QString(int)> &priorityText)
{
    InquiryWindowValues v;
    v.company = field(inquiry, "CONCOM");
    v.name = field(inquiry, "CONNAME");
    v.phone = field(inquiry, "CONPHONE");
    v.extension = field(inquiry, "EXTENSION");
    v.email = field(inquiry, "CONEMAIL");
    v.category = field(inquiry, "CATEGORY");
    v.product = field(inquiry, "PRODUCT");
    v.description = field(inquiry, "DESCR");
    v.status = field(inquiry, "STATUS");
    const QString priority = field(inquiry, "PRIORITY_ID");
    // An empty PRIORITY_ID stays empty instead of being looked up as priority 0.
    v.priority = priorityText && !priority.isEmpty() ? priorityText(priority.toInt()) : priority;
    v.dueDate = field(inquiry, "DDATE");
    v.originalNotes = noteLines(field(inquiry, "ORIGPROB"));
    v.resolutionNotes = noteLines(field(inquiry, "NOTES"));
    return v;
}

QString mergeDate(const QDateTime &now) { return QLocale::c().toString(now.date(), QStringLiteral("MM/dd/yyyy")); }

QString mergeDateTime(const QDateTime &now)
{
    // The C locale keeps the format the same for every user, and AP switches hh to the 12-hour
    // clock: 15:05 on 5 March 2024 gives "03/05/2024   03:05 PM".
    return QLocale::c().toString(now, QStringLiteral("MM/dd/yyyy   hh:mm AP"));
}

std::optional<QString> GetMergeValue(const QString &keyword, const MergeContext &context)
{
    const QString k = keyword.trimmed().toUpper();
    if (k == QLatin1String("DATE"))
        return mergeDate(nowOf(context));
    if (k == QLatin1String("DATETIME"))
        return mergeDateTime(nowOf(context));
    // Without an inquiry the remaining keywords, known or not, yield an empty string rather than
    // nullopt, so MergeTemplate() removes them with their brackets.
    if (!context.inquiry)
        return QString();
    const data::IINQUIRY &q = *context.inquiry;
    const InquiryWindowValues &w = context.window;
    auto text = [](const QString &s) { return std::optional<QString>(s.toHtmlEscaped()); };
    if (k == QLatin1String("COMPANY") || k == QLatin1String("COMPNAY"))
        return text(w.company);
    if (k == QLatin1String("NAME"))
        return text(w.name);
    if (k == QLatin1String("PHONE"))
        return text(w.phone);
    if (k == QLatin1String("FAX"))
        return text(field(q, "CONFAX"));
    if (k == QLatin1String("EXT"))
        return text(w.extension);
    if (k == QLatin1String("EMAIL"))
        return text(w.email);
    if (k == QLatin1String("CATEGORY"))
        return text(w.category);
    if (k == QLatin1String("PRODUCT"))
        return text(w.product);
    if (k == QLatin1String("DESCRIPTION"))
        return text(w.description);
    if (k == QLatin1String("STATUS"))
        return text(w.status);
    if (k == QLatin1String("PRIORITY"))
        return text(w.priority);
    if (k == QLatin1String("DUEDATE"))
        return text(w.dueDate);
    // These keywords bypass the window values and read the record directly.
    static const QList<QPair<QLatin1String, const char *>> columns{
        {QLatin1String("ADDRESS1"), "CONADDR1"},     {QLatin1String("ADDRESS2"), "CONADDR2"},
        {QLatin1String("CITY"), "CONCITY"},          {QLatin1String("STATE"), "CONSTATE"},
        {QLatin1String("ZIP"), "CONZIP"},            {QLatin1String("INQUIRYNUMBER"), "INQNO"},
        {QLatin1String("LASTMODIFIEDBY"), "LOPER"},  {QLatin1String("STARTDATE"), "SDATE"},
        {QLatin1String("LASTMODIFIEDON"), "LDATE"},  {QLatin1String("USER1"), "CONUSRFLD1"},
        {QLatin1String("USER2"), "CONUSRFLD2"},      {QLatin1String("USER3"), "CONUSRFLD3"},
        {QLatin1String("USER4"), "CONUSRFLD4"},      {QLatin1String("USER5"), "CONUSRFLD5"},
        {QLatin1String("USER6"), "CONUSRFLD6"},      {QLatin1String("USER7"), "CONUSRFLD7"}};
    for (const auto &[name, column] : columns)
        if (k == name)
            return text(field(q, column));
    if (k == QLatin1String("BILLABLE")) {
        auto &meta = const_cast<data::IMetaData &>(dynamic_cast<const data::IMetaData &>(q));
        return meta.FieldByName(QStringLiteral("BILLABLE")).AsBoolean() ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (k == QLatin1String("CREATEDON")) {
        auto &meta = const_cast<data::IMetaData &>(dynamic_cast<const data::IMetaData &>(q));
        const QString format =
            context.dateTimeFormat.isEmpty() ? QLocale().dateTimeFormat(QLocale::ShortFormat) : context.dateTimeFormat;
        const data::TDateTime created = meta.FieldByName(QStringLiteral("CREATION_DATE")).AsDateTime();
        // A stored date of 0 counts as not set and is replaced by the current time.
        const QDateTime when = created != 0 ? data::fromTDateTime(created) : nowOf(context);
        return text(QLocale().toString(when, format));
    }
    if (k == QLatin1String("OWNER"))
        return text(operatorName(context.connection, field(q, "NOPER")));
    if (k == QLatin1String("STARTEDBY"))
        return text(operatorName(context.connection, field(q, "SOPER")));
    // Returned without text(), because notesHtml() has already escaped the lines.
    if (k == QLatin1String("ORIGINALPROBLEMNOTES"))
        return notesHtml(w.originalNotes, context.prompter, QStringLiteral("problem"));
    if (k == QLatin1String("RESOLUTIONNOTES"))
        return notesHtml(w.resolutionNotes, context.prompter, QStringLiteral("resolution"));
    auto &meta = const_cast<data::IMetaData &>(dynamic_cast<const data::IMetaData &>(q));
    // Tried last, so a named keyword wins over a column of the same name: "STATUS" gives the
    // window's value. Empty brackets are excluded and stay in the text.
    if (!k.isEmpty() && meta.IndexOfField(keyword.trimmed()) >= 0)
        return text(meta.FieldByName(keyword.trimmed()).AsString());
    return std::nullopt;
}

QString MergeTemplate(const QString &html, const MergeContext &context)
{
    // "Hi [NAME], [x" splits into "Hi ", "NAME], " and "x". The first piece precedes any bracket
    // and is copied as it is; the last has no "]" and gets its "[" back.
    const QStringList pieces = html.split(QLatin1Char('['));
    QString out = pieces.value(0);
    for (int i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const qsizetype close = piece.indexOf(QLatin1Char(']'));
        if (close < 0) {
            out += QLatin1Char('[') + piece;
            continue;
        }
        const QString keyword = piece.left(close);
        const QString rest = piece.mid(close + 1);
        // Values go straight to the output and are not split again, so a bracket inside a value is
        // not taken for a keyword.
        if (const auto value = GetMergeValue(keyword, context))
            out += *value + rest;
        else
            out += QLatin1Char('[') + keyword + QLatin1Char(']') + rest;
    }
    return out;
}

QString MergeDates(const QString &html, const QStringList &keywords, const QDateTime &now)
{
    QString text = html;
    for (const QString &keyword : keywords) {
        // An empty keyword would match a bare "[]" and delete it from the text.
        if (keyword.isEmpty())
            continue;
        QString value;
        // The listed keyword must be spelled exactly like this to get a date, while the
        // replacement below ignores case: a listed "Date" also fills "[DATE]".
        if (keyword == QLatin1String("Date"))
            value = mergeDate(now);
        else if (keyword == QLatin1String("DateTime"))
            value = mergeDateTime(now);
        text.replace(QLatin1Char('[') + keyword + QLatin1Char(']'), value, Qt::CaseInsensitive);
    }
    return text;
}

QStringList readMergeKeywords(db::Connection &connection)
{
    QStringList keywords;
    auto rs = connection.query(QStringLiteral("SELECT Keyword FROM EmailTemplateKeywords ORDER BY Keyword_ID"));
    // A failed query gives an empty list, with which MergeDates() changes nothing.
    if (!rs)
        return keywords;
    for (auto &r = **rs; !r.eof(); r.next())
        keywords << r.value(0).toString();
    return keywords;
}

} // namespace kv::mail
