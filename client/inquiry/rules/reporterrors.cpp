/*
 * Runs a rule and reduces a kv or standard exception to one message text. Without a prompter, the
 * false result is the only sign of the failure.
 */
#include "reporterrors.h"

#include <prompter/prompter.h>

#include <core/exception.h>

#include <exception>

namespace kv::inquiry {

bool RunReportingErrors(prompt::Prompter *prompter, const std::function<void()> &body)
{
    QString text;
    try {
        body();
        return true;
    } catch (const kv::Exception &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    }
    if (prompter)
        prompter->error(QStringLiteral("Error"), text);
    return false;
}

} // namespace kv::inquiry
