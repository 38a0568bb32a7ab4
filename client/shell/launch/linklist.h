#pragma once

// The launch pad, the links and the inquiry launch pad as stored text: one
// item a line, lines ending in CR LF (the last one too), three fields a line
// separated by tabs (description, target, parameters); a missing field reads
// as empty. Every reader of these lists shares this format.

#include <launcher/launcher.h>

#include <QList>
#include <QString>

namespace kv::launchpad {

inline const QString kLaunchPadKey = QStringLiteral("MKVLAUNCHPAD");
inline const QString kLinksKey = QStringLiteral("MKVLINKS");
inline const QString kInquiryLaunchPadKey = QStringLiteral("INQLAUNCHPAD");

struct LinkItem {
    QString description;
    QString target;
    QString parameters;
    bool operator==(const LinkItem &) const = default;
};

QList<LinkItem> parseLinkList(const QString &text);
// Tabs and line breaks inside a value are written as blanks.
QString formatLinkList(const QList<LinkItem> &items);
// One stored line without its line break: caption, tab, target, tab, parameters.
QString formatLinkLine(const LinkItem &item);

// True when the text before the first "://" (the whole text without one) is
// http, https or ftp, ignoring case.
bool hasWebScheme(const QString &target);
// The launch manager's looser test: WWW, HTTP or FTP anywhere, ignoring case.
bool looksLikeWebAddress(const QString &target);

// Starts an item through the launcher, never through a shell: a web address
// opens in the browser; a program starts with its parameters split into an
// argument list (quotes group, nothing else is interpreted); any other file
// or folder opens with the desktop's handler.
Result<void> launchItem(launch::Launcher &launcher, const QString &target, const QString &parameters);

} // namespace kv::launchpad
