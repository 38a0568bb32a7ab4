#pragma once

// Files and e-mail messages dropped onto a links tab: reading the drop
// (TKVDragNDropLink items), storing each into the Links folder under a name
// no other file has (created exclusively, so two workstations dropping the
// same name at once get two files and nothing is ever overwritten), and the
// link type and description a stored file gets.

#include "linkservices.h"

#include <core/result.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace kv::links {

// One dropped item: a file of the file manager (no contents: the file is
// copied), or a message or file handed over with its contents.
struct TKVDragNDropLink {
    QString fileName;                  // the source path, or the offered name
    std::optional<QByteArray> contents; // set for items handed over as data
};

// The formats a drop is accepted in, in the order they are read: messages
// handed over as data ("message/rfc822"), then the file list ("text/uri-list").
QStringList ClipboardFormatList();
bool CanAcceptDrop(const QMimeData &data);
// The items of a drop: every format offered is read. Only local files of the
// file list count; a message without a name is called "Message.eml".
QList<TKVDragNDropLink> ReadDrop(const QMimeData &data);

// Creates, exclusively, the file `folder` + base + extension for the name's
// base name (cleaned: no folder part, no "..", no control characters), or
// base + n + extension with n = 1, 2, ... while a file of that name exists
// (any letter case). The empty file is the caller's to fill.
Result<QString> MakeUniqueLinkFileName(const QString &folder, const QString &fileName);

// Stores one item in `folder` under a unique name: its contents, or a copy of
// its file (written under a temporary name and renamed into place). The
// stored path; on failure no reserved name is left behind.
Result<QString> StoreDroppedItem(const QString &folder, const TKVDragNDropLink &item);

// The LINKLAUNCH_ID of the first type (by description) whose DEFAULTEXT is
// the path's extension with its dot; 0 when none.
int LinkTypeForFile(const QString &path);
// The description of the kind of file (e.g. "PDF document"); empty when unknown.
QString GetFileTypeDescription(const QString &path);

// Stores the items in order (the hourglass shows meanwhile). A failure ends
// the storing: it is shown, and the items stored before it stay in the
// folder without links. Gives the stored paths with whether each was a
// plain file.
struct StoredDrop {
    QString path;
    bool plainFile = false;
};
QList<StoredDrop> StoreDroppedItems(const LinkServices &services, const QList<TKVDragNDropLink> &items);

// Fills a new link for a stored file: type (cleared for a plain file),
// description and file name.
void FillDroppedLink(const LinkFields &link, const StoredDrop &stored);

} // namespace kv::links
