/*
 * Puts widgets on the workflow pages and runs the dialog in which an action is added or edited.
 * Registration gives the main window one factory per page name, and each factory builds a settings
 * form view for the page it receives. The scripts page also gets a runner that shows the dialog
 * over a WorkflowActionDialog model. The dialog copies its fields into that model on every change,
 * so the model already holds the choice when the runner returns.
 */
#include "workflowviews.h"

#include <config/core/pagenames.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>
#include <config/workflow/workflowpages.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::config {

// Keeps a reference to the model, which must outlive the dialog. The widgets are filled from the
// model first and connected afterwards.
TWorkflowActionDlg::TWorkflowActionDlg(WorkflowActionDialog &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(model.hasUsers() ? QStringLiteral("TWorkflowAddKVUserDlg") : QStringLiteral("TWorkflowAddSalespesonDLg"));
    setWindowTitle(model.title);
    auto *form = new QFormLayout;
    m_templates = new QComboBox(this);
    m_templates->setObjectName(QStringLiteral("lstTemplates"));
    for (const auto &t : model.templates)
        m_templates->addItem(t.text, t.value);
    // Adding the first item to an empty combo box selects it, so the model's index is set after
    // filling; -1 brings back the state with nothing chosen.
    m_templates->setCurrentIndex(model.templateIndex);
    form->addRow(QStringLiteral("E-Mail Template:"), m_templates);
    if (model.hasUsers()) {
        m_users = new QComboBox(this);
        m_users->setObjectName(QStringLiteral("lstUsers"));
        for (const auto &u : model.users)
            m_users->addItem(u.text, u.value);
        m_users->setCurrentIndex(model.userIndex);
        form->addRow(QStringLiteral("Kelvaro User/Department:"), m_users);
    }
    m_subject = new QLineEdit(model.subject, this);
    m_subject->setObjectName(QStringLiteral("edSubject"));
    form->addRow(QStringLiteral("E-Mail Subject:"), m_subject);
    m_ask = new QCheckBox(WorkflowActionDialog::askCaption(), this);
    m_ask->setObjectName(QStringLiteral("cbAsk"));
    m_ask->setChecked(model.ask);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_ask);
    layout->addStretch(1);
    layout->addWidget(m_buttons);
    // The signals are connected only now because sync reads all the widgets and writes to the
    // model. Connected earlier, the selection made while filling a list would overwrite the
    // model's index, and sync would meet widgets not yet created.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_templates, &QComboBox::currentIndexChanged, this, &TWorkflowActionDlg::sync);
    if (m_users)
        connect(m_users, &QComboBox::currentIndexChanged, this, &TWorkflowActionDlg::sync);
    connect(m_subject, &QLineEdit::textChanged, this, &TWorkflowActionDlg::sync);
    connect(m_ask, &QCheckBox::toggled, this, &TWorkflowActionDlg::sync);
    resize(460, 200);
    // No signal has called sync yet, so this call gives the OK button its first state.
    sync();
}

// The model must be up to date before the last line, since okEnabled judges the model and not the
// widgets. Cancel does not restore the old values, so a caller should use the model only after OK.
void TWorkflowActionDlg::sync()
{
    m_model.templateIndex = m_templates->currentIndex();
    if (m_users)
        m_model.userIndex = m_users->currentIndex();
    m_model.subject = m_subject->text();
    m_model.ask = m_ask->isChecked();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_model.okEnabled());
}

void registerWorkflowPageViews(TfrmMainForm &window)
{
    for (const QString &name : {pages::workflowMenu(), pages::salespersonDetails()})
        window.registerPageView(name, [](WizardPage &page, QWidget *parent) -> QWidget * {
            // A page of another type gives no view instead of a wrong cast.
            auto *form = qobject_cast<SettingsFormPage *>(&page);
            return form ? createSettingsFormView(*form, parent) : nullptr;
        });
    window.registerPageView(pages::workflowScripts(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        auto *scripts = qobject_cast<TWorkflowScripts *>(&page);
        if (!scripts)
            return nullptr;
        QWidget *view = createSettingsFormView(*scripts, parent);
        // The runner blocks in exec until the dialog closes, so the model is referenced only
        // during the call. The parent window is asked for at that moment, not at registration,
        // because the view may be placed in its window later.
        scripts->setDialogRunner([view](WorkflowActionDialog &model) {
            TWorkflowActionDlg dialog(model, view->window());
            return dialog.exec() == QDialog::Accepted;
        });
        return view;
    });
}

} // namespace kv::config
