#pragma once

// The history behind a wizard's Back button: page names, the newest last.
// An entry "#" + name is a return mark: a page the program comes back to
// when a side trip ends. Names compare without regard to case, as page
// class names do everywhere they are looked up.
//
// The history keeps entries only; which entries a program pushes and pops
// on Next, Back and "return" is the program's own rule, written over these
// operations by its host.

#include <QString>
#include <QStringList>

namespace kv::pages {

class PageHistory {
public:
    static QString stripMark(const QString &entry);
    static bool isMark(const QString &entry) { return entry.startsWith(QLatin1Char('#')); }
    static QString markFor(const QString &name) { return QLatin1Char('#') + stripMark(name); }
    // True when `entry` (marked or not) names the page `name`.
    static bool names(const QString &entry, const QString &name);

    const QStringList &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    // The newest entry as stored (with its mark); empty when there is none.
    QString top() const { return m_entries.isEmpty() ? QString() : m_entries.last(); }
    // True when the newest entry names `name`.
    bool topNames(const QString &name) const { return !m_entries.isEmpty() && names(m_entries.last(), name); }
    // True when the newest entry is the return mark of `name`.
    bool topIsMarkOf(const QString &name) const { return !m_entries.isEmpty() && isMark(m_entries.last()) && topNames(name); }
    bool hasMark() const;

    void push(const QString &name) { m_entries.append(stripMark(name)); }
    void pushMark(const QString &name) { m_entries.append(markFor(name)); }
    // Pushes the name unless the newest entry names it already.
    void pushUnlessOnTop(const QString &name);
    // Removes and returns the newest entry as stored; empty when there is none.
    QString pop();
    void dropTop();
    // Removes entries down to and including the first (from the top) that
    // names `name`; the whole history when none does. True when one did.
    bool popThrough(const QString &name);
    // Removes entries above the first that names `name`; that entry is
    // removed too unless it is a mark. The whole history when none names it.
    void unwindTo(const QString &name);
    // Removes the entries above the newest mark, keeping at least one entry;
    // the bottom entry stands for a mark when there is none.
    void unwindToMark();
    void clear() { m_entries.clear(); }

private:
    QStringList m_entries;
};

} // namespace kv::pages
