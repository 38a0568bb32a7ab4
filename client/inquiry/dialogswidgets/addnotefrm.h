#pragma once

// "Add Note": a memo for a note text, reused with other captions and texts
// by its callers (NoteRequest). Ctrl+V pastes the clipboard as plain text.

#include <dialogs/notemodel.h>

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kv::inquiry {

class TAddNoteFrm : public QDialog {
    Q_OBJECT
public:
    explicit TAddNoteFrm(const NoteRequest &request = {}, QWidget *parent = nullptr);

    // Shows the dialog modally; nullopt when cancelled.
    static std::optional<NoteResult> ask(const NoteRequest &request, QWidget *parent = nullptr);
    // A NoteAsker over this dialog.
    static NoteAsker asker(QWidget *parent = nullptr);

    void ShowAppendOption();
    NoteResult result() const;
    QPlainTextEdit *memo() const { return m_memo; }
    // Ctrl+V: the clipboard's text as plain text in place of the selection;
    // the clipboard is emptied afterwards.
    void pastePlain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPlainTextEdit *m_memo;
    QWidget *m_pnlInstructions;
    QLabel *m_label1;
    QCheckBox *m_ckAppendToLinked;
    QPushButton *m_btnUpdate;
};

} // namespace kv::inquiry
