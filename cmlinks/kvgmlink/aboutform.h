#pragma once

#include <QDialog>

class QLabel;

namespace kv::cmlinks::gm {

// The about window of KvGmLink: product, link, version and the sessions.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(const QString &version, QWidget *parent = nullptr);

    void setSessionText(const QString &text);

    QLabel *lblVersion = nullptr;
    QLabel *lblSessions = nullptr;
};

} // namespace kv::cmlinks::gm
