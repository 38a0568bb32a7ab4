/*
 * Implements the string list that scripts use, held as string values in a shared ArrayObj.
 * findListMember() maps a member name to its operation; ListExpr::eval() then carries out reads
 * and method calls, and ListSet::exec() carries out property assignments. Both evaluate the list
 * into a local holder first and reach the items through listOf(), which turns a nil list into a
 * script error. Names and items are compared without regard to case. The sorted flag decides where
 * add() puts an item and makes Insert and assignment by index fail.
 */
#include "stringlist.h"

#include <QHash>
#include <QStringList>

namespace kv::pascalscript {

namespace {

// Append shares the operation of Add and differs only in its declared result. A property marked
// settable also needs a case in ListSet::exec(), or assigning it ends in an error there.
const ListMember kMembers[] = {
    {"Count", ListOp::Count, "", Kind::Int, false},
    {"Text", ListOp::Text, "", Kind::Str, true},
    {"CommaText", ListOp::CommaText, "", Kind::Str, true},
    {"Sorted", ListOp::Sorted, "", Kind::Bool, true},
    {"Strings", ListOp::Strings, "I", Kind::Str, true},
    {"Names", ListOp::Names, "I", Kind::Str, false},
    {"Values", ListOp::Values, "S", Kind::Str, true},
    {"Add", ListOp::Add, "S", Kind::Int, false},
    {"Append", ListOp::Add, "S", Kind::Void, false},
    {"Delete", ListOp::Delete, "I", Kind::Void, false},
    {"Clear", ListOp::Clear, "", Kind::Void, false},
    {"IndexOf", ListOp::IndexOf, "S", Kind::Int, false},
    {"Insert", ListOp::Insert, "IS", Kind::Void, false},
    {"Free", ListOp::Free, "", Kind::Void, false},
    {"Sort", ListOp::Sort, "", Kind::Void, false},
};

ArrayObj &listOf(const Value &v)
{
    // A variable passed by reference arrives as a Ref, which is followed one level. The result
    // refers into the shared object, so the caller must keep its Value alive while using it.
    const Value &o = v.t == VT::Ref ? *v.ref : v;
    if (o.t != VT::Object || !o.a)
        throwError(QStringLiteral("EAccessViolation"), QStringLiteral("The string list is nil (not created)"));
    return *o.a;
}

int compareItems(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive); }

qint64 checkIndex(const ArrayObj &l, qint64 k)
{
    // Valid indexes run from 0 to size - 1, so an empty list refuses every index.
    if (k < 0 || k >= qint64(l.items.size()))
        throwError(QStringLiteral("EStringListError"), QStringLiteral("List index out of bounds (%1)").arg(k));
    return k;
}

qint64 add(ArrayObj &l, const QString &s)
{
    checkLength(qint64(l.items.size()) + 1);
    size_t at = l.items.size();
    if (l.sorted) {
        at = 0;
        // Equal items are passed over, so a new one lands after them: adding "A" to a sorted "a",
        // "C" gives index 1. The scan relies on the items being in order already, which sortList()
        // sees to when the flag is switched on.
        while (at < l.items.size() && compareItems(l.items[at].s, s) <= 0)
            ++at;
    }
    l.items.insert(l.items.begin() + qsizetype(at), Value::ofStr(s));
    return qint64(at);
}

void sortList(ArrayObj &l)
{
    // The stable sort keeps items that differ only in case in their old order: "b", "A", "a"
    // becomes "A", "a", "b".
    std::stable_sort(l.items.begin(), l.items.end(), [](const Value &a, const Value &b) { return compareItems(a.s, b.s) < 0; });
}

qint64 indexOfName(const ArrayObj &l, const QString &name)
{
    for (size_t k = 0; k < l.items.size(); ++k) {
        const QString &s = l.items[k].s;
        const qsizetype eq = s.indexOf(u'=');
        // The name ends at the first "=", so "a=b=c" has the name "a". Items without "=" never
        // match, and the first match wins.
        if (eq >= 0 && QStringView(s).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return qint64(k);
    }
    return -1;
}

QString text(const ArrayObj &l)
{
    QString r;
    // The last line gets its line break too; setText() does not turn that break into an extra
    // empty item.
    for (const Value &v : l.items)
        r += v.s + QStringLiteral("\r\n");
    return r;
}

void setText(ArrayObj &l, const QString &t)
{
    l.items.clear();
    qsizetype start = 0;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (t[k] == u'\r' || t[k] == u'\n') {
            add(l, t.mid(start, k - start));
            // CR LF counts as one break, while a lone CR or LF is a break of its own. "a\r\n\r\nb"
            // therefore gives "a", an empty item and "b".
            if (t[k] == u'\r' && k + 1 < t.size() && t[k + 1] == u'\n')
                ++k;
            start = k + 1;
        }
    }
    // Only text after the last break is left here, so "a\r\n" stays a single item.
    if (start < t.size())
        add(l, t.mid(start));
}

QString commaText(const ArrayObj &l)
{
    QStringList parts;
    for (const Value &v : l.items) {
        QString s = v.s;
        // Between other items an empty one is written as "" to keep it visible.
        bool quote = s.isEmpty() && l.items.size() > 1;
        for (QChar ch : s)
            if (ch.unicode() <= 32 || ch == u',' || ch == u'"')
                quote = true;
        // Inner quotes are doubled, as setCommaText() expects: the items a b and x"y become "a
        // b","x""y".
        if (quote)
            s = QLatin1Char('"') + s.replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"');
        parts << s;
    }
    return parts.join(u',');
}

// Items are separated by commas and (outside quotes) blanks; "..." quotes.
void setCommaText(ArrayObj &l, const QString &t)
{
    l.items.clear();
    qsizetype p = 0;
    const qsizetype n = t.size();
    auto skipBlanks = [&] {
        while (p < n && t[p].unicode() <= 32)
            ++p;
    };
    skipBlanks();
    // The text a, "b,c" d gives the items a, b,c and d. Position p is never on a blank here, so
    // each pass consumes a character or, for an empty item, the comma after it, and the loop
    // always ends.
    while (p < n) {
        QString item;
        if (t[p] == u'"') {
            ++p;
            while (p < n) {
                if (t[p] == u'"') {
                    // A doubled quote stands for one quote inside the item; a single one closes
                    // it. Without a closing quote the item runs to the end of the text.
                    if (p + 1 < n && t[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += t[p++];
            }
        } else {
            // A quote that is not at the start of an item is an ordinary character here.
            while (p < n && t[p].unicode() > 32 && t[p] != u',')
                item += t[p++];
        }
        add(l, item);
        skipBlanks();
        if (p < n && t[p] == u',') {
            ++p;
            skipBlanks();
            // A comma at the very end announces one more, empty item: a, gives "a" and "".
            if (p >= n)
                add(l, QString());
        }
    }
}

} // namespace

const ListMember *findListMember(const QString &lowerName)
{
    // Built once, on the first call. The keys are lower-case, so lowerName must be too, and the
    // pointers stay valid because kMembers lives as long as the program.
    static const QHash<QString, const ListMember *> index = [] {
        QHash<QString, const ListMember *> h;
        for (const ListMember &m : kMembers)
            h.insert(QString::fromLatin1(m.name).toLower(), &m);
        return h;
    }();
    return index.value(lowerName, nullptr);
}

Value makeList(const QStringList &items)
{
    Value v;
    v.t = VT::Object;
    v.a = std::make_shared<ArrayObj>();
    // Items go in as given, without the length check and ordering of add().
    for (const QString &s : items)
        v.a->items.push_back(Value::ofStr(s));
    return v;
}

QStringList listItems(const Value &v)
{
    QStringList r;
    const Value &o = v.t == VT::Ref ? *v.ref : v;
    // Unlike listOf(), a nil list or another kind of value gives an empty result instead of an
    // error.
    if (o.t == VT::Object && o.a)
        for (const Value &e : o.a->items)
            r << e.s;
    return r;
}

Value ListExpr::eval(Ctx &c)
{
    // Create has no list to work on yet, so it must be answered before obj is evaluated.
    if (op == ListOp::Create)
        return makeList({});
    const Value holder = obj->eval(c); // keeps the list alive during the call
    ArrayObj &l = listOf(holder);
    switch (op) {
    case ListOp::Count: return Value::ofInt(qint64(l.items.size()));
    case ListOp::Text: return Value::ofStr(text(l));
    case ListOp::CommaText: return Value::ofStr(commaText(l));
    case ListOp::Sorted: return Value::ofBool(l.sorted);
    case ListOp::Strings: return Value::ofStr(l.items[size_t(checkIndex(l, args[0]->evalInt(c)))].s);
    case ListOp::Names: {
        const QString &s = l.items[size_t(checkIndex(l, args[0]->evalInt(c)))].s;
        const qsizetype eq = s.indexOf(u'=');
        return Value::ofStr(eq < 0 ? QString() : s.left(eq));
    }
    case ListOp::Values: {
        const qint64 k = indexOfName(l, args[0]->evalStr(c));
        // Everything after the first "=" is the value: "k=a=b" gives "a=b". An unknown name gives
        // an empty string.
        return Value::ofStr(k < 0 ? QString() : l.items[size_t(k)].s.mid(l.items[size_t(k)].s.indexOf(u'=') + 1));
    }
    case ListOp::Add: return Value::ofInt(add(l, args[0]->evalStr(c)));
    case ListOp::Delete: {
        const qint64 k = checkIndex(l, args[0]->evalInt(c));
        l.items.erase(l.items.begin() + k);
        return Value();
    }
    case ListOp::Clear: l.items.clear(); return Value();
    case ListOp::IndexOf: {
        const QString s = args[0]->evalStr(c);
        for (size_t k = 0; k < l.items.size(); ++k)
            if (compareItems(l.items[k].s, s) == 0)
                return Value::ofInt(qint64(k));
        return Value::ofInt(-1);
    }
    case ListOp::Insert: {
        const qint64 k = args[0]->evalInt(c);
        // A sorted list determines the position itself, so a caller may not choose one.
        if (l.sorted)
            throwError(QStringLiteral("EStringListError"), QStringLiteral("Operation not allowed on sorted list"));
        // An index equal to the size is allowed here, unlike in checkIndex(), and appends.
        if (k < 0 || k > qint64(l.items.size()))
            throwError(QStringLiteral("EStringListError"), QStringLiteral("List index out of bounds (%1)").arg(k));
        checkLength(qint64(l.items.size()) + 1);
        l.items.insert(l.items.begin() + k, Value::ofStr(args[1]->evalStr(c)));
        return Value();
    }
    case ListOp::Sort: sortList(l); return Value();
    case ListOp::Free:
    case ListOp::Create: return Value();
    }
    return Value();
}

Flow ListSet::exec(Ctx &c)
{
    const Value holder = obj->eval(c);
    ArrayObj &l = listOf(holder);
    switch (op) {
    case ListOp::Text: setText(l, value->evalStr(c)); break;
    case ListOp::CommaText: setCommaText(l, value->evalStr(c)); break;
    case ListOp::Sorted:
        // Switching the flag on sorts at once, since add() counts on ordered items; switching it
        // off leaves the order as it is.
        l.sorted = value->evalBool(c);
        if (l.sorted)
            sortList(l);
        break;
    case ListOp::Strings: {
        const qint64 k = checkIndex(l, index->evalInt(c));
        if (l.sorted)
            throwError(QStringLiteral("EStringListError"), QStringLiteral("Operation not allowed on sorted list"));
        l.items[size_t(k)] = Value::ofStr(value->evalStr(c));
        break;
    }
    case ListOp::Values: {
        const QString name = index->evalStr(c);
        const QString v = value->evalStr(c);
        // Looked up only after name and value are evaluated, so that the index fits the list as it
        // is now.
        const qint64 k = indexOfName(l, name);
        // Assigning an empty value removes the entry, or does nothing if there is none.
        if (v.isEmpty()) {
            if (k >= 0)
                l.items.erase(l.items.begin() + k);
        } else if (k >= 0) {
            // The entry keeps its place but takes the new spelling of the name: with "Color=red",
            // setting COLOR to blue gives "COLOR=blue".
            l.items[size_t(k)] = Value::ofStr(name + QLatin1Char('=') + v);
        } else {
            add(l, name + QLatin1Char('=') + v);
        }
        break;
    }
    default: throwError(QStringLiteral("Exception"), QStringLiteral("Property cannot be assigned"));
    }
    return Flow::Normal;
}

} // namespace kv::pascalscript
