#include "aboutform.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kv::cmlinks::gmx {

TAboutForm::TAboutForm(const QString &version, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral(" KvGmxLink"));
    setWindowFlag(Qt::Tool);
    auto *panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto *labels = new QVBoxLayout(panel);
    auto *product = new QLabel(QStringLiteral("Quenlix Kelvaro"), panel);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    auto *trademark = new QLabel(QStringLiteral("TM"), panel);
    auto *title = new QLabel(QStringLiteral("GoldMine XML Contact Manager Link"), panel);
    lblVersion = new QLabel(version, panel);
    labels->addWidget(product);
    labels->addWidget(trademark, 0, Qt::AlignRight);
    labels->addWidget(title);
    labels->addWidget(lblVersion);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

} // namespace kv::cmlinks::gmx
