/*
 * Ties the Inbox sound to its event name and hands the registry lookup and the playing to the
 * launcher's event sound code.
 */
#include "inboxsound.h"

#include <registry/registry.h>

namespace kv::mail {

namespace {
const QString kEvent = QStringLiteral("EMail Queue Change");
} // namespace

QString inboxSoundKey() { return launch::eventSoundKey(kEvent); }

QString inboxSoundValueName() { return launch::eventSoundValueName(); }

QString inboxSoundFile(const registry::Registry &registry) { return launch::eventSoundFile(registry, kEvent); }

// The file is fixed at construction, so a sound chosen later needs a new object.
InboxSound::InboxSound(QString soundFile, launch::Launcher *launcher, std::function<QString()> findPlayer)
    : m_soundFile(std::move(soundFile)), m_player(launcher, std::move(findPlayer))
{
}

bool InboxSound::play() { return m_player.play(m_soundFile); }

} // namespace kv::mail
