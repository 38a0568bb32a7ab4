#pragma once

// The sounds the programs play for events ("EMail Queue Change", "Inquiry
// Queue Change"): the wave file the user chose for an event is kept in the
// user's own registry under the event's scheme key, and it is played by the
// desktop's sound player without waiting. No file chosen, or no player on the
// machine: nothing plays.

#include <QString>

#include <functional>

namespace kv::registry {
class Registry;
}

namespace kv::launch {

class Launcher;

// "\AppEvents\Schemes\Apps\QNKV\<event>\.Current"; the file is its default value.
QString eventSoundKey(const QString &event);
QString eventSoundValueName(); // "(Default)"
// The wave file the user chose for `event`; empty when none.
QString eventSoundFile(const registry::Registry &registry, const QString &event);

class SoundPlayer {
public:
    // `findPlayer` answers the path of a program that plays the sound file
    // given as its one argument, empty when there is none (default: the first
    // of paplay, pw-play and aplay found on the PATH).
    explicit SoundPlayer(Launcher *launcher, std::function<QString()> findPlayer = {});

    // Starts the player detached; false when nothing was started.
    bool play(const QString &soundFile) const;

private:
    Launcher *m_launcher; // not owned; may be empty
    std::function<QString()> m_findPlayer;
};

} // namespace kv::launch
