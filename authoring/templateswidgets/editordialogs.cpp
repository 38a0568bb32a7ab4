/*
 * Runs the editor's dialogs for find and replace, links, spelling, borders and spelling options.
 * Find and replace works directly on the document of the QTextEdit it is given, while the link,
 * border and setup dialogs change nothing themselves: their caller shows them and reads the result
 * back through link(), choice() or options(). The spelling dialog drives a SpellSession instead:
 * start() finds the first problem, and the answer buttons run through answered(), which applies
 * the answer, moves the session on and shows the next problem until none is left. The editor,
 * session and prompter are only referred to, so they have to outlive the dialogs that use them.
 */
#include "editordialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kv::authoring {

namespace {
const QString kSpellCaption = QStringLiteral("Spelling");
}

TFindReplaceDialog::TFindReplaceDialog(QTextEdit *editor, QWidget *parent) : QDialog(parent), m_editor(editor)
{
    setWindowTitle(tr("Find and Replace"));
    auto *form = new QFormLayout;
    edtFind = new QLineEdit(this);
    edtReplace = new QLineEdit(this);
    form->addRow(tr("Fi&nd what:"), edtFind);
    form->addRow(tr("Re&place with:"), edtReplace);
    chkMatchCase = new QCheckBox(tr("Match &case"), this);
    chkWholeWords = new QCheckBox(tr("Find &whole words only"), this);
    chkBackwards = new QCheckBox(tr("Search &up"), this);
    lblStatus = new QLabel(this);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(chkMatchCase);
    left->addWidget(chkWholeWords);
    left->addWidget(chkBackwards);
    left->addWidget(lblStatus);
    btnFindNext = new QPushButton(tr("&Find Next"), this);
    // Enter in a text field presses the default button, so typing a word and pressing Enter
    // searches and does not replace.
    btnFindNext->setDefault(true);
    btnReplace = new QPushButton(tr("&Replace"), this);
    btnReplaceAll = new QPushButton(tr("Replace &All"), this);
    auto *close = new QPushButton(tr("Close"), this);
    auto *right = new QVBoxLayout;
    for (QPushButton *b : {btnFindNext, btnReplace, btnReplaceAll, close})
        right->addWidget(b);
    right->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);
    connect(btnFindNext, &QPushButton::clicked, this, &TFindReplaceDialog::FindNextClick);
    connect(btnReplace, &QPushButton::clicked, this, &TFindReplaceDialog::ReplaceClick);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TFindReplaceDialog::ReplaceAllClick);
    // close() only hides a dialog that is not set to delete itself on closing, so the texts and
    // options are still there when it is shown again.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// Read afresh on every click, so a changed check box counts from the next search on. The values
// are matched to FindOptions by position: case, whole words, backwards.
FindOptions TFindReplaceDialog::options() const
{
    return {chkMatchCase->isChecked(), chkWholeWords->isChecked(), chkBackwards->isChecked()};
}

// textCursor() returns a copy, so the search moves only that copy. The editor gets it back on
// success alone; after a failed search its cursor and selection stay where they were.
void TFindReplaceDialog::FindNextClick()
{
    QTextCursor cursor = m_editor->textCursor();
    if (findNext(*m_editor->document(), cursor, edtFind->text(), options())) {
        m_editor->setTextCursor(cursor);
        lblStatus->clear();
    } else {
        lblStatus->setText(tr("\"%1\" was not found.").arg(edtFind->text()));
    }
}

// Hands the cursor back to the editor whatever the outcome, unlike FindNextClick().
void TFindReplaceDialog::ReplaceClick()
{
    QTextCursor cursor = m_editor->textCursor();
    const bool replaced = replaceCurrent(*m_editor->document(), cursor, edtFind->text(), edtReplace->text(), options());
    m_editor->setTextCursor(cursor);
    // The || binds tighter than the ?:, so the status is cleared when a text was replaced or when
    // the cursor holds a selection afterwards. Only with neither of them does "not found" appear.
    lblStatus->setText(replaced || cursor.hasSelection() ? QString() : tr("\"%1\" was not found.").arg(edtFind->text()));
}

void TFindReplaceDialog::ReplaceAllClick()
{
    const int n = replaceAll(*m_editor->document(), edtFind->text(), edtReplace->text(), options());
    // %n is filled with the count and lets a translation choose the plural form. No match is
    // reported as a count of 0, not as "not found".
    lblStatus->setText(tr("%n replacement(s) made.", nullptr, n));
}

