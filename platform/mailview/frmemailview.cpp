/*
 * Builds the message window around one EmailViewer and moves what that holds into labels, body
 * pages and the attachment list. loadMessageFile comes first: it fills the widgets, and saving,
 * opening and printing then go back to the same viewer, with the row number of the list as the
 * attachment index. Pictures take the opposite path, as the browser asks the viewer for them while
 * it lays out the HTML. ShowMessageFile joins loading, the modal loop and clearing in one call.
 */
#include "frmemailview.h"

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::mailview {

namespace {

// A browser that takes pictures from the viewer instead of the network.
class MessageBrowser : public QTextBrowser {
public:
    MessageBrowser(EmailViewer &viewer, QWidget *parent) : QTextBrowser(parent), m_viewer(viewer)
    {
        // With link opening off, a click only emits anchorClicked, and the handler in
        // TfrmEmailView decides what happens. Otherwise the browser would load the target in place
        // of the message.
        setOpenLinks(false);
    }
    // The text document calls this when it needs a picture. The base class version is not called,
    // since it would read local files that a message names. An image the viewer does not supply,
    // or data that does not decode, comes back as a null QImage; requests of other types, such as
    // style sheets, get an invalid variant.
    QVariant loadResource(int type, const QUrl &url) override
    {
        if (type == QTextDocument::ImageResource) {
            if (auto data = m_viewer.resource(url)) {
                QImage image;
                image.loadFromData(*data);
                return image;
            }
            return QImage();
        }
        return {};
    }

private:
    EmailViewer &m_viewer;
};

QString caption() { return QStringLiteral("Quenlix Kelvaro E-mail Message"); }

} // namespace

TfrmEmailView::TfrmEmailView(launch::Launcher &launcher, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_launcher(launcher), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmEmailView"));
    setWindowTitle(caption());
    m_chooseFolder = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Select folder for attachments"));
    };

    auto *layout = new QVBoxLayout(this);
    auto *header = new QFormLayout;
    // Adds one header line. The label pointer comes in by reference, so the call sets the member
    // itself; a null button means a line that gets no list button.
    auto row = [&](const QString &label, QLabel *&value, QPushButton **button) {
        value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *line = new QHBoxLayout;
        line->addWidget(value, 1);
        if (button) {
            *button = new QPushButton(QStringLiteral("..."), this);
            (*button)->setFixedWidth(24);
            (*button)->hide();
            line->addWidget(*button);
        }
        header->addRow(label, line);
    };
    row(QStringLiteral("From:"), m_from, nullptr);
    row(QStringLiteral("To:"), m_to, &m_toButton);
    row(QStringLiteral("Cc:"), m_cc, &m_ccButton);
    row(QStringLiteral("BCc:"), m_bcc, &m_bccButton);
    row(QStringLiteral("Subject:"), m_subject, nullptr);
    row(QStringLiteral("Sent:"), m_sent, nullptr);
    layout->addLayout(header);
    connect(m_toButton, &QPushButton::clicked, this, [this] { showList(QStringLiteral("To:"), m_viewer.toList()); });
    connect(m_ccButton, &QPushButton::clicked, this, [this] { showList(QStringLiteral("Cc:"), m_viewer.ccList()); });
    connect(m_bccButton, &QPushButton::clicked, this, [this] { showList(QStringLiteral("BCc:"), m_viewer.bccList()); });

    m_remoteButton = new QPushButton(QStringLiteral("Show pictures from the Internet"), this);
    m_remoteButton->hide();
    connect(m_remoteButton, &QPushButton::clicked, this, &TfrmEmailView::showRemoteImages);
    layout->addWidget(m_remoteButton);

    m_pages = new QStackedWidget(this);
    m_html = new MessageBrowser(m_viewer, this);
    m_html->setObjectName(QStringLiteral("Html"));
    // Only web and mail links reach the desktop; a file: link or one of another scheme does
    // nothing when clicked.
    connect(m_html, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
            (void)m_launcher.openUrl(url);
    });
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text"));
    m_text->setReadOnly(true);
    m_pages->addWidget(m_html);
    m_pages->addWidget(m_text);
    layout->addWidget(m_pages, 1);

    m_attachmentPane = new QWidget(this);
    auto *paneLayout = new QVBoxLayout(m_attachmentPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_attachments = new QTreeView(m_attachmentPane);
    m_attachments->setObjectName(QStringLiteral("lvAttachments"));
    m_attachments->setRootIsDecorated(false);
    m_attachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_attachmentModel = new AttachmentListModel(m_attachments);
    m_attachments->setModel(m_attachmentModel);
    m_attachments->setContextMenuPolicy(Qt::CustomContextMenu);
    paneLayout->addWidget(m_attachments);
    layout->addWidget(m_attachmentPane);
    m_attachmentPane->hide();
    connect(m_attachments, &QTreeView::doubleClicked, this, [this] { openFocused(); });
    connect(m_attachments, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        QAction *save = menu.addAction(QStringLiteral("&Save As"), this, &TfrmEmailView::saveAs);
        // Save As works on the current row, so it is disabled without one; Save All needs no
        // selection.
        save->setEnabled(m_attachments->currentIndex().isValid());
        menu.addAction(QStringLiteral("Save All ..."), this, &TfrmEmailView::saveAll);
        menu.exec(m_attachments->viewport()->mapToGlobal(at));
    });

    auto *buttons = new QHBoxLayout;
    for (const char *hidden : {"&Link to Inquiry", "&Find Contact", "&Reply", "Reply &All", "F&orward", "&Delete"}) {
        auto *b = new QPushButton(QString::fromUtf8(hidden), this);
        b->hide();
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto *print = new QPushButton(QStringLiteral("Print"), this);
    // Inside this lambda the plain name print would mean the local button, hence the call through
    // this.
    connect(print, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            this->print(printer);
    });
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    // Reject makes exec() return Rejected, so ShowMessageFile answers false after Close.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(print);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(820, 620);
}

