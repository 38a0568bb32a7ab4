/*
 * Translates stored Windows paths into local ones by cutting them into a root, components and a
 * trailing-separator flag. Rule prefixes are cut up the same way, so path and prefix are compared
 * component by component rather than as text. The rule that matches the most components supplies
 * the new start, and build() joins the remaining components to it.
 */
#include "storedpath.h"

namespace kv::fs {

namespace {

struct Split {
    QString root;      // "//host/share", "X:" or "" / "/"
    QStringList parts; // the components after the root
    bool trailing = false;
};

Split splitStored(const QString &stored)
{
    QString p = stored.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    Split s;
    s.trailing = p.size() > 1 && p.endsWith(QLatin1Char('/'));
    QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A UNC root needs both host and share; "//host" alone falls through to the plain "/" root
    // with one component.
    if (p.startsWith(QLatin1String("//")) && parts.size() >= 2) {
        s.root = QStringLiteral("//") + parts[0] + QLatin1Char('/') + parts[1];
        parts = parts.mid(2);
    } else if (p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && !parts.isEmpty()) {
        s.root = p.left(2).toUpper();
        // The drive is cut off the first component: "C:\In" leaves an empty one, which is dropped,
        // while "C:In" leaves "In".
        parts.front() = parts.front().mid(2);
        if (parts.front().isEmpty())
            parts.removeFirst();
    } else if (p.startsWith(QLatin1Char('/'))) {
        s.root = QStringLiteral("/");
    }
    s.parts = parts;
    return s;
}

// Number of components of `stored` matched by the rule's prefix, or -1.
int matchRule(const Split &path, const Split &prefix)
{
    // A match on the root alone gives 0, as for a bare "K:", so no match has to be -1.
    if (path.root.compare(prefix.root, Qt::CaseInsensitive) != 0)
        return -1;
    if (prefix.parts.size() > path.parts.size())
        return -1;
    for (int i = 0; i < prefix.parts.size(); ++i)
        if (path.parts[i].compare(prefix.parts[i], Qt::CaseInsensitive) != 0)
            return -1;
    return static_cast<int>(prefix.parts.size());
}

QString build(QString base, const QStringList &rest, bool trailing)
{
    for (const QString &part : rest) {
        // An empty base gets no separator, which keeps a relative path relative.
        if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        base += part;
    }
    if (trailing && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

} // namespace

StoredPathMapper::StoredPathMapper(QList<PathPrefixRule> rules) : m_rules(std::move(rules)) {}

QString StoredPathMapper::toLocal(const QString &stored) const
{
    const Split path = splitStored(stored);
    int bestLength = -1;
    const PathPrefixRule *best = nullptr;
    for (const PathPrefixRule &rule : m_rules) {
        const int length = matchRule(path, splitStored(rule.windowsPrefix));
        // Starting at -1 lets a match of length 0 win, and on a tie the earlier rule stays. With
        // the prefixes "K:" and "K:\Jobs", the path "K:\Jobs\A.txt" matches 0 and 1 components;
        // the second rule wins and only "A.txt" is appended to its folder.
        if (length > bestLength) {
            bestLength = length;
            best = &rule;
        }
    }
    if (best) {
        QString local = best->localFolder;
        local.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return build(local, path.parts.mid(bestLength), path.trailing);
    }
    QString root;
    // Dropping one slash turns "//host/share" into "/host/share".
    if (path.root.startsWith(QLatin1String("//")))
        root = path.root.mid(1);
    else if (!path.root.isEmpty())
        root = QStringLiteral("/");
    return build(root, path.parts, path.trailing);
}

QString localPathFromStored(const QString &stored) { return StoredPathMapper().toLocal(stored); }

QString withTrailingSeparator(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    // An empty folder stays empty, since adding '/' would turn it into the root.
    return f.isEmpty() ? f : (f == QLatin1String("/") ? f : f + QLatin1Char('/'));
}

} // namespace kv::fs
