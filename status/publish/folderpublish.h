#pragma once

#include <core/result.h>

#include <QString>

#include <functional>

namespace kv::status {

// Publishing to a folder: every file of the target folder (not its
// sub-folders) is removed, then every file of the build folder copied in.
// Because that empties the folder, a folder that holds files but does not
// look like a previously published site (no "searchinquiry.htm") is only
// used when `confirm` agrees; without `confirm` it is refused.
struct FolderPublishResult {
    int removed = 0;
    int published = 0;
};

bool looksLikePublishedSite(const QString &folder);
Result<FolderPublishResult> publishToFolder(const QString &buildFolder, const QString &target,
                                            const std::function<bool(const QString &folder)> &confirm);

} // namespace kv::status
