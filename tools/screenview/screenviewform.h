#pragma once

#include "screenviewer.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace kv::registry {
class Registry;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::screenview {

// The viewer's main window: tool bar, the normal and the fitted view on pages
// without tabs, and the read-only comment pane below them. Every action
// forwards to ScreenViewer and then shows its state.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `path` empty: the window reports the missing argument and closes.
    TForm1(const QString &path, prompt::Prompter &prompter, QWidget *parent = nullptr);
    ~TForm1() override;

    ScreenViewer *viewer() const { return m_viewer.get(); }
    QAction *action(const QString &name) const;
    bool fitToScreen() const;

    // Where the window's placement is kept per user (the user's registry,
    // "\Software\Orvanel\QNKV4\KvScreenView\Settings"); null keeps nothing.
    void setPlacementStore(registry::Registry *store) { m_placement = store; }
    void restorePlacement();

    // Shows the caption dialog; a test replaces it (returns nullopt for Cancel).
    using CaptionAsker = std::function<std::optional<QString>(const QString &current)>;
    void setCaptionAsker(CaptionAsker asker) { m_askCaption = std::move(asker); }

public Q_SLOTS:
    void FormShow();
    void SaveAs1Click();
    void First1Click();
    void Previous1Click();
    void Next1Click();
    void Last1Click();
    void Normal1Click();
    void FitToScreen1Click();
    void Edit1Click();
    void Delete1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void run(const Result<void> &result);
    void showState();

    prompt::Prompter &m_prompter;
    std::unique_ptr<ScreenViewer> m_viewer;
    CaptionAsker m_askCaption;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_normal = nullptr;
    QLabel *m_fit = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QToolButton *m_view = nullptr;
    registry::Registry *m_placement = nullptr;
};

} // namespace kv::screenview
