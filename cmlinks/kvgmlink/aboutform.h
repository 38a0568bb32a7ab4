#pragma once

#include <pageswidgets/aboutbox.h>

class QLabel;

namespace kv::cmlinks::gm {

// The about window of KvGmLink: product, link, version and the sessions, in
// the product's one about box.
class TAboutForm : public pages::AboutBox {
    Q_OBJECT
public:
    explicit TAboutForm(const QString &version, QWidget *parent = nullptr);

    void setSessionText(const QString &text);

    QLabel *lblVersion = nullptr;
    QLabel *lblSessions = nullptr;
};

} // namespace kv::cmlinks::gm