TfrmEmailView::~TfrmEmailView() = default;

// Widths are pixels in the label's own font: a text 681 wide stays whole, one of 682 is shortened
// with an ellipsis, gets the full text as its tool tip and shows the button. In the other case the
// tool tip is emptied, or that of the former message would remain.
void TfrmEmailView::fillLabel(QLabel *label, QPushButton *button, const QString &text)
{
    const QFontMetrics metrics(label->font());
    const bool cut = metrics.horizontalAdvance(text) > LabelWidth;
    label->setText(cut ? metrics.elidedText(text, Qt::ElideRight, LabelWidth) : text);
    label->setToolTip(cut ? text : QString());
    if (button)
        button->setVisible(cut);
}

void TfrmEmailView::showList(const QString &caption, const QStringList &entries)
{
    m_prompter.information(caption, entries.join(QLatin1Char('\n')));
}

bool TfrmEmailView::loadMessageFile(const QString &path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The old rows go before the load, since a failed load leaves the viewer empty and the list
    // would otherwise offer entries that no longer exist.
    m_attachmentModel->setRows({});
    m_attachmentPane->hide();
    auto loaded = m_viewer.load(path);
    QApplication::restoreOverrideCursor();
    if (!loaded) {
        m_prompter.error(caption(), loaded.error());
        return false;
    }
    m_from->setText(m_viewer.fromText());
    fillLabel(m_to, m_toButton, m_viewer.toText());
    fillLabel(m_cc, m_ccButton, m_viewer.ccText());
    fillLabel(m_bcc, m_bccButton, m_viewer.bccText());
    m_subject->setText(m_viewer.subject());
    m_sent->setText(m_viewer.sentText());
    if (m_viewer.bodyKind() == EmailViewer::BodyKind::Html) {
        m_html->setHtml(m_viewer.bodyHtml());
        m_pages->setCurrentWidget(m_html);
    } else {
        m_text->setPlainText(m_viewer.bodyText());
        // The hidden browser gets the text as well, so it does not keep the HTML of a message
        // loaded earlier.
        m_html->setPlainText(m_viewer.bodyText());
        m_pages->setCurrentWidget(m_text);
    }
    m_remoteButton->setVisible(m_viewer.hasRemoteImages());
    m_attachmentModel->setRows(m_viewer.attachments());
    m_attachmentPane->setVisible(!m_viewer.attachments().isEmpty());
    return true;
}

