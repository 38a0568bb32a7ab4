#pragma once

// The views of the pages: one thin widget per page class, made by class name
// over the page's model. A page without a view of its own (the seams) gets the
// plain view with its title and a note.

#include <pages/pagefactories.h>

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;

namespace kv::config {

class WizardPage;

// Views made by page class name (compared without regard to case). A folder
// that builds a page adds its view to the window's table; a view there is used
// before the views below.
using PageViews = kv::pages::PageFactories<QWidget *, WizardPage &, QWidget *>;
using PageViewFactory = PageViews::Factory;

// Makes the view of `page` as a child of `parent`; nullptr when no view is
// registered for its class (a page registered without its view).
QWidget *createPageView(const PageViews &views, WizardPage &page, QWidget *parent);
// The page's header over an empty panel: what the window shows for a page
// without a view, so that its buttons still lead on.
// It carries the property bareViewProperty() set to true.
QWidget *bareView(WizardPage &page, QWidget *parent);
constexpr const char *bareViewProperty() { return "kvBareView"; }

// The gradient header every page carries.
QWidget *createPageHeader(const QString &title, QWidget *parent);

// Shows a choice field's items (refilled only when they changed, so the open
// list is not disturbed) and its current item, without telling the page.
void showChoices(QComboBox &box, const QStringList &items, int current);

} // namespace kv::config
