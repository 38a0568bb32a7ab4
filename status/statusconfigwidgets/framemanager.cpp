/*
 * Switches a stacked container between frames that are built on demand from a table of factories.
 * SetFrameAsClass finds or creates the frame, brings it to the front, and tells the old and new
 * frames through notify. A container must be set and the class registered beforehand, or the call
 * returns an error with the display unchanged.
 */
#include "framemanager.h"

#include <QStackedWidget>

namespace kv::status {

void TFrameManager::RegisterFrameClass(const QString &className, FrameFactory factory)
{
    m_classes.add(className, std::move(factory));
}

bool TFrameManager::IsFrameClassRegistered(const QString &className) const { return m_classes.contains(className); }

TFrameManager::TFrameManager(QObject *parent) : QObject(parent) {}

void TFrameManager::notify(QWidget *frame, tFrameNotifyType type)
{
    // A frame that does not implement the interface is passed over silently.
    if (auto *n = dynamic_cast<IFrameManagerNotify *>(frame))
        n->FrameNotifyEvent(type);
}

Result<void> TFrameManager::SetFrameAsClass(const QString &className, const QString &frameName)
{
    if (!m_container)
        return makeError(ErrorKind::Failed, QStringLiteral("The frame manager has no container."));
    // For "LoginFrame" the factory is looked up as "TLoginFrame" and the frame is kept under
    // "LoginFramefm1".
    const QString registered = QStringLiteral("T") + className;
    if (!IsFrameClassRegistered(registered))
        return makeError(ErrorKind::NotFound, QStringLiteral("Class %1 not found").arg(registered));
    m_container->setUpdatesEnabled(false);
    if (m_freeOnChange && m_lastFrame) {
        notify(m_lastFrame, tFrameNotifyType::fnDeactivating);
        notify(m_lastFrame, tFrameNotifyType::fnDestroying);
        // The map entry goes first, as its key is read from the frame about to be deleted.
        m_frames.remove(m_lastFrame->objectName());
        delete m_lastFrame.data();
        m_lastFrame.clear();
    }
    const QString name = className + QStringLiteral("fm1");
    QWidget *frame = m_frames.value(name);
    bool created = false;
    if (!frame) {
        frame = m_classes.create(registered, m_container);
        frame->setObjectName(name);
        m_container->addWidget(frame);
        m_frames.insert(name, frame);
        created = true;
    }
    m_container->setCurrentWidget(frame);
    if (m_lastFrame && m_lastFrame != frame)
        notify(m_lastFrame, tFrameNotifyType::fnDeactivating);
    m_lastFrame = frame;
    notify(frame, tFrameNotifyType::fnActivating);
    // Set after fnActivating but before fnCreating, so ActiveFrame() names the new frame only in
    // the latter.
    m_active = m_lastFrame;
    m_lastFrameName = frameName.isEmpty() ? className : frameName;
    if (created)
        notify(frame, tFrameNotifyType::fnCreating);
    m_container->setUpdatesEnabled(true);
    Q_EMIT TabChange();
    return {};
}

} // namespace kv::status
