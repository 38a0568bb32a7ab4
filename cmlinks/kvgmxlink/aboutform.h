#pragma once

#include <pageswidgets/aboutbox.h>

class QLabel;

namespace kv::cmlinks::gmx {

// The about window of the link server: product, link name and version, in
// the product's one about box.
class TAboutForm : public pages::AboutBox {
    Q_OBJECT
public:
    explicit TAboutForm(const QString &version, QWidget *parent = nullptr);

    QLabel *lblVersion = nullptr;
};

} // namespace kv::cmlinks::gmx
