/*
 * Two modal dialogs work from a HotTipContext: one shows a single tip with its attachments, the
 * other turns its check boxes into a print query for the internal reports. In the viewer,
 * LoadHotTip fills m_tip and the widgets, and the double-click and edit handlers rely on what it
 * loaded, so it has to succeed before the window is shown. The print dialog keeps its choices only
 * in its widgets, and options() reads them afresh for each run. The context's prompter and
 * launcher may be null and are tested before use; the connection must be set.
 */
#include "viewhottipdlg.h"

#include <client/reports/reportsinternal.h>
#include <reportswidgets/reportoutput.h>

#include "attachmentbrowser.h"
#include "hottipseditor.h"

#include <client/hottips/tipattachments.h>

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include "attachmenticons.h"
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kv::hottips {

// Builds an empty window; the tip arrives with LoadHotTip. The widgets belong to their Qt parents,
// so the raw pointer members need no deletion.
TViewHotTipDlg::TViewHotTipDlg(HotTipContext context, QWidget *parent) : QDialog(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("TViewHotTipDlg"));
    setWindowTitle(QStringLiteral("Hot Tip"));
    lblTipName = new QLabel(this);
    lblTipName->setObjectName(QStringLiteral("lblTipName"));
    QFont bold = lblTipName->font();
    bold.setBold(true);
    lblTipName->setFont(bold);
    btnEditHotTip = new QLabel(QStringLiteral("<a href=\"#edit\">Edit Hot-Tip</a>"), this);
    btnEditHotTip->setObjectName(QStringLiteral("btnEditHotTip"));
    // The slot takes no argument, so the "#edit" target serves only to make the text clickable.
    connect(btnEditHotTip, &QLabel::linkActivated, this, &TViewHotTipDlg::btnEditHotTipClick);
    auto *top = new QHBoxLayout;
    top->addWidget(lblTipName, 1);
    top->addWidget(btnEditHotTip);
    edTipBody = new QTextBrowser(this);
    edTipBody->setObjectName(QStringLiteral("edTipBody"));
    // Otherwise a click on a link in the tip would make the browser load the target in place of
    // the tip's text.
    edTipBody->setOpenLinks(false);
    grpAttachments = new QGroupBox(QStringLiteral("Attachments"), this);
    RzListView1 = new QListView(grpAttachments);
    RzListView1->setObjectName(QStringLiteral("RzListView1"));
    RzListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    attachmentRows = new AttachmentListModel({QStringLiteral("Title"), QStringLiteral("Filename")}, this);
    // The lambda shares ownership of the cache, which therefore outlives this constructor for as
    // long as the icon model keeps the function.
    auto icons = std::make_shared<LocationIconCache>();
    auto *withIcons = new AttachmentIcons([icons](const QString &location) { return icons->iconFor(location); }, this);
    withIcons->setSourceModel(attachmentRows);
    // The view sits on the icon model, not on attachmentRows, so indexes taken from the view
    // belong to the former and are read through data() roles.
    RzListView1->setModel(withIcons);
    RzListView1->setViewMode(QListView::IconMode);
    RzListView1->setIconSize(QSize(32, 32));
    RzListView1->setResizeMode(QListView::Adjust);
    (new QVBoxLayout(grpAttachments))->addWidget(RzListView1);
    connect(RzListView1, &QListView::doubleClicked, this, &TViewHotTipDlg::RzListView1DblClick);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(edTipBody);
    split->addWidget(grpAttachments);
    split->setStretchFactor(0, 3);
    auto *buttons = new QDialogButtonBox(this);
    auto *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    resize(620, 480);
}

