/*
 * Edits a note in a modal dialog set up from a request and hands back the text together with the
 * state of the append box. ask runs the dialog once and turns anything but acceptance into
 * nullopt, and asker wraps it for callers that know only the callback. Key presses of the memo
 * pass through the event filter, which sends the paste shortcut to pastePlain and leaves the rest
 * to normal handling.
 */
#include "addnotefrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::inquiry {

// The label is created inside the panel, so m_pnlInstructions has to stay declared before
// m_label1: members are initialised in the order of declaration.
TAddNoteFrm::TAddNoteFrm(const NoteRequest &request, QWidget *parent)
    : QDialog(parent), m_memo(new QPlainTextEdit(this)), m_pnlInstructions(new QWidget(this)),
      m_label1(new QLabel(request.instructions, m_pnlInstructions)), m_ckAppendToLinked(new QCheckBox(QStringLiteral("Append to Inquiry Notes"), this)),
      m_btnUpdate(new QPushButton(request.updateCaption, this))
{
    setWindowTitle(request.caption);
    setMinimumSize(200, 200);
    m_memo->setObjectName(QStringLiteral("memo_EditMemo"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setPlainText(request.text);
    // Key presses go to the memo while it has the focus, so the dialog sees them first only
    // through a filter.
    m_memo->installEventFilter(this);
    m_pnlInstructions->setObjectName(QStringLiteral("pnlInstructions"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    auto *panel = new QVBoxLayout(m_pnlInstructions);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(m_label1);
    m_pnlInstructions->setVisible(request.showInstructions);
    m_ckAppendToLinked->setObjectName(QStringLiteral("ckAppendToLinked"));
    m_ckAppendToLinked->setVisible(request.showAppendOption);
    m_btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    m_btnUpdate->setDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(m_btnUpdate, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ckAppendToLinked);
    buttons->addStretch();
    buttons->addWidget(m_btnUpdate);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pnlInstructions);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);
}

std::optional<NoteResult> TAddNoteFrm::ask(const NoteRequest &request, QWidget *parent)
{
    TAddNoteFrm dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.result();
}

NoteAsker TAddNoteFrm::asker(QWidget *parent)
{
    // The callback keeps the bare pointer, so the parent has to outlive it.
    return [parent](const NoteRequest &request) { return ask(request, parent); };
}

void TAddNoteFrm::ShowAppendOption() { m_ckAppendToLinked->setVisible(true); }

// The box is read even while hidden; it starts unchecked, so the answer is then false unless it
// was ticked before.
NoteResult TAddNoteFrm::result() const { return {m_memo->toPlainText(), m_ckAppendToLinked->isChecked()}; }

void TAddNoteFrm::pastePlain()
{
    QClipboard *clipboard = QApplication::clipboard();
    const auto text = notePasteText(clipboard->text());
    // When notePasteText gives nothing, the note, its selection and the clipboard all stay as they
    // are.
    if (!text)
        return;
    m_memo->insertPlainText(*text);
    clipboard->clear();
}

bool TAddNoteFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The type test has to come before the cast. Returning true ends the handling of the key, or
    // the memo would paste a second time in its own way.
    if (watched == m_memo && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        pastePlain();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAddNoteFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_memo->setFocus();
}

void TAddNoteFrm::changeEvent(QEvent *event)
{
    // Minimising the note minimises the whole application.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Hidden windows are skipped because showMinimized would bring them up. This dialog is
        // skipped as it is already minimised.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != this && top->isVisible())
                top->showMinimized();
    }
    QDialog::changeEvent(event);
}

} // namespace kv::inquiry
