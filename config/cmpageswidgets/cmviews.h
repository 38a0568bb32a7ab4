#pragma once

// The views of the contact-manager pages: the settings form view for the
// form pages, and the verification log.

class QWidget;

namespace kv::config {
class TCMLinkVerify;
class TfrmMainForm;

// The verification log: read-only, coloured by style, following the run.
QWidget *createLinkVerifyView(TCMLinkVerify &page, QWidget *parent);
// Adds the views of every contact-manager page to the window.
void registerCMPageViews(TfrmMainForm &window);
} // namespace kv::config