bool TViewHotTipDlg::LoadHotTip(qint64 hotTipsId)
{
    // A failed load returns before m_tip or a widget is touched, so a tip loaded earlier stays
    // intact.
    auto tip = loadViewedTip(*m_context.connection, hotTipsId);
    if (!tip) {
        if (m_context.prompter)
            m_context.prompter->warning(messageCaption(), tip.error());
        return false;
    }
    m_tip = *tip;
    lblTipName->setText(m_tip.description);
    showTipDocument(m_tip, *edTipBody->document());
    // Set on each load, because the same window can be loaded again with a tip that does have
    // attachments.
    grpAttachments->setVisible(!m_tip.attachments.isEmpty());
    QList<AttachmentRow> rows;
    for (const AttachmentPieces &a : std::as_const(m_tip.attachments))
        rows.append({a.title, a.location});
    attachmentRows->setRows(rows);
    // The tip's status and manager count as well as the user's rights, so this cannot be settled
    // in the constructor.
    btnEditHotTip->setVisible(canEditFromViewer(m_context.rights, m_tip.status, m_tip.manager));
    edTipBody->moveCursor(QTextCursor::Start);
    return true;
}

void TViewHotTipDlg::ShowHotTip(qint64 hotTipsId)
{
    if (LoadHotTip(hotTipsId))
        exec();
}

void TViewHotTipDlg::RzListView1DblClick()
{
    // The slot ignores the index the signal carries and asks the view, so it can also be called
    // directly.
    const QModelIndex item = RzListView1->currentIndex();
    if (!item.isValid() || !m_context.launcher)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto opened = openAttachment(*m_context.launcher, m_context.serverFolder, item.data(AttachmentLocationRole).toString());
    // Override cursors stack, so each set needs its restore; it comes before the error box, which
    // would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!opened && m_context.prompter)
        m_context.prompter->error(messageCaption(), opened.error());
}

void TViewHotTipDlg::btnEditHotTipClick()
{
    hide();
    {
        // The editor hangs on the viewer's parent because the viewer itself is hidden, and the
        // block destroys it before the viewer returns.
        THotTipsEditor editor(m_context, parentWidget());
        // The link once took no lock; now a tip another user edits opens read-only.
        if (editor.EditHotTip(m_tip.hotTipsId, HotTipEditorModel::LockPolicy::OrReadOnly))
            editor.exec();
    }
    // This also runs when EditHotTip refused. The viewer closes instead of reloading, so m_tip
    // still holds the values from before the edit.
    show();
    accept();
}

TfrmHotTipReports::TfrmHotTipReports(HotTipContext context, const QString &tipId, QWidget *parent)
    : QDialog(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("TfrmHotTipReports"));
    setWindowTitle(QStringLiteral("Print Hot Tips"));
    chkMemo = new QCheckBox(QStringLiteral("Print &Memo"), this);
    chkMemo->setChecked(true);
    chkPerPage = new QCheckBox(QStringLiteral("Print hot tips on their own page"), this);
    chkPerPage->setChecked(true);
    chkKeyword = new QCheckBox(QStringLiteral("Print &Keywords"), this);
    chkKeyword->setChecked(true);
    chkAttachment = new QCheckBox(QStringLiteral("Print &Attachment Details"), this);
    chkAttachment->setChecked(true);
    chkPrintInactive = new QCheckBox(QStringLiteral("Print Inactive HotTips"), this);
    // Starts disabled to match the single-tip choice below, which is set before the signals are
    // connected and so does not run selectionChanged.
    chkPrintInactive->setEnabled(false);
    rbSingleTip = new QRadioButton(QStringLiteral("Print only hot tip"), this);
    rbSingleTip->setChecked(true);
    lblTipId = new QLabel(tipId, this);
    rbSearchTips = new QRadioButton(QStringLiteral("Print tips beginning with"), this);
    // The range starts from the same text as the single tip: with "100" the two choices offer tip
    // 100, or tips beginning with 100 until the user edits the box.
    edtSearch = new QLineEdit(tipId, this);
    const struct {
        QWidget *w;
        const char *name;
    } names[] = {{chkMemo, "chkMemo"}, {chkPerPage, "chkPerPage"}, {chkKeyword, "chkKeyword"}, {chkAttachment, "chkAttachment"},
                 {chkPrintInactive, "chkPrintInactive"}, {rbSingleTip, "rbSingleTip"}, {rbSearchTips, "rbSearchTips"},
                 {edtSearch, "edtSearch"}};
    for (const auto &n : names)
        n.w->setObjectName(QLatin1String(n.name));
    auto *grid = new QGridLayout;
    grid->addWidget(chkMemo, 0, 0);
    grid->addWidget(chkPerPage, 1, 0, 1, 2);
    grid->addWidget(chkKeyword, 2, 0);
    grid->addWidget(chkAttachment, 3, 0);
    grid->addWidget(chkPrintInactive, 4, 0);
    grid->addWidget(rbSingleTip, 5, 0);
    grid->addWidget(lblTipId, 5, 1);
    grid->addWidget(rbSearchTips, 6, 0);
    grid->addWidget(edtSearch, 6, 1);
    auto *buttons = new QDialogButtonBox(this);
    btnPrint = buttons->addButton(QStringLiteral("&Print"), QDialogButtonBox::ActionRole);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setDefault(true);
    btnPreview = buttons->addButton(QStringLiteral("Pre&view"), QDialogButtonBox::ActionRole);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmHotTipReports::btnPrintClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmHotTipReports::btnPreviewClick);
    connect(chkMemo, &QCheckBox::toggled, chkPerPage, &QCheckBox::setEnabled);
    // Switching the choice toggles both buttons and runs the slot twice; it recomputes from the
    // current state, so the repeat does no harm.
    connect(rbSingleTip, &QRadioButton::toggled, this, &TfrmHotTipReports::selectionChanged);
    connect(rbSearchTips, &QRadioButton::toggled, this, &TfrmHotTipReports::selectionChanged);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void TfrmHotTipReports::selectionChanged()
{
    chkPrintInactive->setEnabled(rbSearchTips->isChecked() && m_context.rights.supervisor);
}

