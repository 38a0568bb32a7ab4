#pragma once

// The page stack of KvDbUtil's host window: which page Back returns to, and
// whether Back is shown. A name marked "#" on the stack returns to that page;
// the host shows pages by name. The entries are the shared page history
// (platform/pages); this class is KvDbUtil's rule over it.

#include <pages/pagehistory.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace kv::dbutil {

class WizardStack {
public:
    // Drops one leading "#"; pushes the name when `remember` ("#" + name when
    // `markAsReturn`). Returns the page name to show.
    QString show(QString name, bool markAsReturn, bool remember);
    // The page Back shows (and remembers again): the entry below the top,
    // after the top two are removed; none when the stack holds at most one.
    std::optional<QString> back();
    bool backVisible() const { return m_stack.size() > 1; }
    const QStringList &entries() const { return m_stack.entries(); }

private:
    pages::PageHistory m_stack;
};

} // namespace kv::dbutil
