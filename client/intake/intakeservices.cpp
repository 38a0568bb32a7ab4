/*
 * Supplies the operator, date, cursor and assertion helpers that the intake models share, working
 * from the pointers and functions held in IntakeServices.
 */
#include "intakeservices.h"

#include <maindata/globaldata.h>

#include <core/exception.h>

namespace kv::intake {

QString IntakeServices::operId() const
{
    return mainData ? mainData->User().operId() : QString();
}

QString IntakeServices::shortDate(const QDateTime &when) const
{
    return formatSettings.formatDateTime(QStringLiteral("ddddd"), when);
}

// The guard keeps a reference to the function inside `services`, so that object must outlive the
// guard.
IntakeHourglass::IntakeHourglass(const IntakeServices &services) : m_show(services.hourglass)
{
    if (m_show)
        m_show(true);
}

IntakeHourglass::~IntakeHourglass()
{
    if (m_show)
        m_show(false);
}

QString intakeCaption()
{
    return QStringLiteral("Kelvaro");
}

void intakeAssert(bool condition, const QString &text)
{
    if (!condition)
        throw kv::Exception(text);
}

} // namespace kv::intake
