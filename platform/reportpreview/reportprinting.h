#pragma once

#include <report/pagemodel.h>

#include <core/result.h>

class QPrinter;

namespace kv::report {

// Prints every page on a printer that is set up already (a printer chosen in
// a dialog, the default printer, or a PDF file printer in tests). Each page
// takes the orientation of its own page.
[[nodiscard]] Result<void> printPages(const PageModel &model, QPrinter &printer);

// Prints on the system's default printer without asking; NotConfigured when
// this machine has no printer.
[[nodiscard]] Result<void> printToDefaultPrinter(const PageModel &model);

} // namespace kv::report
