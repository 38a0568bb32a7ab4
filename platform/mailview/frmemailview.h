#pragma once
// The message window: header labels, the body in a QTextBrowser (HTML) or a
// memo (plain text), the attachment list with open/save/save-all, printing.
// Its action buttons are hidden; the caller that needs them wires them.
#include "attachmentlistmodel.h"
#include "emailviewer.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTreeView;

namespace kv::prompt { class Prompter; }

namespace kv::mailview {

class TfrmEmailView : public QDialog {
    Q_OBJECT
public:
    // Labels wider than this are cut and get a button that lists every entry.
    static constexpr int LabelWidth = 681;

    // The launcher and prompter outlive the window.
    TfrmEmailView(launch::Launcher &launcher, prompt::Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmEmailView() override;

    // Loads the file; shows the file error and answers false when it cannot
    // be read. Does not show the window (see ShowMessageFile).
    bool loadMessageFile(const QString &path);
    // Loads and shows modally; true when closed with OK.
    bool ShowMessageFile(const QString &path);

    EmailViewer &viewer() { return m_viewer; }
    // How a folder is chosen for "Save All ..." (a dialog by default).
    void setFolderChooser(std::function<QString(QWidget *)> chooser) { m_chooseFolder = std::move(chooser); }
    // Fetches remote pictures once the user asked for them (none by default).
    void setRemoteFetcher(RemoteFetcher fetcher) { m_fetcher = std::move(fetcher); }

    QTextBrowser *htmlView() const { return m_html; }
    QPlainTextEdit *textView() const { return m_text; }
    QTreeView *attachmentList() const { return m_attachments; }
    QPushButton *toButton() const { return m_toButton; }
    QPushButton *bccButton() const { return m_bccButton; }
    QPushButton *remoteImagesButton() const { return m_remoteButton; }
    QString currentPage() const;

    void saveAs();
    void saveAll();
    void openFocused();
    void showRemoteImages();
    void print(QPrinter &printer);

private:
    void fillLabel(QLabel *label, QPushButton *button, const QString &text);
    void showList(const QString &caption, const QStringList &entries);

    launch::Launcher &m_launcher;
    prompt::Prompter &m_prompter;
    EmailViewer m_viewer;
    std::function<QString(QWidget *)> m_chooseFolder;
    RemoteFetcher m_fetcher;
    QLabel *m_from = nullptr, *m_to = nullptr, *m_cc = nullptr, *m_bcc = nullptr, *m_subject = nullptr, *m_sent = nullptr;
    QPushButton *m_toButton = nullptr, *m_ccButton = nullptr, *m_bccButton = nullptr, *m_remoteButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    QTextBrowser *m_html = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QTreeView *m_attachments = nullptr;
    AttachmentListModel *m_attachmentModel = nullptr;
    QWidget *m_attachmentPane = nullptr;
};

} // namespace kv::mailview
