/*
 * Builds the two configuration exceptions, which differ only in type and opening sentence; both
 * createFmt functions fill in the detail first and hand it to the constructor, which adds the
 * sentence.
 */
#include "exceptionclasses.h"

#include "formattext.h"

#include <QCoreApplication>

namespace kv {

// Translated anew on each call, so the sentence follows the translator installed at that moment.
QString EFatalConfigurationError::prefix()
{
    return QCoreApplication::translate("unExceptionClasses",
                                       "Quenlix Kelvaro has encountered a configuration issue and will now close.");
}

EFatalConfigurationError::EFatalConfigurationError(const QString &detail)
    : Exception(prefix() + QStringLiteral("\r\n") + detail)
{
}

EFatalConfigurationError EFatalConfigurationError::createFmt(const QString &format, const QVariantList &args)
{
    // Too few arguments do not hide the fault: formatText leaves the unmatched placeholders
    // standing in the detail.
    return EFatalConfigurationError(formatText(format, args));
}

QString EKelvaroConfiguration::prefix()
{
    return QCoreApplication::translate("unExceptionClasses", "Quenlix Kelvaro has encountered a configuration issue.");
}

EKelvaroConfiguration::EKelvaroConfiguration(const QString &detail)
    : Exception(prefix() + QStringLiteral("\r\n") + detail)
{
}

EKelvaroConfiguration EKelvaroConfiguration::createFmt(const QString &format, const QVariantList &args)
{
    return EKelvaroConfiguration(formatText(format, args));
}

} // namespace kv