THyperlinkDialog::THyperlinkDialog(const Hyperlink &link, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Hyperlink"));
    edtText = new QLineEdit(link.text, this);
    edtAddress = new QLineEdit(link.address, this);
    // The placeholder is only a hint and never part of text(): an untouched empty field gives an
    // empty address, and nothing here puts the scheme in front of a typed one.
    edtAddress->setPlaceholderText(QStringLiteral("http://"));
    auto *form = new QFormLayout;
    form->addRow(tr("&Text to display:"), edtText);
    form->addRow(tr("&Address:"), edtAddress);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnRemove = buttons->addButton(tr("&Remove Link"), QDialogButtonBox::DestructiveRole);
    // Only a link that already has an address can be removed; for a new one the button stays
    // disabled.
    btnRemove->setEnabled(!link.address.isEmpty());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with DestructiveRole triggers neither accepted nor rejected of the box, so it needs
    // its own connection. The flag is set before accept(), so that whoever reacts to the closing
    // already sees it. Removal therefore ends as Accepted, like OK.
    connect(btnRemove, &QPushButton::clicked, this, [this] {
        m_remove = true;
        accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// After "Remove Link" the address is empty whatever the field still shows, while the text is kept:
// removing the link from "Price list" gives an empty address with "Price list".
Hyperlink THyperlinkDialog::link() const
{
    return {m_remove ? QString() : edtAddress->text(), edtText->text()};
}

// Builds the widgets without showing a problem; start() has to be called before the dialog is
// shown.
TSpellCheckDialog::TSpellCheckDialog(SpellSession &session, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_session(session), m_prompter(prompter)
{
    setWindowTitle(kSpellCaption);
    lblProblem = new QLabel(this);
    edtChangeTo = new QLineEdit(this);
    lstSuggestions = new QListView(this);
    m_suggestions = new QStringListModel(this);
    lstSuggestions->setModel(m_suggestions);
    // The items of a QStringListModel are editable, so without this a double click would also open
    // an editor on the suggestion.
    lstSuggestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selection model belongs to the model set above, so this has to come after setModel();
    // setting another model later would lose the connection.
    connect(lstSuggestions->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) { edtChangeTo->setText(index.data().toString()); });
    // The button is created further down, which works because the lambda reads the member only
    // when it runs. The first click has already made the suggestion current and so copied it into
    // the field that Change reads.
    connect(lstSuggestions, &QListView::doubleClicked, this, [this] { btnChange->click(); });
    auto *left = new QVBoxLayout;
    left->addWidget(lblProblem);
    auto *changeLabel = new QLabel(tr("Change &to:"), this);
    changeLabel->setBuddy(edtChangeTo);
    auto *suggestionsLabel = new QLabel(tr("&Suggestions:"), this);
    suggestionsLabel->setBuddy(lstSuggestions);
    left->addWidget(changeLabel);
    left->addWidget(edtChangeTo);
    left->addWidget(suggestionsLabel);
    left->addWidget(lstSuggestions);
    btnChange = new QPushButton(tr("&Change"), this);
    btnChange->setDefault(true);
    btnChangeAll = new QPushButton(tr("Change A&ll"), this);
    btnIgnore = new QPushButton(tr("&Ignore"), this);
    btnIgnoreAll = new QPushButton(tr("I&gnore All"), this);
    btnAdd = new QPushButton(tr("&Add"), this);
    auto *close = new QPushButton(tr("Close"), this);
    auto *right = new QVBoxLayout;
    for (QPushButton *b : {btnChange, btnChangeAll, btnIgnore, btnIgnoreAll, btnAdd, close})
        right->addWidget(b);
    right->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);
    connect(btnChange, &QPushButton::clicked, this, [this] { answered([this] { m_session.change(edtChangeTo->text()); }); });
    connect(btnChangeAll, &QPushButton::clicked, this, [this] { answered([this] { m_session.changeAll(edtChangeTo->text()); }); });
    connect(btnIgnore, &QPushButton::clicked, this, [this] { answered([this] { m_session.ignore(); }); });
    connect(btnIgnoreAll, &QPushButton::clicked, this, [this] { answered([this] { m_session.ignoreAll(); }); });
    // A failed add is reported, and the check still moves on to the next problem.
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        answered([this] {
            if (auto added = m_session.add(); !added)
                m_prompter.error(kSpellCaption, added.error());
        });
    });
    // Closing early ends as Rejected, a completed check as Accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Call it before exec(): on false there is nothing to show and the dialog should not be opened.
bool TSpellCheckDialog::start()
{
    if (!m_session.next()) {
        m_prompter.information(kSpellCaption, tr("The spelling check is complete."));
        return false;
    }
    showNext();
    return true;
}

// Fills the widgets from the session's current problem and leaves them alone when there is none.
// The field to change to starts with the first suggestion, or with the word itself when there are
// no suggestions, ready for correction by hand: "teh" with "the" and "ten" starts as "the".
void TSpellCheckDialog::showNext()
{
    const auto &problem = m_session.current();
    if (!problem)
        return;
    switch (problem->kind) {
    case SpellSession::Kind::Misspelled: lblProblem->setText(tr("Not in dictionary: %1").arg(problem->word)); break;
    case SpellSession::Kind::Repeated: lblProblem->setText(tr("Repeated word: %1").arg(problem->word)); break;
    case SpellSession::Kind::DualCapitals: lblProblem->setText(tr("Two initial capitals: %1").arg(problem->word)); break;
    }
    m_suggestions->setStringList(problem->suggestions);
    // A misspelled word leaves both buttons enabled, a repeated word disables both, and two
    // initial capitals leave only Change All.
    btnAdd->setEnabled(problem->kind == SpellSession::Kind::Misspelled);
    btnChangeAll->setEnabled(problem->kind != SpellSession::Kind::Repeated);
    // A repeated word is deleted by Change with the field left empty.
    edtChangeTo->setText(problem->kind == SpellSession::Kind::Repeated ? QString()
                         : problem->suggestions.isEmpty()              ? problem->word
                                                                       : problem->suggestions.first());
    // Making the first row current also writes it into the field through currentChanged, so the
    // field stays empty for a repeated word only as long as that comes without suggestions.
    if (!problem->suggestions.isEmpty())
        lstSuggestions->setCurrentIndex(m_suggestions->index(0));
}

// The answer is applied before next(), because it refers to the current problem and next() moves
// on from it. When no problem is left, the message comes first and the dialog then closes, without
// a call to showNext().
void TSpellCheckDialog::answered(const std::function<void()> &answer)
{
    answer();
    if (!m_session.next()) {
        m_prompter.information(kSpellCaption, tr("The spelling check is complete."));
        accept();
        return;
    }
    showNext();
}

TBorderDialog::TBorderDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Borders"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Borders of the table or of the selected cells:"), this));
    // The order has to match BorderChoice, since choice() turns the position into the value and
    // setChoice() the value into the position. "Top" is third, so it stands for BorderChoice(2); a
    // new choice needs its button at the same position.
    for (const QString &text : {tr("Switch Borders &On"), tr("Switch Borders O&ff"), tr("&Top"), tr("&Left"), tr("&Right"),
                                tr("&Bottom"), tr("&Inner and Outer Borders")}) {
        // Radio buttons with the same parent exclude each other, so checking one clears the one
        // checked before.
        auto *button = new QRadioButton(text, this);
        choices << button;
        layout->addWidget(button);
    }
    choices.first()->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

