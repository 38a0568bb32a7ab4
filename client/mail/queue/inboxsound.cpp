#include "inboxsound.h"

#include <launcher/launcher.h>
#include <registry/registry.h>

#include <QFileInfo>
#include <QStandardPaths>

namespace kv::mail {

QString inboxSoundKey() { return QStringLiteral("\\AppEvents\\Schemes\\Apps\\QNKV\\EMail Queue Change\\.Current"); }

QString inboxSoundValueName() { return QStringLiteral("(Default)"); }

QString inboxSoundFile(const registry::Registry &registry)
{
    return registry.readString(inboxSoundKey(), inboxSoundValueName()).value_or(QString()).trimmed();
}

InboxSound::InboxSound(QString soundFile, launch::Launcher *launcher, std::function<QString()> findPlayer)
    : m_soundFile(std::move(soundFile)), m_launcher(launcher), m_findPlayer(std::move(findPlayer))
{
    if (!m_findPlayer) {
        m_findPlayer = [] {
            for (const char *name : {"paplay", "pw-play", "aplay"}) {
                const QString found = QStandardPaths::findExecutable(QLatin1String(name));
                if (!found.isEmpty())
                    return found;
            }
            return QString();
        };
    }
}

bool InboxSound::play()
{
    if (m_soundFile.isEmpty() || !m_launcher || !QFileInfo(m_soundFile).isFile())
        return false;
    const QString player = m_findPlayer();
    if (player.isEmpty())
        return false;
    return m_launcher->startProgram(player, {m_soundFile}).ok();
}

} // namespace kv::mail
