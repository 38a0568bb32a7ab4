#pragma once

#include <QList>
#include <QString>

namespace kv::fs {

// One rule of how a Windows path prefix kept in settings or files is reached
// here, e.g. {"\\\\fileserver\\kelvaro", "/srv/kelvaro"} or {"K:", "/mnt/k"}.
struct PathPrefixRule {
    QString windowsPrefix;
    QString localFolder;
};

// Maps a stored path (as settings, job files and lists hold them) to a local one:
//  1. '\' and '/' both separate; runs of separators become one.
//  2. The longest rule whose prefix matches whole leading components (without
//     regard to case) is replaced by its local folder.
//  3. Without a rule, a drive prefix "X:" is dropped and the rest is taken
//     from the root ("C:\Kelvaro\In\" -> "/Kelvaro/In/"), and a UNC prefix
//     "\\host\share" becomes "/host/share".
//  4. A trailing separator is kept (several stored folder values end in one).
// Paths that are already local ("/srv/kelvaro/In") pass through unchanged.
class StoredPathMapper {
public:
    explicit StoredPathMapper(QList<PathPrefixRule> rules = {});
    QString toLocal(const QString &stored) const;

private:
    QList<PathPrefixRule> m_rules;
};

// toLocal() without prefix rules.
QString localPathFromStored(const QString &stored);

// The folder with exactly one trailing '/' (stored folder values end in a separator).
QString withTrailingSeparator(const QString &folder);

} // namespace kv::fs
