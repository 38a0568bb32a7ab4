#pragma once

// "Search": a text searched in the inquiries' notes, the known issues and
// the published hot tips; the hits are listed newest first and previewed
// (an HTML page with the text marked, or the tip's text). The window opens
// nothing itself: after exec() returned Accepted the caller reads
// FoundKind() and FoundKey(). The search runs in steps from the event loop,
// so Stop answers at once and keeps the hits found so far.

#include <dialogs/searchmodel.h>

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTextEdit;
class QTimer;

namespace kv::inquiry {

class TFrmSearch : public QDialog {
    Q_OBJECT
public:
    // What the caller can open of the hits: inquiries (only the main window
    // can), hot tips and known issues (where their windows are reachable).
    struct Openable {
        bool inquiries = false;
        bool hotTips = false;
        bool knownIssues = false;
    };
    explicit TFrmSearch(DialogServices services, Openable openable, QWidget *parent = nullptr);
    // Inquiry hits only.
    TFrmSearch(DialogServices services, bool canOpenInquiries, QWidget *parent = nullptr)
        : TFrmSearch(std::move(services), Openable{canOpenInquiries, false, false}, parent)
    {
    }

    SearchModel &model() { return m_model; }
    QLineEdit *edtSearch() const { return m_edtSearch; }
    QPushButton *btnSearch() const { return m_btnSearch; }
    QPushButton *btnStop() const { return m_btnStop; }
    QPushButton *btnOpenInquiry() const { return m_btnOpen; }
    QListView *lbxFoundItems() const { return m_list; }
    QTextBrowser *browser() const { return m_browser; }
    QLabel *lblCount() const { return m_lblCount; }

    // 0 inquiry, 2 hot tip, 3 known issue; -1 before a hit was chosen.
    int FoundKind() const { return m_foundKind; }
    // An INQNO, a TIPID or a BUGNAME.
    QString FoundKey() const { return m_foundKey; }

    void BtnSearchClick();
    void BtnStopClick();
    // Shows hit `row` (-1: none) and sets the open button and the found kind and key.
    void chooseHit(int row);

private:
    void pump();
    void searchEnded();
    void findNext();

    DialogServices m_services;
    SearchModel m_model;
    Openable m_openable;
    int m_foundKind = -1;
    QString m_foundKey;
    int m_findFrom = 0;
    QLineEdit *m_edtSearch;
    QPushButton *m_btnSearch;
    QPushButton *m_btnStop;
    QCheckBox *m_chkInquiries;
    QCheckBox *m_chkKnownIssues;
    QCheckBox *m_chkHotTips;
    QListView *m_list;
    QStackedWidget *m_pages;
    QGroupBox *m_hotTipGroup;
    QTextEdit *m_memo;
    QGroupBox *m_htmlGroup;
    QTextBrowser *m_browser;
    QLabel *m_lblCount;
    QPushButton *m_btnOpen;
    QPushButton *m_btnClose;
    QPushButton *m_btnNext;
    QTimer *m_pump;
};

} // namespace kv::inquiry
