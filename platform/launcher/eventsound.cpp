/*
 * Turns an event name into a registry key, reads the wave file named there and starts a
 * command-line player on it. Playing is fire and forget: the result tells whether a player was
 * started, not whether a sound was heard.
 */
#include "eventsound.h"

#include "launcher.h"

#include <registry/registry.h>

#include <QFileInfo>
#include <QStandardPaths>

namespace kv::launch {

QString eventSoundKey(const QString &event)
{
    return QStringLiteral("\\AppEvents\\Schemes\\Apps\\QNKV\\%1\\.Current").arg(event);
}

QString eventSoundValueName() { return QStringLiteral("(Default)"); }

QString eventSoundFile(const registry::Registry &registry, const QString &event)
{
    return registry.readString(eventSoundKey(event), eventSoundValueName()).value_or(QString()).trimmed();
}

SoundPlayer::SoundPlayer(Launcher *launcher, std::function<QString()> findPlayer)
    : m_launcher(launcher), m_findPlayer(std::move(findPlayer))
{
    // Calling an empty std::function throws, so the default search takes its place before play can
    // use it.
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

bool SoundPlayer::play(const QString &soundFile) const
{
    if (soundFile.isEmpty() || !m_launcher || !QFileInfo(soundFile).isFile())
        return false;
    // The search runs for each sound, so with the default one a player installed meanwhile is
    // found.
    const QString player = m_findPlayer();
    if (player.isEmpty())
        return false;
    return m_launcher->startProgram(player, {soundFile}).ok();
}

} // namespace kv::launch
