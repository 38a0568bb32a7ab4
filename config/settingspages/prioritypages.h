#pragma once

#include <functional>
#include <optional>

namespace kv::prompt {
class Prompter;
}

// The priorities list with the default priority for new inquiries, and the
// details page of one priority with its escalation rule, colours and the
// recipients of its notices.

#include "settingsform.h"

#include <QDomDocument>
#include <QVariant>

namespace kv::config {

// One PRIORITY row as the list keeps it.
struct TPriorityObj {
    qint64 PRIORITY_ID = 0;
    QString ESCDESC, ESCAFTER, ESCUSER;
    qint64 ESCCODE = 0;
    int IMPORTANCE = 0;
    bool EMAIL_USER = false;
    int NORMALBACK = 0, NORMALTEXT = 0, HIGHBACK = 0, HIGHTEXT = 0;
    QStringList EMAIL;
};

// The system colours a new priority starts with.
namespace prioritycolours {
constexpr int HighlightText = -16777202;
constexpr int WindowText = -16777208;
constexpr int Highlight = -16777203;
constexpr int Window = -16777211;
} // namespace prioritycolours

class TPrioritiesMain : public ListPage {
    Q_OBJECT
public:
    explicit TPrioritiesMain(const PageContext &context);
    void sortBy(int column) override;
    const QList<TPriorityObj> &priorities() const { return m_objects; }
    static QString scriptMissing() { return QStringLiteral("FScriptNode does not support IXMLNode"); }
    // Opens the script editor on (text, function name); the edited text, or
    // nothing when cancelled. Without one the script is edited in place.
    using ScriptEditor = std::function<std::optional<QString>(const QString &code, const QString &functionName, prompt::Prompter &prompter)>;
    void setScriptEditor(ScriptEditor editor) { m_scriptEditor = std::move(editor); }

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void activated(int row) override { actionTriggered(QStringLiteral("btnEditPriority")); }
    void store() override;

private:
    void SaveDefaultPriority();
    void fillRows();
    QList<TPriorityObj> m_objects;
    QDomDocument m_scripts;
    ScriptEditor m_scriptEditor;
    bool m_hasScript = false;
    int m_sortColumn = -1;
    bool m_descending = false;
};

class TPriorityDetails : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TPriorityDetails(const PageContext &context);
    static QString currentOwner() { return QStringLiteral("(Current Inquiry Owner)"); }
    static QString noChange() { return QStringLiteral("(no change)"); }
    static QStringList recipientGroups()
    {
        return {QStringLiteral("Available Kelvaro User Accounts"), QStringLiteral("Available Kelvaro Department Accounts"),
                QStringLiteral("Other E-mail Accounts")};
    }

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;

private:
    QList<qint64> m_priorityIds;
    QStringList m_ownerValues;
};

} // namespace kv::config