PrintOptions TfrmHotTipReports::options() const
{
    PrintOptions o;
    o.memo = chkMemo->isChecked();
    // Disabling chkPerPage leaves its tick in place, so the memo box has to be tested again here.
    o.ownPage = chkPerPage->isChecked() && chkMemo->isChecked();
    o.keywords = chkKeyword->isChecked();
    o.attachments = chkAttachment->isChecked();
    // The tick survives disabling too: a supervisor who ticks it for a range and then returns to
    // the single tip gets includeInactive false.
    o.includeInactive = chkPrintInactive->isChecked() && chkPrintInactive->isEnabled();
    o.range = rbSearchTips->isChecked();
    o.tipText = o.range ? edtSearch->text() : lblTipId->text();
    return o;
}

Result<int> TfrmHotTipReports::build(QTextDocument &document) const
{
    // Unlike printTips, this fills the caller's document and returns a failure instead of showing
    // it.
    return buildPrintDocument(*m_context.connection, options(), document);
}

// Both go through the built-in Hot Tip listing of the internal reports.
void TfrmHotTipReports::printTips(bool preview)
{
    if (!m_context.prompter)
        return;
    // One snapshot feeds both the query and the layout flags, so they cannot disagree.
    const PrintOptions o = options();
    const FindQuery q = buildPrintQuery(o);
    client::reports::TdmReportsInternal reports(m_context.connection);
    // The dialog's parent is preferred as owner because btnPrintClick closes this dialog as soon
    // as printTips returns.
    reports.setOutput(client::reports::windowOutput(*m_context.prompter, parentWidget() ? parentWidget() : this));
    if (auto printed = reports.PrintHotTips(q.sql, preview, o.memo, o.keywords, o.attachments, o.ownPage, q.params); !printed)
        m_context.prompter->error(messageCaption(), printed.error());
}

// The dialog stays open after a preview, so the choices can be changed and tried again.
void TfrmHotTipReports::btnPreviewClick() { printTips(true); }

void TfrmHotTipReports::btnPrintClick()
{
    printTips(false);
    accept();
}

void ShowHotTipPrint(const HotTipContext &context, const QString &tipId, QWidget *parent)
{
    TfrmHotTipReports dialog(context, tipId, parent);
    dialog.exec();
}

} // namespace kv::hottips
