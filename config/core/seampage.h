#pragma once

// The pages the hub and the users pages open that this version does not
// carry yet (the contact-manager link pages, the settings areas, the
// sales-person and workflow pages). Each is registered under its class name so
// that navigation works end to end; it tells the user so and goes back (or
// ends the program when it was the first page).
//
// A folder that builds one of these pages registers it after the seams, and
// its registration replaces the seam.

#include "wizard.h"

#include <QStringList>

namespace kv::config {

class SeamPage : public WizardPage {
    Q_OBJECT
public:
    SeamPage(const QString &className, const PageContext &context) : WizardPage(className, context) {}
    bool hasPrevPage() const override { return true; }
    bool isExitPage() const override { return true; }
    QString title() const override { return QStringLiteral("  ") + className(); }
    static QString notAvailable() { return QStringLiteral("This area is not available in this version."); }
};

QStringList seamPageNames();
// Registers every seam page, then the core's own pages.
void registerCorePages(PageRegistry &registry);

} // namespace kv::config