BorderChoice TBorderDialog::choice() const
{
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i]->isChecked())
            return BorderChoice(i);
    return BorderChoice::On;
}

// The value has to be the position of an existing button, 0 to 6.
void TBorderDialog::setChoice(BorderChoice choice) { choices[int(choice)]->setChecked(true); }

// Works on the check boxes only and leaves the options passed in unchanged, so Cancel has nothing
// to undo. The first two boxes suppress findings when checked, the last two turn them on.
TSpellSetupDialog::TSpellSetupDialog(const SpellOptions &options, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Spell Check Setup"));
    chkInternet = new QCheckBox(tr("Ignore &internet addresses"), this);
    chkInternet->setChecked(options.ignoreInternetAddresses);
    chkAbbreviations = new QCheckBox(tr("Ignore &abbreviations (words in capitals)"), this);
    chkAbbreviations->setChecked(options.ignoreAbbreviations);
    chkRepeated = new QCheckBox(tr("Report &repeated words"), this);
    chkRepeated->setChecked(options.checkRepeatedWords);
    chkDualCapitals = new QCheckBox(tr("Report words with two initial &capitals"), this);
    chkDualCapitals->setChecked(options.checkDualCapitals);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    for (QCheckBox *c : {chkInternet, chkAbbreviations, chkRepeated, chkDualCapitals})
        layout->addWidget(c);
    layout->addWidget(buttons);
}

SpellOptions TSpellSetupDialog::options() const
{
    // Starts from a default SpellOptions, not from the options passed to the constructor. A new
    // option therefore needs a line both here and there, or it comes back with its default.
    SpellOptions o;
    o.ignoreInternetAddresses = chkInternet->isChecked();
    o.ignoreAbbreviations = chkAbbreviations->isChecked();
    o.checkRepeatedWords = chkRepeated->isChecked();
    o.checkDualCapitals = chkDualCapitals->isChecked();
    return o;
}

} // namespace kv::authoring
