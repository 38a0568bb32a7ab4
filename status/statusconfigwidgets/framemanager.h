#pragma once

#include <core/result.h>
#include <pages/pagefactories.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <QStackedWidget>

namespace kv::status {

enum class tFrameNotifyType { fnCreating, fnActivating, fnDeactivating, fnDestroying, fnLocking, fnUnlocking };

// Implemented by frames that want to hear what happens to them.
class IFrameManagerNotify {
public:
    virtual ~IFrameManagerNotify() = default;
    virtual void FrameNotifyEvent(tFrameNotifyType eventType) = 0;
};

// Shows one frame at a time inside a container, creating each frame class on
// first use by its registered name ("T" + class name) and keeping it (unless
// FreeOnChange). The frame classes are the manager's own table. A new frame hears fnActivating, then fnCreating; the one it
// replaces hears fnDeactivating. Frames are owned by the container.
// Locking frames onto tabs needs a tab control, which this manager does not
// drive: LockCurrentFrame and UnlockCurrentFrame do nothing and IsLocked is
// false.
class TFrameManager : public QObject {
    Q_OBJECT
public:
    using FrameFactory = std::function<QWidget *(QWidget *parent)>;
    // Registers a frame class under its name ("TLoginFrame").
    void RegisterFrameClass(const QString &className, FrameFactory factory);
    bool IsFrameClassRegistered(const QString &className) const;

    explicit TFrameManager(QObject *parent = nullptr);

    void setFrameContainer(QStackedWidget *container) { m_container = container; }
    QStackedWidget *FrameContainer() const { return m_container; }
    void setFreeOnChange(bool on) { m_freeOnChange = on; }
    bool FreeOnChange() const { return m_freeOnChange; }

    // Shows the frame of class "T" + className; frameName (default the class
    // name) is its display name. An unregistered class is an error.
    Result<void> SetFrameAsClass(const QString &className, const QString &frameName = {});
    void LockCurrentFrame() {}
    void UnlockCurrentFrame() {}
    void ToggleLockCurrentFrame() {}
    bool IsLocked() const { return false; }

    QWidget *ActiveFrame() const { return m_active; }
    const QString &LastFrameName() const { return m_lastFrameName; }

Q_SIGNALS:
    void TabChange();

private:
    static void notify(QWidget *frame, tFrameNotifyType type);

    pages::PageFactories<QWidget *, QWidget *> m_classes;
    QPointer<QStackedWidget> m_container;
    bool m_freeOnChange = false;
    QPointer<QWidget> m_lastFrame;
    QPointer<QWidget> m_active;
    QString m_lastFrameName;
    QHash<QString, QPointer<QWidget>> m_frames; // by ClassName + "fm1"
};

} // namespace kv::status
