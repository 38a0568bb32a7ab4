#pragma once

#include <QDialog>

class QLabel;

namespace kv::cmlinks::gmx {

// The about window of the link server: product, link name and version.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(const QString &version, QWidget *parent = nullptr);

    QLabel *lblVersion = nullptr;
};

} // namespace kv::cmlinks::gmx
