/*
 * Declares the wizard's page widgets, the context they are made from and the factories that map a
 * name to a page. A page keeps a reference to the PageContext or takes what it needs from it in
 * its constructor, and receives the wizard manager afterwards through SetWizardManager. Pages that
 * act on the Next button also implement IWizardNextPage, while the others work through their own
 * buttons or grid.
 */
#pragma once

// The pages of KvDbUtil: login, menu and the tools. Each is a thin widget
// over the rules of dbutiltools.h.

#include "dbutiltools.h"
#include "uniquenumbersmodel.h"
#include "wizard.h"

#include <pages/loginpage.h>
#include <pages/pagefactories.h>

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QRadioButton;
class QTableView;

namespace kv::prompt {
class Prompter;
}

namespace kv::dbutil {

// The pages hold this by reference and follow both pointers without testing them. They must
// therefore be set before a page is made, and the context, the data module and the prompter must
// outlive the pages.
struct PageContext {
    TMaindata *data = nullptr;
    prompt::Prompter *prompter = nullptr;
    SupportReportOptions report; // the support report's workstation and clock
};

// The pages by their registered names (without the leading "T"), as the
// host makes them; an unknown name makes nullptr.
using PageFactories = pages::PageFactories<QWidget *, PageContext &>;
PageFactories dbutilPages();
// Every registered page name.
QStringList pageNames();

// Lets the user past the first step. Next is enabled by a user name alone; the check of the
// password and the supervisor flag happens in GetNextPage.
class TLoginForm : public QWidget, public IWizardPage, public IWizardNextPage, public iWizardInitialFocus {
    Q_OBJECT
public:
    TLoginForm(PageContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    QWidget *GetFormLink() override { return this; }
    void GetNextPage() override;
    QWidget *initialFocus() override;
    QLineEdit *Edit1 = nullptr; // user name
    QLineEdit *Edit2 = nullptr; // password

private:
    pages::LoginPage m_login;
    PageContext &m_context;
    // Null until SetWizardManager is called, though the fields' signals are connected before that.
    IWizardManager *m_manager = nullptr;
};

class TMainMenuForm : public QWidget, public IWizardPage, public IWizardNextPage {
    Q_OBJECT
public:
    TMainMenuForm(PageContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    QWidget *GetFormLink() override { return this; }
    void GetNextPage() override;
    // In the order of the menu texts; the index of the checked button selects the page to open.
    QList<QRadioButton *> items;

private:
    PageContext &m_context;
    IWizardManager *m_manager = nullptr;
};

class TCMPathReplaceForm : public QWidget, public IWizardPage {
    Q_OBJECT
public:
    TCMPathReplaceForm(PageContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    QWidget *GetFormLink() override { return this; }
    // Shows the distinct paths stored now; the selected one is what Replace looks for.
    QListView *srcList = nullptr;
    // Editable, so the new path can be typed as well as picked from the existing ones.
    QComboBox *destItem = nullptr;
public Q_SLOTS:
    void RzBitBtn1Click(); // Browse
    void RzBitBtn2Click(); // Replace

private:
    PageContext &m_context;
    CMPathReplace m_tool;
};

class TUniqueNumsForm : public QWidget, public IWizardPage {
    Q_OBJECT
public:
    TUniqueNumsForm(PageContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    QWidget *GetFormLink() override { return this; }
    QTableView *grid = nullptr;

private:
    PageContext &m_context;
    // Made with the page as its parent, which deletes it.
    UniqueNumbersModel *m_model = nullptr;
};

class TConfirmConfigForm : public QWidget, public IWizardPage {
    Q_OBJECT
public:
    TConfirmConfigForm(PageContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    QWidget *GetFormLink() override { return this; }
public Q_SLOTS:
    void Button1Click(); // I Agree
    void Button2Click(); // Cancel

private:
    IWizardManager *m_manager = nullptr;
};

// Edits one settings row at a time: cbKey names the row, edData holds its text, and the document's
// modified flag decides whether Save is enabled.
class TConfigForm : public QWidget, public IWizardPage, public IWizardNextPage {
    Q_OBJECT
public:
    TConfigForm(PageContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    QWidget *GetFormLink() override { return this; }
    void GetNextPage() override; // Save
    QComboBox *cbKey = nullptr;
    QPlainTextEdit *edData = nullptr;
public Q_SLOTS:
    void cbKeyChange();
    void edDataChange();

private:
    PageContext &m_context;
    // Reads and writes by the entry text shown in cbKey, so that text must stay in the form
    // SettingsRows::entries() gave it.
    SettingsRows m_rows;
    IWizardManager *m_manager = nullptr;
};

class TTechSupportInfo : public QWidget, public IWizardPage {
    Q_OBJECT
public:
    TTechSupportInfo(PageContext &context);
    void SetWizardManager(IWizardManager *manager) override;
    QWidget *GetFormLink() override { return this; }
    QPlainTextEdit *memo = nullptr;
public Q_SLOTS:
    void RzBitBtn1Click(); // Save to File

private:
    PageContext &m_context;
};

} // namespace kv::dbutil
