#pragma once
// KvTipPublisher's windows over the headless selection and publishing run:
// login, selection, Tag All / Untag All, creation and the summary.
#include <tippublisher/publishermodels.h>
#include <tippublisher/publishrun.h>
#include <tippublisher/publishsettings.h>
#include <tippublisher/tipselection.h>

#include <pages/loginpage.h>
#include <pageswidgets/windowsteps.h>
#include <prompter/prompter.h>

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTextBrowser;
class QTreeView;

namespace kv::tippublisher {

class TfrmCreateDoc;

// What every window of the program shares.
struct PublisherContext {
    std::shared_ptr<db::Connection> connection;
    QString serverFolder;
    QString programFolder;
    prompt::Prompter *prompter = nullptr;
    // Login, selection, creation and the summary take each other's place;
    // the windows waiting behind the one shown.
    std::shared_ptr<pages::WindowSteps> steps = std::make_shared<pages::WindowSteps>();
};

// The summary at the end of a run.
class TfrmFinished : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFinished(const PublishSummary &summary, QWidget *parent = nullptr);
    bool backChosen() const { return m_back; }
    QPlainTextEdit *results() const { return m_results; }

private:
    QPlainTextEdit *m_results;
    bool m_back = false;
};

// The creation window: folders, link, tips per page, the tagged tips, Create.
class TfrmCreateDoc : public QDialog {
    Q_OBJECT
public:
    TfrmCreateDoc(PublisherContext context, QWidget *parent = nullptr);
    // Filled by Next of the selection window.
    void prepare(const QList<ReportRow> &report);
    // The settings as the window shows them.
    PublishSettings settings() const;
    QTreeView *tree() const { return m_tree; }
    QLineEdit *pageFolderEdit() const { return m_pageFolder; }
    QLineEdit *attachFolderEdit() const { return m_attachFolder; }

public Q_SLOTS:
    void btnCreateClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    PublisherContext m_context;
    QRadioButton *m_defaultLink, *m_specifyLink;
    QLineEdit *m_link, *m_pageFolder, *m_attachFolder;
    QSpinBox *m_tipsPerPage;
    QTreeView *m_tree;
    PublishTreeModel *m_treeModel;
    QTableView *m_report;
    PublishReportModel *m_reportModel;
    QProgressBar *m_progress;
    QLabel *m_status;
    QString m_formatString;
};

// The selection window.
class TfrmMainForm : public QDialog {
    Q_OBJECT
public:
    TfrmMainForm(PublisherContext context, QWidget *parent = nullptr);
    Result<void> loadTips();
    TipSelection &selection() { return m_selection; }
    QTreeView *tipList() const { return m_tips; }
    QTreeView *attachmentList() const { return m_attachments; }
    TipListModel *tipModel() const { return m_tipModel; }
    TipAttachmentsModel *attachmentModel() const { return m_attachmentModel; }
    QLineEdit *findEdit() const { return m_find; }

public Q_SLOTS:
    void btnFindClick();
    void btnNextClick();
    void btnTagAllClick();
    void btnUntagAllClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillTips();
    void showTip();

    PublisherContext m_context;
    TipSelection m_selection;
    QLineEdit *m_find;
    QPushButton *m_findButton;
    QTreeView *m_tips;
    TipListModel *m_tipModel;
    QTextBrowser *m_text;
    QTreeView *m_attachments;
    TipAttachmentsModel *m_attachmentModel;
    int m_sortColumn = 1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// Tag All... and Untag All...: three choices each.
class TfrmTagAll : public QDialog {
    Q_OBJECT
public:
    enum Choice { None, TipsOnly, Attachments, Both };
    TfrmTagAll(bool untag, const TipSelection &selection, QWidget *parent = nullptr);
    Choice choice() const { return m_choice; }

private:
    Choice m_choice = None;
};

// The login window (the program's main window).
class TfrmQNKVLogin : public QDialog {
    Q_OBJECT
public:
    TfrmQNKVLogin(PublisherContext context, QWidget *parent = nullptr);
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    // Checks the login; on success opens the selection window (unless told not to).
    bool login(bool openSelection = true);

private:
    PublisherContext m_context;
    pages::LoginPage m_login;
    QLineEdit *m_user, *m_password;
    QPushButton *m_ok;
};

} // namespace kv::tippublisher
