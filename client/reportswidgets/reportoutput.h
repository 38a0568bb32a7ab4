#pragma once
// The output of the built-in printouts in the program: a preview window
// (owned by `parent`, deleted when closed) or the default printer.
#include <client/reports/reportsinternal.h>

class QWidget;

namespace kv::prompt {
class Prompter;
}

namespace kv::client::reports {

ReportOutput windowOutput(prompt::Prompter &prompter, QWidget *parent);

} // namespace kv::client::reports
