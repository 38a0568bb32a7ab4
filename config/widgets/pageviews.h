#pragma once

// The views of the pages: one thin widget per page class, made by class name
// over the page's model. A page without a view of its own (the seams) gets the
// plain view with its title and a note.

#include <QString>
#include <QWidget>

#include <functional>

namespace kv::config {

class WizardPage;

// A folder that builds a page registers its view here under the page's class
// name (compared without regard to case); it is used before the views below.
using PageViewFactory = std::function<QWidget *(WizardPage &page, QWidget *parent)>;
void registerPageView(const QString &className, PageViewFactory factory);

// Makes the view of `page` as a child of `parent`.
QWidget *createPageView(WizardPage &page, QWidget *parent);

// The gradient header every page carries.
QWidget *createPageHeader(const QString &title, QWidget *parent);

} // namespace kv::config
