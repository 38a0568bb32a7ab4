#pragma once
// The output of the built-in printouts in the program: a preview window
// (owned by `parent`, deleted when closed) or the default printer.
#include <client/reports/reportsinternal.h>

#include <reportpreview/reportpreviewwindow.h>

#include <QPointer>

class QWidget;

namespace kv::prompt {
class Prompter;
}

namespace kv::client::reports {

// `shown`, when given, keeps the preview window last shown; the window it
// held is closed first, so a dialog that previews again shows one window.
ReportOutput windowOutput(prompt::Prompter &prompter, QWidget *parent, QPointer<report::ReportPreviewWindow> *shown = nullptr);

} // namespace kv::client::reports
