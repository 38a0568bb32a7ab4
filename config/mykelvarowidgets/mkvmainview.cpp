#include "mkvmainview.h"

#include <core/pagenames.h>
#include <mykelvaro/mkvmainform.h>
#include <settingspageswidgets/settingsviews.h>
#include <widgets/mainform.h>

namespace kv::config {

void registerMyKelvaroViews(TfrmMainForm &window)
{
    window.registerPageView(pages::myKelvaro(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        auto *form = qobject_cast<SettingsFormPage *>(&page);
        return form ? createSettingsFormView(*form, parent) : nullptr;
    });
}

} // namespace kv::config
