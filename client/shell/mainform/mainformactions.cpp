/*
 * Holds the actions by name and derives the menus, the toolbar and what the user may click from
 * them. The constructor fills the table; populate() hangs the same QAction objects into menus and
 * toolbar, so a change of state shows in both. apply() keeps the start-up's state and onTrigger()
 * registers handlers, in either order, because both work out the enabled flag anew. populate()
 * belongs before apply(), which only reaches menus that exist and counts a submenu as an answer.
 * The name is the shared key of actions, handlers and state.
 */
#include "mainformactions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace kv::client {

TMainFormActions::TMainFormActions(QObject *parent) : QObject(parent)
{
    add(QStringLiteral("act_NewInquiry"), QStringLiteral("&New Inquiry"));
    add(QStringLiteral("act_Search"), QStringLiteral("&Search"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    add(QStringLiteral("act_Goto"), QStringLiteral("&Go to Inquiry"));
    add(QStringLiteral("act_Lookup"), QStringLiteral("&Lookup"));
    add(QStringLiteral("act_Mail"), QStringLiteral("Send &Mail"));
    add(QStringLiteral("act_HotTips"), QStringLiteral("&Hot Tips"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    add(QStringLiteral("act_HotTipsAdmin"), QStringLiteral("Hot Tips Administration"));
    add(QStringLiteral("act_KnownIssues"), QStringLiteral("&Known Issues"));
    add(QStringLiteral("act_InfoBase"), QStringLiteral("&Information Base"));
    add(QStringLiteral("actRMA"), QStringLiteral("&Returns"));
    add(QStringLiteral("actStats"), QStringLiteral("S&tatistics"));
    add(QStringLiteral("actAdminGuide"), QStringLiteral("&Administrator's Guide"));
    add(QStringLiteral("act_Exit"), QStringLiteral("E&xit"));
    // Some keys from here on are the caption itself. The lookup is exact, ampersand included:
    // "P&hone Line" finds its action, "Phone Line" finds nothing.
    add(QStringLiteral("Hot Tips Maintenance"), QStringLiteral("Hot Tips Maintenance"));
    add(QStringLiteral("&Intake Forms Administration"), QStringLiteral("&Intake Forms Administration"));
    add(QStringLiteral("Template Maker"), QStringLiteral("Template Maker"));
    add(QStringLiteral("Configuration Utility"), QStringLiteral("Configuration Utility"));
    add(QStringLiteral("Configure Reports"), QStringLiteral("Configure Reports"));
    add(QStringLiteral("act_OpenInquiry"), QStringLiteral("&Open"));
    add(QStringLiteral("act_DeleteInquiry"), QStringLiteral("&Delete"));
    add(QStringLiteral("act_Refer"), QStringLiteral("&Refer"));
    add(QStringLiteral("actSchedule"), QStringLiteral("S&chedule"));
    add(QStringLiteral("act_TimeLog"), QStringLiteral("&Time Log"));
    add(QStringLiteral("act_Links"), QStringLiteral("&Links"));
    add(QStringLiteral("P&hone Line"), QStringLiteral("P&hone Line"));
    add(QStringLiteral("actPrint"), QStringLiteral("&Print"));
    add(QStringLiteral("act_TemplateManagerTemplates"), QStringLiteral("Templates"));
    add(QStringLiteral("act_TemplateManagerSignatures"), QStringLiteral("Signatures"));
    add(QStringLiteral("act_Contents"), QStringLiteral("User's Guide"))->setShortcut(QKeySequence(Qt::Key_F1));
    add(QStringLiteral("act_WebSite"), QStringLiteral("Orvanel"));
    add(QStringLiteral("Kelvaro Support Website"), QStringLiteral("Kelvaro Support Website"));
    add(QStringLiteral("Version Release Notes"), QStringLiteral("Version Release Notes"));
    add(QStringLiteral("Kelvaro Quick Update"), QStringLiteral("Kelvaro Quick Update"));
    add(QStringLiteral("act_About"), QStringLiteral("About"));
    add(QStringLiteral("RzSpacer2"), QString()); // the supervisor's toolbar spacer
    // A separator counts as answered, so the spacer needs no handler to be enabled.
    m_actions.value(QStringLiteral("RzSpacer2"))->setSeparator(true);
}

QAction *TMainFormActions::add(const QString &name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    // The handler is looked up at each trigger, not now, so one registered or replaced later is
    // still found; without one the trigger does nothing.
    connect(a, &QAction::triggered, this, [this, name] {
        if (auto h = m_handlers.value(name))
            h();
    });
    m_actions.insert(name, a);
    return a;
}

// A second handler for a name replaces the first. Before the first apply() there is no state to
// combine it with, and that call then sets the action's flag.
void TMainFormActions::onTrigger(const QString &name, std::function<void()> handler)
{
    m_handlers.insert(name, std::move(handler));
    if (QAction *a = m_actions.value(name); a && m_state)
        applyEnabled(name, a);
}

// An empty function registered as a handler counts as none, because it converts to false.
bool TMainFormActions::answered(const QString &name) const
{
    const QAction *a = m_actions.value(name);
    return a && (a->isSeparator() || a->menu() || m_handlers.value(name));
}

// Example: actStats allowed by the state but without a handler gives true && false and is
// disabled; a handler given later turns it on through onTrigger().
void TMainFormActions::applyEnabled(const QString &name, QAction *action)
{
    action->setEnabled(m_state && m_state->isEnabled(name) && answered(name));
}

// To be called once: a second call would add every menu again, and m_menus would know only the
// newer ones.
void TMainFormActions::populate(QMenuBar *menuBar, QToolBar *toolBar)
{
    // An empty item stands for a separator. Every other item must be a name the constructor added,
    // otherwise the lookup gives a null action.
    auto menu = [&](const QString &name, const QString &title, std::initializer_list<const char *> items) {
        QMenu *m = menuBar->addMenu(title);
        m->setObjectName(name);
        for (const char *item : items) {
            if (*item == 0)
                m->addSeparator();
            else
                m->addAction(m_actions.value(QLatin1String(item)));
        }
        m_menus.insert(name, m);
    };
    menu(QStringLiteral("&File"), QStringLiteral("&File"), {"act_Mail", "", "act_Exit"});
    menu(QStringLiteral("Inquiry"), QStringLiteral("&Inquiry"),
         {"act_NewInquiry", "act_OpenInquiry", "", "act_DeleteInquiry", "", "act_Goto", "act_Lookup", "act_Search", "", "act_Refer",
          "actSchedule", "act_TimeLog", "act_Links", "P&hone Line", "actPrint"});
    menu(QStringLiteral("&Tools"), QStringLiteral("&Tools"), {"act_HotTips", "act_KnownIssues", "act_InfoBase", "actRMA", "actStats"});
    // Report items go above the separator, "Configure" below it.
    menu(QStringLiteral("Reports"), QStringLiteral("&Reports"), {"", "Configure Reports"});
    // Stays empty here; TMainForm::BuildLaunchMenu() finds it by its name and fills it.
    menu(QStringLiteral("Launch"), QStringLiteral("&Launch"), {});
    menu(QStringLiteral("&Options"), QStringLiteral("&Options"),
         {"Hot Tips Maintenance", "&Intake Forms Administration", "Template Maker", "", "Configuration Utility"});
    menu(QStringLiteral("&Help"), QStringLiteral("&Help"),
         {"act_Contents", "actAdminGuide", "act_WebSite", "Kelvaro Support Website", "Version Release Notes", "Kelvaro Quick Update", "",
          "act_About"});
    // "Template Maker" opens the designer in either of its modes.
    auto *templates = new QMenu(QStringLiteral("Template Maker"), menuBar);
    templates->setObjectName(QStringLiteral("mnuTemplateMaker"));
    templates->addAction(m_actions.value(QStringLiteral("act_TemplateManagerTemplates")));
    templates->addAction(m_actions.value(QStringLiteral("act_TemplateManagerSignatures")));
    // The submenu is what makes this action answered without a handler; without it the entry would
    // be disabled.
    m_actions.value(QStringLiteral("Template Maker"))->setMenu(templates);
    for (const char *name : {"act_NewInquiry", "act_Search", "act_Goto", "act_Mail", "RzSpacer2", "actStats"})
        toolBar->addAction(m_actions.value(QLatin1String(name)));
}

void TMainFormActions::apply(const MainFormState &state)
{
    // Stored first, because applyEnabled() reads m_state.
    m_state = state;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        applyEnabled(it.key(), it.value());
        it.value()->setVisible(state.isShown(it.key()));
    }
    // Menus follow the state alone, with no test for a handler; menuAction() is the menu's title
    // in the menu bar.
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it) {
        it.value()->setEnabled(state.isEnabled(it.key()));
        it.value()->menuAction()->setEnabled(state.isEnabled(it.key()));
    }
}

} // namespace kv::client
