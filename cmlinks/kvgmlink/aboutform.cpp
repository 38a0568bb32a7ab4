#include "aboutform.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

namespace kv::cmlinks::gm {

TAboutForm::TAboutForm(const QString &version, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral(" KvGmLink"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *product = new QLabel(QStringLiteral("Quenlix Kelvaro"), this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product);
    layout->addWidget(new QLabel(QStringLiteral("GoldMine Contact Manager Link"), this));
    lblVersion = new QLabel(QStringLiteral("Version ") + version, this);
    layout->addWidget(lblVersion);
    lblSessions = new QLabel(QStringLiteral("0 Sessions"), this);
    layout->addWidget(lblSessions);
    qDebug().noquote() << QStringLiteral("* KVGMLINK * ") + version;
}

void TAboutForm::setSessionText(const QString &text) { lblSessions->setText(text); }

} // namespace kv::cmlinks::gm
