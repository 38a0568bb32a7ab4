#pragma once

// The state and rules of the launch-pad and link list editor (TListLinksDlg),
// without widgets: which list is edited, the shared and the personal list,
// the two tabs, the shown items and their selection, and saving on OK.

#include "linklist.h"
#include "linkliststore.h"

#include <QList>

namespace kv::launchpad {

// The operator the personal lists belong to.
struct LinkListUser {
    int usersId = 0;
    QString operId;
    bool supervisor = false;
};

class ListLinksController {
public:
    enum class Tab { None, Personal, Global };

    // The store must outlive the controller.
    ListLinksController(LinkListStore &store, LinkListUser user);

    // The three set-ups; each loads the lists.
    Result<void> EditLaunchpad();
    Result<void> EditLinks();
    Result<void> EditInquiryLaunchpad();

    QString caption() const { return m_caption; }
    QString key() const { return m_key; }
    bool linkMode() const { return m_linkMode; }
    bool globalOnly() const { return m_globalOnly; }
    bool allowUrl() const { return m_allowUrl; }
    void setAllowUrl(bool on) { m_allowUrl = on; }
    // Tabs are shown only to a supervisor of the launch pad or links.
    bool tabsVisible() const { return m_tabsVisible; }
    QString personalTabCaption() const { return m_personalTab; }
    QString globalTabCaption() const { return m_globalTab; }
    QString targetColumnCaption() const { return m_linkMode ? QStringLiteral("URL Location") : QStringLiteral("File name"); }
    Tab tab() const { return m_tab; }
    // Collects the shown items into the list being left and shows the other.
    void setTab(Tab tab);

    const QList<LinkItem> &items() const { return m_items; }
    int selected() const { return m_selected; }
    void select(int index);
    bool canEdit() const { return m_selected >= 0; }
    bool canDelete() const { return m_selected >= 0; }
    bool canMoveUp() const { return m_selected > 0; }
    bool canMoveDown() const { return m_selected >= 0 && m_selected < m_items.size() - 1; }

    void addItem(const LinkItem &item);
    void replaceSelected(const LinkItem &item);
    void moveUp();
    void moveDown();
    void deleteSelected();

    // OK: writes the shared list always (also when it could not be seen), and
    // the personal list unless only the shared one is edited.
    Result<void> accept();

    const QList<LinkItem> &globalList() const { return m_global; }
    const QList<LinkItem> &userList() const { return m_user; }

private:
    Result<void> load(bool withUser);
    void collect();

    LinkListStore &m_store;
    LinkListUser m_userInfo;
    QString m_key;
    QString m_caption;
    QString m_personalTab;
    QString m_globalTab;
    bool m_linkMode = false;
    bool m_globalOnly = false;
    bool m_allowUrl = false;
    bool m_tabsVisible = false;
    bool m_loading = true;
    Tab m_tab = Tab::None;
    QList<LinkItem> m_global;
    QList<LinkItem> m_user;
    QList<LinkItem> m_items;
    int m_selected = -1;
};

} // namespace kv::launchpad
