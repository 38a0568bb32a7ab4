/*
 * Runs the knowledge-base windows from the main window's actions and from other windows, and keeps
 * a status bar label with the number of tagged tips. Each window opened here gets a new context
 * built from the main data module. Commands hung on actions have their errors reported by the
 * wrapper in attach(), and the entry points that take a parent widget report their own.
 */
#include "hottipsactions.h"

#include <hottipswidgets/catprodtreeedit.h>
#include <hottipswidgets/frmhottipsfind.h>
#include <hottipswidgets/frmhottipsmanager.h>

#include <mainform/mainform.h>
#include <maindata/globaldata.h>
#include <rules/reporterrors.h>

#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>

#include <QLabel>
#include <QStatusBar>

namespace kv::client {

HotTipsActions::HotTipsActions(TMainForm &form, maindata::TMainData &mainData, prompt::Prompter &prompter, launch::Launcher *launcher)
    : m_form(form), m_mainData(mainData), m_prompter(prompter), m_launcher(launcher)
{
}

void HotTipsActions::attach()
{
    // Turns a member function into a handler that reports errors. It keeps this object's address,
    // so the object must live as long as the actions can fire.
    auto reported = [this](void (HotTipsActions::*command)()) {
        return [this, command] { inquiry::RunReportingErrors(&m_prompter, [this, command] { (this->*command)(); }); };
    };
    m_form.actions().onTrigger(QStringLiteral("act_HotTips"), reported(&HotTipsActions::ShowFinder));
    m_form.actions().onTrigger(QStringLiteral("act_HotTipsAdmin"), reported(&HotTipsActions::ShowManager));
    m_form.actions().onTrigger(QStringLiteral("Hot Tips Maintenance"), reported(&HotTipsActions::ShowManager));
    // The window owns the label, and the guarded pointer turns null when the label is destroyed,
    // which updateTagPane() checks for.
    m_tagPane = new QLabel(&m_form);
    m_tagPane->setObjectName(QStringLiteral("gsHotTips"));
    m_form.statusBar()->addPermanentWidget(m_tagPane);
    updateTagPane();
}

hottips::HotTipContext HotTipsActions::context() const
{
    hottips::HotTipContext c;
    c.connection = m_mainData.Connection();
    const auto user = m_mainData.CurrentUser();
    if (!user)
        throw Exception(QStringLiteral("No user is logged in."));
    // Rights are read from the database on each call, so a new window follows the current user and
    // not the one at start-up.
    c.rights = valueOrThrow(hottips::HotTipRights::read(*c.connection, user->USERS_ID().AsInteger()));
    c.serverFolder = m_mainData.Settings().GetServerPath();
    c.nextTipNumber = [md = &m_mainData] { return md->GetAtomicNumber(QStringLiteral("HOTTIPS"), QStringLiteral("TIPID"), true); };
    c.prompter = &m_prompter;
    c.launcher = m_launcher;
    return c;
}

QString HotTipsActions::tagPaneText(int tagged)
{
    // 0 gives "No Tags" and 3 gives "3 Tagged".
    return tagged == 0 ? QStringLiteral("No Tags") : QStringLiteral("%1 Tagged").arg(tagged);
}

void HotTipsActions::updateTagPane()
{
    if (m_tagPane)
        m_tagPane->setText(tagPaneText(hottips::stlTaggedHotTips().count()));
}

void HotTipsActions::ShowFinder()
{
    hottips::ShowHotTipsFind(context(), QString(), false, &m_form);
    updateTagPane();
}

void HotTipsActions::ShowManager() { hottips::ShowHotTipsManager(context(), &m_form); }

void HotTipsActions::ShowFinderFor(const QString &searchText, QWidget *parent)
{
    inquiry::RunReportingErrors(&m_prompter, [&] {
        hottips::ShowHotTipsFind(context(), searchText, false, parent);
        updateTagPane();
    });
}

void HotTipsActions::ShowCategoryProducts(QWidget *parent)
{
    inquiry::RunReportingErrors(&m_prompter, [&] { hottips::ShowCategoryProductTree(context(), parent); });
}

} // namespace kv::client