bool TfrmEmailView::ShowMessageFile(const QString &path)
{
    if (!loadMessageFile(path))
        return false;
    const bool ok = exec() == QDialog::Accepted;
    // Clearing closes the attachment store, which is held exclusively while open; without this it
    // would stay locked after the window has closed.
    m_viewer.clear();
    return ok;
}

QString TfrmEmailView::currentPage() const { return m_pages->currentWidget()->objectName(); }

void TfrmEmailView::saveAs()
{
    const int row = m_attachments->currentIndex().isValid() ? m_attachments->currentIndex().row() : -1;
    if (row < 0)
        return;
    const auto path = m_prompter.saveFileName(QStringLiteral("Save As"), m_viewer.attachmentFileName(row),
                                              QStringLiteral("All Files (*)"));
    if (!path)
        return;
    if (auto saved = m_viewer.saveAttachment(row, *path); !saved)
        m_prompter.error(caption(), saved.error());
}

void TfrmEmailView::saveAll()
{
    const QString folder = m_chooseFolder ? m_chooseFolder(this) : QString();
    if (folder.isEmpty())
        return;
    if (auto saved = m_viewer.saveAll(folder); !saved)
        m_prompter.error(caption(), saved.error());
}

void TfrmEmailView::openFocused()
{
    const int row = m_attachments->currentIndex().isValid() ? m_attachments->currentIndex().row() : -1;
    if (row < 0)
        return;
    if (auto opened = m_viewer.openAttachment(row, m_launcher); !opened)
        m_prompter.error(caption(), opened.error());
}

// The fetcher must be handed over before setHtml, because the layout that follows asks the viewer
// for the pictures again and gets remote ones only then. Clearing the document first drops
// resources kept from the first display. Without a fetcher the click changes nothing.
void TfrmEmailView::showRemoteImages()
{
    if (!m_fetcher)
        return;
    m_viewer.allowRemoteImages(m_fetcher);
    m_html->document()->clear();
    m_html->setHtml(m_viewer.bodyHtml());
    m_remoteButton->hide();
}

// Prints a new document made of the header rows and the body. To, Cc and Bcc are taken from the
// viewer, as their labels may hold shortened text; From and Sent were set uncut. Cc and Bcc are
// left out when empty.
void TfrmEmailView::print(QPrinter &printer)
{
    QList<QPair<QString, QString>> rows{{QStringLiteral("Sent:"), m_sent->text()},
                                        {QStringLiteral("From:"), m_from->text()},
                                        {QStringLiteral("To:"), m_viewer.toText()}};
    if (!m_viewer.ccText().isEmpty())
        rows.append({QStringLiteral("Cc:"), m_viewer.ccText()});
    if (!m_viewer.bccText().isEmpty())
        rows.append({QStringLiteral("Bcc:"), m_viewer.bccText()});
    rows.append({QStringLiteral("Subject:"), m_viewer.subject()});
    QTextDocument document;
    // Plain text is escaped before it goes into the HTML, so that a body holding a < b prints as
    // typed instead of being read as markup.
    const QString body = m_viewer.bodyKind() == EmailViewer::BodyKind::Html
        ? m_html->document()->toHtml()
        : QStringLiteral("<pre>%1</pre>").arg(m_viewer.bodyText().toHtmlEscaped());
    document.setHtml(printHeaderHtml(rows) + body);
    document.print(&printer);
}

} // namespace kv::mailview
