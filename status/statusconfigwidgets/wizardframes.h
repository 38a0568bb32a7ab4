/*
 * Declares the pages of a wizard window, the base class they derive from, and the interface
 * through which a page calls back to the window. Frame notifications reach a page through
 * FrameNotifyEvent(), and a page puts its own loading and saving into the activate() and
 * deactivate() hooks, which are empty in the base. The pages work on one set of editors, reached
 * through the Context that each constructor takes, so what one page writes there is what the next
 * one reads. registerWizardFrames() hands the classes to the frame manager together with that
 * Context.
 */
#pragma once

#include "filtergrid.h"
#include "framemanager.h"

#include <statusconfig/filterrowsmodel.h>
#include <statusconfig/wizardlists.h>
#include <statusconfig/wizardpages.h>

#include <pages/loginpage.h>

#include <QWidget>

// Only pointers to these classes appear below, so their names are enough here. A file that calls
// their members must include the Qt headers itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QStringListModel;
class QTableView;

namespace kv::prompt {
class Prompter;
}
namespace kv::launch {
class Launcher;
}

namespace kv::status {

class TQualifyEditors;

// What the wizard window offers its pages.
class IWizardManager {
public:
    virtual ~IWizardManager() = default;
    virtual void UpdateWizardControls() = 0;
    virtual void RestartWizard() = 0;
    virtual void SaveAndExit() = 0;
    virtual void SetActiveControl(QWidget *control) = 0;
};

// What every page offers: its place in the page table and its caption.
// Pages read the settings document on activation and write it back on
// deactivation; the rules are in wizardpages.h.
class TWizardFrame : public QWidget, public IFrameManagerNotify {
    Q_OBJECT
public:
    // Stored by value in each page, so the copies point to the same objects. The struct deletes
    // nothing: whatever it points to must outlive the pages.
    struct Context {
        TQualifyEditors *editors = nullptr;
        IWizardManager *manager = nullptr;
        prompt::Prompter *prompter = nullptr;
        launch::Launcher *launcher = nullptr;
        QString programDir;
    };
    TWizardFrame(int page, Context context, QWidget *parent);

    int page() const { return m_page; }
    // Virtual so that a page can choose its own neighbours; the pages declared below keep the
    // base's answer.
    virtual int GetNextIndex();
    virtual int GetPrevIndex();
    QString FrameCaption() const { return wizardCaption(m_page); }
    void FrameNotifyEvent(tFrameNotifyType eventType) override;

protected:
    virtual void activate() {}
    virtual void deactivate() {}
    // Dereferences without a check, although Context starts with a null pointer. The Context must
    // therefore have its editors set before a page calls this.
    TQualifyEditors &editors() const { return *m_context.editors; }
    Context m_context;

private:
    // Set at construction and without a setter, so FrameCaption() looks up the same table entry
    // for the page's whole life.
    int m_page;
};

// Overrides neither activate() nor deactivate(), so the base's empty hooks apply; the typed values
// are fetched through GetUserId() and GetPassword().
class TLoginFrame : public TWizardFrame {
    Q_OBJECT
public:
    TLoginFrame(Context context, QWidget *parent);
    QString GetUserId() const;
    QString GetPassword() const;
    QLineEdit *ResetEdits();
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }

private:
    pages::LoginPage m_login{pages::LoginRules{false, 0}};
    QLineEdit *m_user;
    QLineEdit *m_password;
};

// Takes its page number as an argument, unlike the other pages here, so one class can fill several
// places in the page table, with the kind telling them apart.
class TFilterFrame : public TWizardFrame {
    Q_OBJECT
public:
    TFilterFrame(int page, FilterPageModel::Kind kind, Context context, QWidget *parent);
    FilterGrid *table() const { return m_table; }
    QRadioButton *allChoice() const { return m_all; }
    QRadioButton *fieldChoice() const { return m_fields; }
    QComboBox *closedDays() const { return m_closedDays; }
    // The closed-days text must be a number before the page can be left.
    bool canLeave();

protected:
    void activate() override;
    void deactivate() override;

private:
    void radioClick();

