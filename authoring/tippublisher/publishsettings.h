#pragma once
// The publisher's settings file "HTPub.INI" in the program's folder.
#include <core/result.h>

#include <QString>

namespace kv::tippublisher {

struct PublishSettings {
    QString htmlFolder;   // [ORV Folders] HTMLFolder
    QString attachFolder; // [ORV Folders] AttachFolder
    bool specifyLink = false; // [Link] AttachPref: "Specify" (true) or "Default"
    QString attachLink;       // [Link] AttachLink
    QString tipsPerPage = QStringLiteral("15"); // [Format] TipsPerPage
    QString formatString;     // [Format] FormatString

    static QString defaultFormatString();
    static QString fileName(const QString &programFolder);
    // Reads the file; empty folders take their defaults under the server folder.
    static PublishSettings read(const QString &programFolder, const QString &serverFolder);
    // Writes every value (the link only with "Specify").
    Result<void> write(const QString &programFolder) const;
};

} // namespace kv::tippublisher
