/*
 * Runs one dialog in place of another window, and keeps the waiting window's class name in the
 * history just as long as the dialog runs.
 */
#include "windowsteps.h"

#include <QDialog>

namespace kv::pages {

namespace {
QString classNameOf(const QWidget &window)
{
    // Drops the namespace: "kv::pages::AboutBox" becomes "AboutBox".
    return QString::fromLatin1(window.metaObject()->className()).section(QStringLiteral("::"), -1);
}
} // namespace

int WindowSteps::runInPlaceOf(QWidget &current, QDialog &next, Place place)
{
    if (place != Place::AsIs)
        next.move(current.pos());
    if (place == Place::Geometry)
        next.resize(current.size());
    const QString name = classNameOf(current);
    current.hide();
    m_history.push(name);
    const int result = next.exec();
    // Popping by name also removes entries left above this one.
    m_history.popThrough(name);
    return result;
}

} // namespace kv::pages
