/*
 * Connects the designer dialogs to two pages of the main window. Each registered factory casts the
 * page to the type it expects, builds the ordinary settings view and hands the page callbacks that
 * open a dialog. The page decides when a callback runs; the view only supplies the parent window.
 */
#include "designerviews.h"

#include "contactformdesigner.h"
#include "scripteditdialog.h"
#include "tabdesigner.h"

#include <cmpages/linkpages.h>
#include <config/core/pagenames.h>
#include <settingspages/prioritypages.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>

namespace kv::config {

void registerDesignerViews(TfrmMainForm &window)
{
    window.registerPageView(pages::cmLinkMenu(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        // A page of another type gets no view from this factory.
        auto *menu = qobject_cast<TCMLinkMenu *>(&page);
        if (!menu)
            return nullptr;
        QWidget *view = createSettingsFormView(*menu, parent);
        // The window is looked up when the callback runs, as the view may still be without its
        // final window here.
        menu->setTabDesigner([view](TKelvaroData &data, prompt::Prompter &prompter) {
            runInquiryTabDesigner(data, prompter, view->window());
        });
        menu->setFormDesigner([view](TKelvaroData &data, prompt::Prompter &prompter) {
            TCMCustomFormLayout designer(data, prompter, view->window());
            designer.Execute();
        });
        return view;
    });
    window.registerPageView(pages::priorities(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        auto *priorities = qobject_cast<TPrioritiesMain *>(&page);
        if (!priorities)
            return nullptr;
        QWidget *view = createSettingsFormView(*priorities, parent);
        priorities->setScriptEditor([view](const QString &code, const QString &function, prompt::Prompter &prompter) {
            return editScript(view->window(), code, function, &prompter);
        });
        return view;
    });
}

} // namespace kv::config
