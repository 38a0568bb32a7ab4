#pragma once
// The main window's knowledge-base commands: Hot Tips (Ctrl+H, the finder
// with tagging, then the tag pane shows how many tips are tagged) and Hot
// Tips Administration (the menu item "Hot Tips Maintenance", the manager).
// context() makes what every knowledge-base window receives, for other
// windows of the client (the inquiry window's hot-tip command, the e-mail
// composer) that open the finder through kv::hottips::ShowHotTipsFind.
#include <client/hottips/hottipcontext.h>

#include <QPointer>

class QLabel;
class QWidget;

namespace kv::maindata {
class TMainData;
}

namespace kv::client {

class TMainForm;

class HotTipsActions {
public:
    HotTipsActions(TMainForm &form, maindata::TMainData &mainData, prompt::Prompter &prompter, launch::Launcher *launcher);

    void attach();
    // For the logged-in user; raises when the rights cannot be read.
    hottips::HotTipContext context() const;

    void ShowFinder();
    void ShowManager();
    // For the inquiry window: the finder with `searchText` searched (tagging
    // shown), and the category and product tree. Errors are shown.
    void ShowFinderFor(const QString &searchText, QWidget *parent);
    void ShowCategoryProducts(QWidget *parent);
    // The tip `tipId` in the finder, as a search hit opens it. Errors are shown.
    void ShowTip(const QString &tipId, QWidget *parent);
    // "No Tags" or the count followed by " Tagged".
    static QString tagPaneText(int tagged);
    void updateTagPane();

private:
    TMainForm &m_form;
    maindata::TMainData &m_mainData;
    prompt::Prompter &m_prompter;
    launch::Launcher *m_launcher;
    QPointer<QLabel> m_tagPane;
};

} // namespace kv::client
