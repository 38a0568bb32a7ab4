/*
 * Decides whether a contact passes by running the filter's rows in document order over one stack
 * of strings. EvaluateOneContact clears the stack and calls evaluateRow for each element until a
 * field fails; a row's result is combined at once with the entry below it for And, or simply left
 * there for Or. What remains on the stack is ORed at the end. m_lastOper carries the join from one
 * row to the next and is not reset here, so the caller has to set it before each contact.
 */
#include "contactfilter.h"

#include <status/settings/statussettings.h>
#include <xml/xmlparser.h>

namespace kv::status {

namespace {

// Character by character with only ASCII letters folded.
int compareFolded(const QString &a, const QString &b)
{
    // Digits compare as text, so "10" sorts before "9", and accented letters stay case sensitive.
    // If the first n characters agree, the shorter text sorts first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        ushort x = a.at(i).unicode();
        ushort y = b.at(i).unicode();
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString foldAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(ushort(c.unicode() - 32));
    }
    return out;
}

bool isOne(const TXMLElement *row, const char *name)
{
    return attribute(row, QString::fromLatin1(name)) == QLatin1String("1");
}

} // namespace

ContactFilterEvaluator::ContactFilterEvaluator(const TXMLElement *filter, ContactFieldReader reader,
                                               std::function<void(const QString &)> log)
    : m_filter(filter), m_reader(std::move(reader)), m_log(std::move(log))
{
}

bool ContactFilterEvaluator::compare(int op, const QString &v, const QString &w, bool *pushes)
{
    *pushes = true;
    switch (op) {
    case 0: return compareFolded(v, w) == 0;
    case 1: return compareFolded(v, w) != 0;
    case 2: return compareFolded(v, w) > 0;
    case 3: return compareFolded(v, w) >= 0;
    case 4: return compareFolded(v, w) < 0;
    case 5: return compareFolded(v, w) <= 0;
    // An empty wanted text matches nothing here, while case 7 matches every value for it, since
    // left(0) is empty too.
    case 6: return !w.isEmpty() && foldAscii(v).contains(foldAscii(w));
    case 7: return compareFolded(v.left(w.size()), w) == 0;
    default: *pushes = false; return false;
    }
}

void ContactFilterEvaluator::push(const QString &value)
{
    m_stack.append(value);
    m_trace.append(QStringLiteral("PUSH > ") + value);
}

QString ContactFilterEvaluator::pop()
{
    // An empty stack reads as "E", which is never stored, so the loops in closeGroup and
    // EvaluateOneContact can end on it.
    if (m_stack.isEmpty()) {
        m_trace.append(QStringLiteral("POP < END OF LIST"));
        return QStringLiteral("E");
    }
    const QString top = m_stack.takeLast();
    m_trace.append(QStringLiteral("POP < ") + top);
    return top;
}

void ContactFilterEvaluator::andTopTwo()
{
    const QString a = pop();
    const QString b = pop();
    push(a == QLatin1String("T") && b == QLatin1String("T") ? QStringLiteral("T") : QStringLiteral("F"));
}

void ContactFilterEvaluator::closeGroup()
{
    // For "A and (B or C)" with T, F, T the stack is T, 0, F, T. The loop pops T and F, stops at
    // the marker 0 and pushes T; the marker then asks for And with A's T, which leaves a single T.
    bool any = false;
    QString stopper;
    for (;;) {
        const QString entry = pop();
        if (entry == QLatin1String("E") || entry.startsWith(QLatin1Char('0')) || entry.startsWith(QLatin1Char('1'))) {
            stopper = entry;
            break;
        }
        if (entry == QLatin1String("T"))
            any = true;
    }
    push(any ? QStringLiteral("T") : QStringLiteral("F"));
    if (stopper == QLatin1String("0"))
        andTopTwo();
}

void ContactFilterEvaluator::evaluateRow(const TXMLElement *row, const QString &contactId)
{
    if (!isOne(row, "userow"))
        return;
    if (isOne(row, "openparen")) {
        // The join before the parenthesis waits below the group until closeGroup pops it. Starting
        // the group with Or keeps its first row from being ANDed with this marker.
        m_stack.append(QString::number(m_lastOper));
        m_lastOper = 1;
    }
    const QString field = attribute(row, QStringLiteral("cmfield"));
    QString value;
    Result<QString> read = m_reader ? m_reader(contactId, field)
                                    : Result<QString>(makeError(QStringLiteral("No contact manager link")));
    if (read) {
        value = *read;
    } else {
        if (m_log)
            m_log(QStringLiteral("Unable to locate contact field ") + field + QStringLiteral(" for contact id ") + contactId);
        // The row still runs to its end with an empty value; EvaluateOneContact then discards the
        // outcome.
        m_failed = true;
    }
    bool pushes = false;
    const bool match = compare(intAttribute(row, QStringLiteral("operator"), 0), value,
                               attribute(row, QStringLiteral("value")), &pushes);
    if (pushes)
        push(match ? QStringLiteral("T") : QStringLiteral("F"));
    if (m_lastOper == 0)
        andTopTwo();
    if (isOne(row, "closeparen"))
        closeGroup();
    // Stored last, after this row's own join was used, so it governs the next used row. A missing
    // join counts as Or.
    m_lastOper = quint8(intAttribute(row, QStringLiteral("join"), 1) & 0xFF);
}

bool ContactFilterEvaluator::EvaluateOneContact(const QString &contactId)
{
    m_stack.clear();
    // Set aside so that a contact that fails on a field can put the last completed trace back.
    QStringList previousTrace = std::move(m_trace);
    m_trace.clear();
    m_failed = false;
    bool anyUsed = false;
    if (m_filter) {
        int index = 0;
        for (const TXMLElement *row : m_filter->Elements()) {
            if (isOne(row, "userow")) {
                m_trace.append(QStringLiteral("ITEM ") + QString::number(index));
                anyUsed = true;
            }
            evaluateRow(row, contactId);
            if (m_failed) {
                m_trace = std::move(previousTrace);
                return false;
            }
            ++index;
        }
    }
    m_trace.append(QStringLiteral("===="));
    // A filter without used rows passes the contact; otherwise one "T" left on the stack is
    // enough, and leftover group markers are skipped.
    bool result = !anyUsed;
    for (;;) {
        const QString entry = pop();
        if (entry == QLatin1String("E"))
            break;
        if (entry == QLatin1String("T"))
            result = true;
    }
    m_trace.append(result ? QStringLiteral("FINAL RESULT TRUE") : QStringLiteral("FINAL RESULT FALSE"));
    return result;
}

} // namespace kv::status
