#pragma once

#include <core/exception.h>

#include <QString>
#include <QVariantList>

namespace kv {

// A broken installation or configuration after which the program cannot go on.
// The message is the fixed sentence, CR LF, then the detail, so that an
// operator always sees that the fault lies in the configuration. Code that can
// live with a missing setting catches exactly this type and takes a default.
class EFatalConfigurationError : public Exception {
public:
    // Create: the detail as it stands.
    explicit EFatalConfigurationError(const QString &detail);
    // CreateFmt: the detail is `format` filled with `args` (%s, %d, ...); the
    // prefix is put in front afterwards and never runs through the formatter.
    static EFatalConfigurationError createFmt(const QString &format, const QVariantList &args);

    static QString prefix();
};

// A configuration fault that stops one operation; the program keeps running.
class EKelvaroConfiguration : public Exception {
public:
    explicit EKelvaroConfiguration(const QString &detail);
    static EKelvaroConfiguration createFmt(const QString &format, const QVariantList &args);

    static QString prefix();
};

} // namespace kv
