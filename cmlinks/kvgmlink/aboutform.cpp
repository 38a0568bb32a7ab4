/*
 * Fills the shared about box with three lines and keeps the labels of the last two, so that the
 * session count can be rewritten while the program runs.
 */
#include "aboutform.h"

#include <QDebug>
#include <QLabel>

namespace kv::cmlinks::gm {

namespace {
pages::AboutTexts texts(const QString &version)
{
    pages::AboutTexts t;
    t.lines = {QStringLiteral("GoldMine Contact Manager Link"), QStringLiteral("Version ") + version, QStringLiteral("0 Sessions")};
    return t;
}
} // namespace

TAboutForm::TAboutForm(const QString &version, QWidget *parent) : pages::AboutBox(QStringLiteral(" KvGmLink"), texts(version), parent)
{
    // The numbers follow the order in texts(): 1 is the version, 2 the sessions.
    lblVersion = line(1);
    lblSessions = line(2);
    qDebug().noquote() << QStringLiteral("* KVGMLINK * ") + version;
}

void TAboutForm::setSessionText(const QString &text) { lblSessions->setText(text); }

} // namespace kv::cmlinks::gm
