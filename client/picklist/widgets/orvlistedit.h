#pragma once

// The pick-list edit control: a line edit with a look-up button (also F2, and
// optionally the right mouse button) that completes typed text from its list
// and opens the look-up dialog. A thin widget over ListEditController; the
// control never refuses text (windows check it on OK with checkField()).

#include <QLineEdit>

#include <memory>

class QAction;

namespace kv::prompt {
class Prompter;
}

namespace kv::picklist {

class ListEditController;
class PickListStore;
class TListEditDlg;

class TorvListEdit : public QLineEdit {
    Q_OBJECT
public:
    // The store and the prompter must outlive the control.
    TorvListEdit(PickListStore &store, prompt::Prompter &prompter, QWidget *parent = nullptr);
    ~TorvListEdit() override;

    ListEditController &controller() { return *m_controller; }
    void setListTable(const QString &table);
    void setListField(const QString &field);
    void setAutoCreate(bool on);
    void setListMaxLength(int length);
    void setLookupOnRightClick(bool on);
    void SetPermissions(int flags);
    QAction *button() const { return m_button; }
    // The look-up dialog the control owns and reuses.
    TListEditDlg *lookupDialog() const { return m_dialog; }

public Q_SLOTS:
    void ButtonClick();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool lookup();
    void CompleteText(int key);

    std::unique_ptr<ListEditController> m_controller;
    QAction *m_button;
    TListEditDlg *m_dialog;
};

} // namespace kv::picklist
