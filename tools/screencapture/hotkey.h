#pragma once

#include <QObject>

#include <memory>

namespace kv::screencapture {

// The global hot key F11 (no modifier keys), where the desktop lets a program
// have one: on X11 the key is grabbed on the root window through xcb. Elsewhere
// (Wayland, the offscreen platform) there is no global hot key and the tray
// menu starts captures. The key is given back when the object goes.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    ~GlobalHotKey() override;
    // The hot key for this desktop; registered() is false where none is possible.
    static std::unique_ptr<GlobalHotKey> create(QObject *parent = nullptr);
    virtual bool registered() const { return false; }

Q_SIGNALS:
    void activated();

protected:
    explicit GlobalHotKey(QObject *parent) : QObject(parent) {}
};

} // namespace kv::screencapture
