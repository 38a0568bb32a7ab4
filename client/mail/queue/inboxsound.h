#pragma once
// The sound the E-mail page plays when new mail has arrived in the Inbox: the
// wave file the user chose for the "EMail Queue Change" event, kept in the
// user's own registry under the event's scheme key, played by the desktop's
// sound player without waiting. No file chosen, or no player on the machine:
// nothing plays.
#include <QString>
#include <QStringList>

#include <functional>

#include <launcher/eventsound.h>

namespace kv::registry { class Registry; }

namespace kv::mail {

// Where the user's choice is kept.
QString inboxSoundKey();       // "\AppEvents\Schemes\Apps\QNKV\EMail Queue Change\.Current"
QString inboxSoundValueName(); // the key's default value

// The wave file the user chose; empty when none.
QString inboxSoundFile(const registry::Registry &registry);

class InboxSound {
public:
    // `findPlayer`: as for launch::SoundPlayer.
    InboxSound(QString soundFile, launch::Launcher *launcher, std::function<QString()> findPlayer = {});

    // Starts the player detached; false when nothing was started.
    bool play();
    const QString &soundFile() const { return m_soundFile; }

private:
    QString m_soundFile;
    launch::SoundPlayer m_player;
};

} // namespace kv::mail
