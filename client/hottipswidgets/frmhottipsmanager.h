#pragma once
// The manager (TFrmHotTipsManager, "Hot Tips Administrator") over
// HotTipManagerModel: the views the user's rights allow as tabs, the list
// through the client's grid support (layout "HTADMIN"), the search box with
// its two modes, the preview with the attachment browser, and New, Edit
// (under the tip's edit lock), Delete and Print.
#include <client/hottips/hottipmanager.h>

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class QTabBar;
class QTextEdit;
class QTimer;

namespace kv::grid {
class tGridSupport;
class IGridLayoutStore;
}
namespace kv::gridwidgets {
class TGridView;
}

namespace kv::hottips {

class TFrmAttachmentBrowser;

class TFrmHotTipsManager : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHotTipsManager(HotTipContext context, QWidget *parent = nullptr);
    ~TFrmHotTipsManager() override;

    void Refresh();
    HotTipManagerModel &model() { return m_model; }
    grid::tGridSupport &grid() { return *m_grid; }
    QString currentViewKey() const;
    // Focuses the row of a tip; false when it is not listed.
    bool selectTip(qint64 hotTipsId);

    QPushButton *BtnAdd, *btnNewEdit, *BtnDelete, *BtnPrint;
    QLineEdit *edSearch;
    QPushButton *btnKeywords, *btnTextSearch;
    QTabBar *tsViews;
    gridwidgets::TGridView *vstHotTips;
    QTextEdit *rve;
    TFrmAttachmentBrowser *browser;
    QPushButton *btnClose;

public Q_SLOTS:
    void Timer1Timer();
    void vstHotTipsFocusChanged();
    void BtnAddClick();
    void btnNewEditClick();
    void BtnDeleteClick();
    void BtnPrintClick();

private:
    void clearPreview();
    void error(const QString &text);

    HotTipContext m_context;
    HotTipManagerModel m_model;
    std::unique_ptr<grid::IGridLayoutStore> m_layouts; // the user's saved "HTADMIN" layout
    std::unique_ptr<grid::tGridSupport> m_grid;
    QTimer *Timer1;
};

void ShowHotTipsManager(const HotTipContext &context, QWidget *parent);

} // namespace kv::hottips
