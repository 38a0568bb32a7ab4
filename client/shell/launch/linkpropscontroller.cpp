/*
 * Supplies the texts and the OK check of a dialog that edits either a launch item or a link. The
 * mode must be set before these are asked for, as captions and accepted targets depend on it.
 */
#include "linkpropscontroller.h"

#include "linklist.h"

#include <QDir>
#include <QFileInfo>

namespace kv::launchpad {

QString LinkPropsController::caption() const
{
    return m_mode == Mode::LaunchItem ? QStringLiteral("My Kelvaro Launch Item Properties")
                                      : QStringLiteral("My Kelvaro Link Item Properties");
}

QString LinkPropsController::targetLabel() const
{
    return m_mode == Mode::LaunchItem ? QStringLiteral("File Name") : QStringLiteral("URL");
}

bool LinkPropsController::validate(const QString &target)
{
    const QString unable = QStringLiteral("Unable to continue.\n");
    if (m_mode == Mode::LinkItem) {
        if (hasWebScheme(target))
            return true;
        m_prompter.error(QStringLiteral("Error"), unable + QStringLiteral("The specified URL must begin with HTTP://, HTTPS:// or FTP://"));
        return false;
    }
    // Folders pass as well as files.
    if (!target.isEmpty() && QFileInfo::exists(target))
        return true;
    if (m_allowUrl) {
        if (hasWebScheme(target))
            return true;
        m_prompter.error(QStringLiteral("Error"),
                         unable + QStringLiteral("The file name or directory you specified could not be located \n"
                                                 "and any specified URL must begin with HTTP://, HTTPS:// or FTP://"));
        return false;
    }
    m_prompter.error(QStringLiteral("Error"), unable + QStringLiteral("The file name or directory you specified could not be located."));
    return false;
}

QString LinkPropsController::browseFolder(const QString &target)
{
    const QString folder = QFileInfo(target).path();
    // "C:/tools/app.exe" gives "C:/tools" if that folder exists, otherwise an empty string.
    return !target.isEmpty() && QDir(folder).exists() ? folder : QString();
}

} // namespace kv::launchpad
