#pragma once
// The viewer (TViewHotTipDlg): one tip read-only with its keywords and
// attachments and, for users who may, the link into the editor; and the print
// dialog (TfrmHotTipReports) that prints or previews one tip or a range.
#include <client/hottips/hottiplists.h>
#include <client/hottips/hottipviewer.h>

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QTextDocument;

namespace kv::hottips {

class TViewHotTipDlg : public QDialog {
    Q_OBJECT
public:
    explicit TViewHotTipDlg(HotTipContext context, QWidget *parent = nullptr);

    // Loads the tip; false (after the warning) when it is gone. ShowHotTip
    // then shows the window modally.
    bool LoadHotTip(qint64 hotTipsId);
    void ShowHotTip(qint64 hotTipsId);
    const ViewedTip &tip() const { return m_tip; }

    QLabel *lblTipName;
    QLabel *btnEditHotTip;
    QTextBrowser *edTipBody;
    QGroupBox *grpAttachments;
    QListView *RzListView1;
    AttachmentListModel *attachmentRows;

public Q_SLOTS:
    void RzListView1DblClick();
    void btnEditHotTipClick();

private:
    HotTipContext m_context;
    ViewedTip m_tip;
};

class TfrmHotTipReports : public QDialog {
    Q_OBJECT
public:
    TfrmHotTipReports(HotTipContext context, const QString &tipId, QWidget *parent = nullptr);

    PrintOptions options() const;
    // Builds the printout of the current choices.
    [[nodiscard]] Result<int> build(QTextDocument &document) const;

    QCheckBox *chkMemo, *chkPerPage, *chkKeyword, *chkAttachment, *chkPrintInactive;
    QRadioButton *rbSingleTip, *rbSearchTips;
    QLabel *lblTipId;
    QLineEdit *edtSearch;
    QPushButton *btnPrint, *btnPreview, *btnCancel;

public Q_SLOTS:
    void btnPreviewClick();
    // The listing previewed in a window or sent to the default printer.
    void printTips(bool preview);
    void btnPrintClick();

private:
    void selectionChanged();
    HotTipContext m_context;
};

void ShowHotTipPrint(const HotTipContext &context, const QString &tipId, QWidget *parent);

} // namespace kv::hottips
