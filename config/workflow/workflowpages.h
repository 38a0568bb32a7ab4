#pragma once

// The workflow pages of the configuration utility: the sales-person mapping
// (TWorkflowMenu), one entry of the sales-person list (TSalespersonDetails)
// and the e-mail actions of the four inquiry events with the scripts made
// from them (TWorkflowScripts). The two dialogs of the actions page have
// their model here (WorkflowActionDialog); the view opens them through the
// page's dialog runner.

#include "workflowscript.h"

#include <settingspages/settingsform.h>

#include <functional>

namespace kv::config {

namespace pages {
inline QString workflowScripts() { return QStringLiteral("TWorkflowScripts"); }
} // namespace pages

class TWorkflowMenu : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TWorkflowMenu(const PageContext &context);
    // The radio buttons' order in rbMapType.
    enum Mode { Ignore = 0, MapEmail = 1, MapCode = 2 };

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;
};

class TSalespersonDetails : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TSalespersonDetails(const PageContext &context);
    static QString badCode() { return QStringLiteral("A salesperson id cannot contain \"=\"."); }
    static QString badName() { return QStringLiteral("A full name cannot contain \"|\"."); }

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;
};

// The add and edit dialogs of an action: a template, a subject, the
// confirmation check box and, for actions to a user or department, the
// recipient. OK is offered only for a complete choice.
class WorkflowActionDialog {
public:
    struct Item {
        QString text;
        QString value; // empty: a separator, never confirmed
    };

    workflow::ActionKind kind = workflow::ActionKind::Customer;
    QString title;
    QList<Item> templates;
    QList<Item> users; // KvUser only
    int templateIndex = -1;
    int userIndex = -1;
    QString subject;
    bool ask = false;

    bool hasUsers() const { return kind == workflow::ActionKind::KvUser; }
    bool okEnabled() const;
    // Chooses the entries with these values (-1 where none matches).
    void selectTemplate(const QString &id);
    void selectUser(const QString &value);
    workflow::Action action() const;

    static QString askCaption() { return QStringLiteral("Ask for confirmation before creating this e-mail"); }
};

class TWorkflowScripts : public ListPage {
    Q_OBJECT
public:
    explicit TWorkflowScripts(const PageContext &context);

    // Shows the dialog modally; true for OK (the model then holds the choice).
    using DialogRunner = std::function<bool(WorkflowActionDialog &)>;
    void setDialogRunner(DialogRunner runner) { m_runner = std::move(runner); }

    int tab() const { return index(QStringLiteral("RzTabControl1")); }
    void setTab(int tab) { setValue(QStringLiteral("RzTabControl1"), tab); }
    // The document as it would be stored now.
    QString documentText() const { return m_document.toString(); }
    // The dialog an action of that kind opens with (lists filled).
    WorkflowActionDialog newDialog(workflow::ActionKind kind, bool editing);

protected:
    void loaded() override;
    void applyRules() override;
    void changedBy(const QString &name) override;
    void actionTriggered(const QString &name) override;
    void activated(int row) override;
    void store() override;

private:
    void fillRows(int select = -1);
    QDomElement actionAt(int row) const;
    void add(workflow::ActionKind kind);
    void move(int delta);
    // Sets the four scripts' groups (memory); answers them in order.
    QStringList CompileAllScripts();

    QDomDocument m_document;
    QList<QDomElement> m_events;
    QDomElement m_cur;
    DialogRunner m_runner;
};

void registerWorkflowPages(PageRegistry &registry);

} // namespace kv::config
