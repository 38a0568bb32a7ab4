#pragma once

#include <core/result.h>

#include <QString>

#include <functional>

namespace kv::status {

// Publishing to a folder: every file of the target folder (not its
// sub-folders) is removed, then every file of the build folder copied in.
// The new site is copied into a staging folder beside the target, synced
// once, and swapped with the target in one step where the file system can
// (else renamed in file by file), so readers see the old site or the new
// one, and publishing costs about a plain copy.
// Because that empties the folder, a folder that holds files but does not
// look like a previously published site (no "searchinquiry.htm") is only
// used when `confirm` agrees; without `confirm` it is refused.
struct FolderPublishResult {
    int removed = 0;
    int published = 0;
    // The swapped-out old site, hidden beside the target, to be removed with
    // removeOldSite() once nobody waits for the new one (deleting thousands
    // of files costs more than writing them). A run that ends first leaves
    // it to the next run, which clears such leftovers.
    QString oldSite;
};

bool looksLikePublishedSite(const QString &folder);
Result<void> removeOldSite(const FolderPublishResult &published);
Result<FolderPublishResult> publishToFolder(const QString &buildFolder, const QString &target,
                                            const std::function<bool(const QString &folder)> &confirm);

} // namespace kv::status
