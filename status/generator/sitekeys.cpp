/*
 * Turns inquiry numbers, companies, e-mail addresses and phone numbers into names for the site's
 * files. The basic keys drop or replace characters; fileSafeKey then bounds their length and
 * alphabet, and groupNames looks at all texts of a run to part those whose keys clash. Nothing is
 * kept between calls, and the order of the input does not matter because texts are sorted first.
 * The characters kept, the length limits and the hash are repeated in the script of
 * searchforms.cpp, so a change on one side needs the same change on the other.
 */
#include "sitekeys.h"

#include <QCryptographicHash>
#include <QSet>

#include <utility>
#include <vector>

#include <algorithm>
#include <functional>

namespace kv::status {

namespace {
bool isAsciiAlnum(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
} // namespace

QString inquiryKey(const QString &inquiryNumber, const QString &company)
{
    if (inquiryNumber.isEmpty() || company.isEmpty())
        return {};
    QString digits;
    for (QChar c : inquiryNumber) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
    }
    // The offset comes from the number as passed, with its separator: "12-3456" has 7 characters,
    // so the hyphen goes in at 7 - 5 = 2. The clamp keeps short numbers in range: "123" gives -2,
    // hence 0 and "-123".
    const qsizetype at = std::clamp<qsizetype>(inquiryNumber.size() - 5, 0, digits.size());
    digits.insert(at, QLatin1Char('-'));
    QString letters;
    for (QChar c : company) {
        if (letters.size() == 5)
            break;
        if (isAsciiAlnum(c))
            letters += c.toUpper();
    }
    return digits + letters;
}

QString emailKey(const QString &address)
{
    QString out = address;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case '@': case '.': case '/': case '\\': case '?': case '*': c = QLatin1Char('_'); break;
        default: break;
        }
    }
    return out;
}

QString markerEmailKey(const QString &address)
{
    QString out = address;
    for (QChar &c : out) {
        if (c == QLatin1Char('@') || c == QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return out;
}

QString phoneKey(const QString &phone)
{
    QString digits;
    for (QChar c : phone) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') {
            // Ones are dropped only until another digit is kept, so "011" keeps its ones and can
            // be recognized after the loop.
            if (digits.isEmpty() && u == '1')
                continue;
            digits += c;
        } else if (u == ' ' && digits.size() > 7) {
            // Earlier blanks merely separate parts: "425 555 0100 12" passes the blanks after 3
            // and 6 digits and stops at the one after 10.
            break;
        }
    }
    if (digits.startsWith(QLatin1String("011")))
        digits.remove(0, 3);
    return digits;
}

QString companyKey(const QString &company)
{
    QString out;
    for (QChar c : company) {
        if (isAsciiAlnum(c) || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
    }
    return out;
}

namespace {
bool isSafeKeyChar(QChar c)
{
    return isAsciiAlnum(c) || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('+');
}
} // namespace

QString shortHash(const QString &text)
{
    // The unsigned product wraps at 32 bits, which the script reproduces with Math.imul and an
    // unsigned shift. Both sides hash UTF-16 code units, not UTF-8 bytes.
    quint32 h = 0x811c9dc5u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 0x01000193u;
    }
    return QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0'));
}

// A changed key has at most 60 + 1 + 8 = 69 characters. "~" is not among the permitted characters,
// so a key returned unchanged cannot look like a hashed one. The hash covers the whole original
// key, which tells apart long keys with the same first 60 characters. An empty key stays empty.
QString fileSafeKey(const QString &key)
{
    if (key.size() <= 100 && std::all_of(key.begin(), key.end(), isSafeKeyChar))
        return key;
    QString out = key.left(60);
    for (QChar &c : out) {
        if (!isSafeKeyChar(c))
            c = QLatin1Char('_');
    }
    return out + QLatin1Char('~') + shortHash(key);
}

