#pragma once
// The editor's own dialogs over the document commands and the spelling
// session: find and replace, the hyperlink dialog, the spelling check and
// its setup.
#include <templates/editcommands.h>
#include <templates/spellsession.h>

#include <prompter/prompter.h>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QStringListModel;
class QTextEdit;

namespace kv::authoring {

// Find and replace on the editor's document; stays open beside the editor.
class TFindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindReplaceDialog(QTextEdit *editor, QWidget *parent = nullptr);

    QLineEdit *edtFind = nullptr;
    QLineEdit *edtReplace = nullptr;
    QCheckBox *chkMatchCase = nullptr;
    QCheckBox *chkWholeWords = nullptr;
    QCheckBox *chkBackwards = nullptr;
    QPushButton *btnFindNext = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnReplaceAll = nullptr;
    QLabel *lblStatus = nullptr;

public Q_SLOTS:
    void FindNextClick();
    void ReplaceClick();
    void ReplaceAllClick();

private:
    FindOptions options() const;
    QTextEdit *m_editor;
};

// The text and address of a link; "Remove Link" takes the link away.
class THyperlinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit THyperlinkDialog(const Hyperlink &link, QWidget *parent = nullptr);
    Hyperlink link() const;
    bool removeRequested() const { return m_remove; }

    QLineEdit *edtText = nullptr;
    QLineEdit *edtAddress = nullptr;
    QPushButton *btnRemove = nullptr;

private:
    bool m_remove = false;
};

// Checks the whole document, one problem at a time.
class TSpellCheckDialog : public QDialog {
    Q_OBJECT
public:
    TSpellCheckDialog(SpellSession &session, prompt::Prompter &prompter, QWidget *parent = nullptr);
    // Finds the first problem; false (with the message shown) when there is none.
    bool start();

    QLabel *lblProblem = nullptr;
    QLineEdit *edtChangeTo = nullptr;
    QListView *lstSuggestions = nullptr;
    QPushButton *btnChange = nullptr;
    QPushButton *btnChangeAll = nullptr;
    QPushButton *btnIgnore = nullptr;
    QPushButton *btnIgnoreAll = nullptr;
    QPushButton *btnAdd = nullptr;

private:
    void showNext();
    void answered(const std::function<void()> &answer);

    SpellSession &m_session;
    prompt::Prompter &m_prompter;
    QStringListModel *m_suggestions = nullptr;
};

// The borders of the table at the cursor: one of the "Select Borders"
// choices, the whole table on or off or one side of the chosen cells.
class TBorderDialog : public QDialog {
    Q_OBJECT
public:
    explicit TBorderDialog(QWidget *parent = nullptr);
    BorderChoice choice() const;
    void setChoice(BorderChoice choice);

    QList<QRadioButton *> choices; // in the order of BorderChoice
};

// The spelling options.
class TSpellSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSpellSetupDialog(const SpellOptions &options, QWidget *parent = nullptr);
    SpellOptions options() const;

    QCheckBox *chkInternet = nullptr;
    QCheckBox *chkAbbreviations = nullptr;
    QCheckBox *chkRepeated = nullptr;
    QCheckBox *chkDualCapitals = nullptr;
};

} // namespace kv::authoring