    FilterPageModel m_model;
    FilterPageModel::Kind m_kind;
    FilterRowsModel *m_rows;
    QRadioButton *m_all;
    QRadioButton *m_fields;
    FilterGrid *m_table;
    // Starts null, while the other widget pointers have no initial value and rely on the
    // constructor. closedDays() returns it as it is, so a caller must allow for null.
    QComboBox *m_closedDays = nullptr;
    bool m_loading = false;
};

class TSelectThemeFrame : public TWizardFrame {
    Q_OBJECT
public:
    TSelectThemeFrame(Context context, QWidget *parent);
    QListView *themes() const { return m_themes; }

protected:
    // Overrides the notification itself instead of the two hooks, so the base's handling runs for
    // this page only if the override calls it. It is protected here but can still be called
    // through a TWizardFrame pointer.
    void FrameNotifyEvent(tFrameNotifyType eventType) override;

private:
    void lbThemesClick();
    int currentTheme() const;
    QListView *m_themes;
    QStringListModel *m_themeNames;
    QLabel *m_preview;
    QPlainTextEdit *m_description;
    QStringList m_files;
    bool m_loading = false;
};

class TIndexTypesFrame : public TWizardFrame {
    Q_OBJECT
public:
    TIndexTypesFrame(Context context, QWidget *parent);
    QCheckBox *emailBox() const { return m_email; }
    QCheckBox *phoneBox() const { return m_phone; }
    QPlainTextEdit *helpEdit() const { return m_help; }
    QTabBar *tabs() const { return m_tabs; }

protected:
    void activate() override;
    void deactivate() override;

private:
    void tabChanged(int tab);
    void checkClick();
    QCheckBox *m_email;
    QCheckBox *m_phone;
    QTabBar *m_tabs;
    QPlainTextEdit *m_help;
    // Holds exactly three texts, so an index must be 0 to 2. QTabBar reports -1 when no tab is
    // current, which must not be used here.
    QString m_texts[3];
    int m_lastTab = 0;
};

class TSelectDataFieldsFrame : public TWizardFrame {
    Q_OBJECT
public:
    TSelectDataFieldsFrame(Context context, QWidget *parent);
    QListView *available() const { return m_available; }
    QListView *display() const { return m_display; }
    void moveRight();
    void moveLeft();

protected:
    void activate() override;
    void deactivate() override;

private:
    void moveInDisplay(int delta);
    FieldChooser m_chooser;
    QListView *m_available;
    QListView *m_display;
};

class TTemplateFieldsFrame : public TWizardFrame {
    Q_OBJECT
public:
    TTemplateFieldsFrame(Context context, QWidget *parent);
    QTableView *editor() const { return m_editor; }

protected:
    // Has no deactivate() beside it, so the base's empty hook applies and leaving the page writes
    // nothing back through it.
    void activate() override;

private:
    QTableView *m_editor;
    TemplateFieldsModel *m_fields;
};

class TPublishLocationFrame : public TWizardFrame {
    Q_OBJECT
public:
    TPublishLocationFrame(Context context, QWidget *parent);
    QRadioButton *folderChoice() const { return m_folderChoice; }
    QRadioButton *ftpChoice() const { return m_ftpChoice; }
    QLineEdit *folderEdit() const { return m_folder; }
    QLineEdit *serverEdit() const { return m_server; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *directoryEdit() const { return m_directory; }
    QLineEdit *httpEdit() const { return m_http; }
    // Runs the FTP test with the typed values; the lines it showed.
    bool runFtpTest(QStringList *lines);

protected:
    void activate() override;
    void deactivate() override;

private:
    void radioClick();
    QRadioButton *m_folderChoice;
    QRadioButton *m_ftpChoice;
    QWidget *m_folderPanel;
    QWidget *m_ftpPanel;
    QLineEdit *m_folder, *m_server, *m_user, *m_password, *m_directory, *m_http;
};

class TOverviewFrame : public TWizardFrame {
    Q_OBJECT
public:
    TOverviewFrame(Context context, QWidget *parent);
    QListView *overview() const { return m_list; }
    void executeNow();
    void displayReport();

protected:
    // Only activation is handled, as this page has no deactivate() of its own.
    void activate() override;

private:
    QListView *m_list;
    OverviewLinesModel *m_lines;
};

// Registers every page class with the frame manager, made with `context`.
void registerWizardFrames(TFrameManager &frames, const TWizardFrame::Context &context);

} // namespace kv::status
