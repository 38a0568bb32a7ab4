#pragma once

// Links of inquiries and contacts without widgets: what the link windows work
// with, the operator's link rights, the Links and post-office inbox folders,
// the columns both kinds of link share, the filter of the links tabs and the
// launching of a link (a document, a program, a stored e-mail message).

#include <core/formatsettings.h>
#include <fs/storedpath.h>

#include <framework/orvdmframework.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kv::data {
class IINQUIRY;
class ILINKS;
class ICONLINKS;
class ILINKLAUNCH;
} // namespace kv::data
namespace kv::maindata {
class TMainData;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::inquiry {
class TdmFrameworkEvents;
}
namespace kv::launch {
class Launcher;
}

namespace kv::links {

class LinkPropModel;

// What the message viewer gets to show a stored e-mail link: the message
// file, the inquiry and the window's link list (inquiry tab only), the link
// and its type, and whether the tab showing it is read-only.
struct MessageViewRequest {
    QString path;
    std::shared_ptr<data::IINQUIRY> inquiry;
    std::shared_ptr<data::IInterfaceList> linkList;
    data::IInterfacePtr link;
    std::shared_ptr<data::ILINKLAUNCH> type;
    bool readOnly = false;
};

struct LinkServices {
    maindata::TMainData *mainData = nullptr;      // required
    prompt::Prompter *prompter = nullptr;         // required
    inquiry::TdmFrameworkEvents *rules = nullptr; // required for new inquiry links
    launch::Launcher *launcher = nullptr;         // required for launching
    fs::StoredPathMapper pathMapper;              // stored folder values to local paths
    std::function<QDateTime()> clock;             // none: the current time
    FormatSettings formatSettings = FormatSettings::system();
    // Shows (true) and restores (false) the hourglass cursor; none: nothing.
    std::function<void(bool)> hourglass;
    // Shows "Link Properties" over its model; true when it closed with OK
    // (the record then holds the values). None: every dialog is cancelled.
    std::function<bool(LinkPropModel &)> propDialog;
    // Shows a stored e-mail message. None: launching such a link fails.
    std::function<void(const MessageViewRequest &)> viewMessage;

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
};

// The logged-in operator's rights over links.
struct LinkRights {
    bool add = false;    // SEC_ADD_LINK
    bool edit = false;   // SEC_EDIT_LINK
    bool remove = false; // SEC_DEL_LINK
};
LinkRights currentRights(const maindata::TMainData &mainData);

// The folders of linked files, as local paths ending with '/': the setting
// Links MainDir, else the server folder + "Links/"; the setting POSTOFFICE
// INBOX, else the server folder + "PostOfficeBoxes/In/". `linksSetting` is
// Links MainDir as configured (for messages).
struct LinkFolders {
    QString links;
    QString inbox;
    QString linksSetting;
};
LinkFolders linkFolders(const LinkServices &services);

// The columns an inquiry link (LINKS) and a contact link (CONLINKS) share.
struct LinkFields {
    data::IInterfacePtr record;
    data::TPDField *key = nullptr; // LINKS_ID or CONLINKS_ID
    data::TPDField *launchId = nullptr;
    data::TPDField *description = nullptr;
    data::TPDField *fileName = nullptr;
    data::TPDField *date = nullptr;
    data::TPDField *user = nullptr;
    explicit operator bool() const { return record != nullptr; }
};
// Empty when the record is neither kind of link.
LinkFields linkFields(const data::IInterfacePtr &record);

// The type (LINKLAUNCH row) of a link; nullptr for 0, unset or a missing row.
std::shared_ptr<data::ILINKLAUNCH> loadLinkType(int linkLaunchId);

// The filter box of the links tabs: its captions and values.
QStringList filterCaptions();
QStringList filterValues();
// True when a link of type `linkLaunchId` passes the filter value: "*" all,
// "~" the types above 9, else a ","-separated list of ids (a piece that is
// no number counts as -1).
bool passesFilter(const QString &filter, int linkLaunchId);

// A link's file as a local path: a name with a folder part mapped as stored,
// a bare name in the links folder, else in the inbox folder; the name as it
// would lie in the links folder when found in neither.
QString resolveLinkFile(const LinkServices &services, const QString &fileName);

// Launches a link of the inquiry (the link list is the window's; both null on
// the contact tab). False when the link names no file and has no type that
// starts something: the caller then shows its properties. Failures (a missing
// file, an unknown kind, a program or document that cannot be started) throw
// kv::Exception with the text for the user; nothing is changed.
bool LaunchLink(const LinkServices &services, const LinkFields &link, const std::shared_ptr<data::ILINKLAUNCH> &type,
                const std::shared_ptr<data::IINQUIRY> &inquiry = {}, const std::shared_ptr<data::IInterfaceList> &linkList = {},
                bool readOnly = false);

// The arguments of a program link: LINKPARAMS split as a command line (the
// configured text only), each "%s" in an argument replaced by the file name.
// The file name is never split or parsed. Without "%s" the file name is not
// passed.
QStringList programArguments(const QString &linkParams, const QString &fileName);

} // namespace kv::links
