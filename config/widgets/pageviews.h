#pragma once

// The views of the pages: one thin widget per page class, made by class name
// over the page's model. A page without a view of its own (the seams) gets the
// plain view with its title and a note.

#include <QString>
#include <QWidget>

namespace kv::config {

class WizardPage;

// Makes the view of `page` as a child of `parent`.
QWidget *createPageView(WizardPage &page, QWidget *parent);

// The gradient header every page carries.
QWidget *createPageHeader(const QString &title, QWidget *parent);

} // namespace kv::config