QString inquiryPageKey(const QString &inquiryNumber, const QString &company, const QString &contactId)
{
    // A company of blanks counts as none. An empty number gives an empty key on either path.
    if (!company.trimmed().isEmpty())
        return fileSafeKey(inquiryKey(inquiryNumber, company.trimmed()));
    if (inquiryNumber.isEmpty())
        return {};
    // Not a key the search computes: a private customer reaches the page from
    // his e-mail or phone index only. The hash makes the name hard to guess
    // from the number alone.
    const QByteArray digest = QCryptographicHash::hash((contactId + QLatin1Char('\n') + inquiryNumber).toUtf8(),
                                                       QCryptographicHash::Sha256);
    // The "_" gets past inquiryKey's test for an empty company but adds no letters, so "12-3456"
    // stays "12-3456" before the "~" and twelve hex digits.
    return fileSafeKey(inquiryKey(inquiryNumber, QStringLiteral("_"))) + QLatin1Char('~')
           + QString::fromLatin1(digest.toHex().left(12));
}

namespace {
// Groups texts as the index pages do (byte order, neighbours equal ignoring
// case) and names each group: `base` of its first text where no other
// group's base equals it ignoring case, else that base + '~' + `hash` of it.
QHash<QString, QString> groupNames(const QStringList &texts, const std::function<QString(const QString &)> &base,
                                   const std::function<QString(const QString &)> &hash)
{
    // Distinct texts in the sort's byte order, each converted once.
    const QSet<QString> unique(texts.begin(), texts.end());
    // Pairs compare by their UTF-8 bytes first. The order decides the groups, since only
    // neighbours are joined: "ACME", "Beta", "acme" sort in this order, so "acme" starts a group
    // of its own.
    std::vector<std::pair<QByteArray, QString>> ordered;
    ordered.reserve(size_t(unique.size()));
    for (const QString &t : unique)
        ordered.emplace_back(t.toUtf8(), t);
    std::sort(ordered.begin(), ordered.end());
    QStringList distinct;
    distinct.reserve(qsizetype(ordered.size()));
    for (const auto &o : ordered)
        distinct.append(o.second);
    QHash<QString, QString> groupOf;
    QStringList groups;
    for (const QString &t : distinct) {
        // The comparison is with the first text of the current group, which also stands for the
        // group in the maps below.
        if (groups.isEmpty() || t.compare(groups.last(), Qt::CaseInsensitive) != 0)
            groups.append(t);
        groupOf.insert(t, groups.last());
    }
    QHash<QString, int> uses;
    // Counted in lower case because names differing only in case would be one file where the file
    // system ignores case. "Acme Inc" and "Acme, Inc." both count under "acmeinc", so both get a
    // hash.
    for (const QString &g : groups)
        ++uses[base(g).toLower()];
    QHash<QString, QString> nameOfGroup;
    for (const QString &g : groups) {
        QString name = base(g);
        if (uses.value(name.toLower()) > 1)
            name += QLatin1Char('~') + hash(g);
        nameOfGroup.insert(g, name);
    }
    // Every spelling passed in is a key of the result, so a lookup needs the exact text, not the
    // group's first one.
    QHash<QString, QString> out;
    for (auto it = groupOf.cbegin(); it != groupOf.cend(); ++it)
        out.insert(it.key(), nameOfGroup.value(it.value()));
    return out;
}
} // namespace

QHash<QString, QString> emailPageKeys(const QStringList &addresses)
{
    return groupNames(
        addresses, [](const QString &a) { return fileSafeKey(markerEmailKey(a)); },
        [](const QString &a) { return shortHash(a.toLower()); });
}

// A company without ASCII letters, digits, "-" or "_" has an empty key: a single such group gets
// "index_contact_.htm", several are told apart by their hashes.
QHash<QString, QString> companyPageNames(const QStringList &companies)
{
    QHash<QString, QString> keys = groupNames(
        companies, [](const QString &c) { return fileSafeKey(companyKey(c)); }, [](const QString &c) { return shortHash(c); });
    // Iterating a QHash yields its values, so the names change in place under the same companies.
    for (QString &k : keys)
        k = QStringLiteral("index_contact_") + k + QStringLiteral(".htm");
    return keys;
}

} // namespace kv::status
