#include "dialogservices.h"

namespace kv::inquiry {

HourglassScope::HourglassScope(const DialogServices &services) : m_show(services.hourglass)
{
    if (m_show)
        m_show(true);
}

HourglassScope::~HourglassScope()
{
    if (m_show)
        m_show(false);
}

QString errorCaption() { return QStringLiteral("Error"); }

} // namespace kv::inquiry
