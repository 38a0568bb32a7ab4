#include "aboutform.h"

namespace kv::cmlinks::gmx {

namespace {
pages::AboutTexts texts(const QString &version)
{
    pages::AboutTexts t;
    t.trademark = true;
    t.lines = {QStringLiteral("GoldMine XML Contact Manager Link"), version};
    t.whiteBackground = true;
    return t;
}
} // namespace

TAboutForm::TAboutForm(const QString &version, QWidget *parent) : pages::AboutBox(QStringLiteral(" KvGmxLink"), texts(version), parent)
{
    lblVersion = line(1);
}

} // namespace kv::cmlinks::gmx
