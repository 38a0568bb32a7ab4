#pragma once

#include <core/result.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::fs {

enum class Existing { Keep, Replace };

// Renames within one file system. With Existing::Keep an existing target is
// never overwritten (the rename fails instead, also when a file of the same
// name in another letter case exists); with Existing::Replace the target is
// replaced in one step and other letter-case spellings of it are removed, so
// the folder holds the name once.
Result<void> renameFile(const QString &from, const QString &to, Existing existing);

// The names in one folder, read once, for a caller that renames many files
// inside it (thousands of messages handed back in one pass): each rename then
// checks its target against this listing instead of listing the folder
// again, so n renames cost n rather than n times the folder's size. Renames
// made through renameWithin() keep it current; it is meant for one pass.
class FolderNames {
public:
    explicit FolderNames(QString folder);

    const QString &folder() const { return m_folder; }
    // The spelling of `name` present in the folder, any letter case (the
    // first in name order), or nothing.
    std::optional<QString> find(const QString &name) const;

private:
    friend Result<void> renameWithin(FolderNames &names, const QString &fromName, const QString &toName);
    QString m_folder;
    QHash<QString, QStringList> m_byFolded; // folded name -> spellings present, in name order
};

// renameFile(folder + fromName, folder + toName, Existing::Keep) for two bare
// names of the folder of `names`, with the target's other spellings taken
// from `names`.
Result<void> renameWithin(FolderNames &names, const QString &fromName, const QString &toName);

// Copies through a temporary file in the target folder that is synced and
// renamed into place, so a reader never sees a half-written copy.
Result<void> copyFile(const QString &from, const QString &to, Existing existing);

// Renames when possible, otherwise copies (as above) and deletes the source
// only after the copy is complete.
Result<void> moveFile(const QString &from, const QString &to, Existing existing);

} // namespace kv::fs
