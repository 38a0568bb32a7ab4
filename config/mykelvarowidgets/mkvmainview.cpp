/*
 * Registers the factory with which the main window builds the view of the My Kelvaro page.
 */
#include "mkvmainview.h"

#include <config/core/pagenames.h>
#include <config/mykelvaro/mkvmainform.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>

namespace kv::config {

void registerMyKelvaroViews(TfrmMainForm &window)
{
    window.registerPageView(pages::myKelvaro(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        // The factory receives a plain WizardPage; one that is no SettingsFormPage gives nullptr
        // instead of a view.
        auto *form = qobject_cast<SettingsFormPage *>(&page);
        return form ? createSettingsFormView(*form, parent) : nullptr;
    });
}

} // namespace kv::config
