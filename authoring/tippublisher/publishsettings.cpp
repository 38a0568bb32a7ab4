/*
 * Keeps the publisher's choices in an INI file, with the defaults filled in on reading, so a
 * missing or partly filled file still gives usable folders and a row format. Values are held as
 * text and not checked here; PublishRun::run() tests the page size before it calls write().
 */
#include "publishsettings.h"

#include <ini/inifile.h>

#include <QDir>

namespace kv::tippublisher {

namespace {
const QString kFolders = QStringLiteral("ORV Folders");
const QString kLink = QStringLiteral("Link");
const QString kFormat = QStringLiteral("Format");
} // namespace

QString PublishSettings::defaultFormatString()
{
    return QStringLiteral("<tr%s><td>%s&nbsp;&nbsp;&nbsp;</td><td>%s</td></tr>");
}

QString PublishSettings::fileName(const QString &programFolder) { return QDir(programFolder).filePath(QStringLiteral("HTPub.INI")); }

PublishSettings PublishSettings::read(const QString &programFolder, const QString &serverFolder)
{
    const ini::IniFile file(fileName(programFolder));
    PublishSettings s;
    // QDir drops a trailing slash, so the default folders appended below do not get a double one.
    const QString server = QDir(serverFolder).path();
    s.htmlFolder = file.readString(kFolders, QStringLiteral("HTMLFolder"), QString()).trimmed();
    if (s.htmlFolder.isEmpty())
        s.htmlFolder = server + QStringLiteral("/Publish/WebPages");
    s.attachFolder = file.readString(kFolders, QStringLiteral("AttachFolder"), QString()).trimmed();
    if (s.attachFolder.isEmpty())
        s.attachFolder = server + QStringLiteral("/Publish/Attachments");
    const QString pref = file.readString(kLink, QStringLiteral("AttachPref"), QString());
    // An empty value and "Default" in any case mean the computed link; any other text counts as a
    // typed one.
    s.specifyLink = !pref.isEmpty() && pref.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0;
    s.attachLink = file.readString(kLink, QStringLiteral("AttachLink"), QString());
    s.tipsPerPage = file.readString(kFormat, QStringLiteral("TipsPerPage"), QStringLiteral("15"));
    s.formatString = file.readString(kFormat, QStringLiteral("FormatString"), QString());
    if (s.formatString.isEmpty())
        s.formatString = defaultFormatString();
    return s;
}

Result<void> PublishSettings::write(const QString &programFolder) const
{
    ini::IniFile file(fileName(programFolder));
    // The first value that cannot be written ends the loop, and the ones after it are not tried.
    for (const auto &[section, key, value] :
         {std::tuple{kFolders, QStringLiteral("AttachFolder"), attachFolder},
          std::tuple{kFolders, QStringLiteral("HTMLFolder"), htmlFolder},
          std::tuple{kLink, QStringLiteral("AttachPref"), specifyLink ? QStringLiteral("Specify") : QStringLiteral("Default")},
          std::tuple{kFormat, QStringLiteral("TipsPerPage"), tipsPerPage},
          std::tuple{kFormat, QStringLiteral("FormatString"), formatString.isEmpty() ? defaultFormatString() : formatString}}) {
        if (auto r = file.writeString(section, key, value); !r)
            return r;
    }
    // With "Default" the stored link is left alone, so a link typed earlier is still there when
    // the user goes back to "Specify".
    if (specifyLink)
        return file.writeString(kLink, QStringLiteral("AttachLink"), attachLink);
    return {};
}

} // namespace kv::tippublisher
