#pragma once
// The finder (TFrmHotTipsFind) over HotTipFinder: search box, the six-column
// result list with the tip check boxes, the preview, the tag controls and the
// attachment browser. Tags outlive the window through the tagged list.
#include <client/hottips/hottipfinder.h>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTreeView;
class QWidget;

namespace kv::hottips {

class TFrmAttachmentBrowser;

class TFrmHotTipsFind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHotTipsFind(HotTipContext context, QWidget *parent = nullptr);
    ~TFrmHotTipsFind() override;

    void HideTagging();
    bool LoadByTipId(const QString &tipId);
    bool GotoHotTip(const QString &tipId);
    HotTipFinder &finder() { return *m_finder; }
    int focusedRow() const;
    void focusRow(int row);

    QLineEdit *edtSearch;
    QPushButton *btnFind;
    QCheckBox *cbxTagged;
    QTreeView *vstHotTips;
    QTextEdit *rtxMain;
    QCheckBox *chkTagMemo;
    QPushButton *btnTagAll, *btnClearTags, *btnPrint, *btnClose;
    QLabel *lblNewHotTip;
    QWidget *pnlTagged;
    TFrmAttachmentBrowser *browser;

public Q_SLOTS:
    void btnFindClick();
    void cbxTaggedClick();
    void vstHotTipsFocusChanged();
    void vstHotTipsDblClick();
    void chkTagMemoClick();
    void btnTagAllClick();
    void btnClearTagsClick();
    void BtnPrintClick();
    void lblNewHotTipClick();

protected:
    // Minimizing the finder minimizes the whole program (WMSysCommand).
    void changeEvent(QEvent *event) override;

private:
    void ClearPreview();
    void showChecks();

    HotTipContext m_context;
    std::unique_ptr<HotTipFinder> m_finder;
    bool m_taggingHidden = false;
};

// Opens the finder with `searchText` searched (HideTagging hides the tag
// controls), modally; the main window, the inquiry window and the e-mail
// composer call it.
void ShowHotTipsFind(const HotTipContext &context, const QString &searchText, bool hideTagging, QWidget *parent);
// Opens the finder on one tip, or tells that it cannot be found.
void ShowHotTipByNumber(const HotTipContext &context, const QString &tipId, QWidget *parent);

} // namespace kv::hottips
