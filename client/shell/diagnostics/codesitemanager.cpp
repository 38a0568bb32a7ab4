/*
 * Writes time-stamped log lines to Qt's message output or to a daily file, as set in an ini file
 * that is read once by the constructor. send() tests the switch, masks secrets and then picks the
 * target.
 */
#include "codesitemanager.h"

#include "debug.h"

#include <ini/inifile.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::diagnostics {

TdmCodeSiteManager::TdmCodeSiteManager(const QString &programFolder, const QString &documentsFolder)
{
    const QString iniPath = QDir(programFolder).filePath(QStringLiteral("debug.ini"));
    // Without the ini file the defaults stay, so logging is off.
    if (QFileInfo::exists(iniPath)) {
        const ini::IniFile ini(iniPath);
        const QString section = QStringLiteral("control");
        m_enabled = ini.readBool(section, QStringLiteral("codesite"), false);
        if (ini.readBool(section, QStringLiteral("remote"), false)) {
            m_toFile = true;
            m_folder = ini.readString(section, QStringLiteral("filepath"), QString());
            if (m_folder.isEmpty())
                m_folder = documentsFolder;
            // The folder may be written with the documents macro, as the
            // default is: "$(MyDocs)/Logs" is the folder Logs in the documents.
            m_folder.replace(QStringLiteral("$(MyDocs)"), documentsFolder, Qt::CaseInsensitive);
            // The folder is made only while logging is on, so a disabled log leaves nothing on
            // disk.
            if (m_enabled)
                QDir().mkpath(m_folder);
        }
    }
    // Has to follow the settings, since send() depends on them.
    send(QStringLiteral("----------------------- Begin Logging"));
}

// The date is read at each call, so the first line after midnight goes into a new file.
QString TdmCodeSiteManager::logFileName() const
{
    if (!m_toFile)
        return QString();
    return QDir(m_folder).filePath(QStringLiteral("ZOZI32-%1.CSL")
                                       .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
}

void TdmCodeSiteManager::send(const QString &line) const
{
    if (!m_enabled)
        return;
    const QString text = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + redactSecrets(line);
    if (!m_toFile) {
        // The text is passed as an argument, so a percent sign in it is not taken as a format.
        qInfo("%s", qPrintable(text));
        return;
    }
    // The file is opened for each line and closed on return. Append creates it if needed and keeps
    // earlier lines; if it cannot be opened, the line is dropped.
    QFile file(logFileName());
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(text.toUtf8() + '\n');
}

} // namespace kv::diagnostics
