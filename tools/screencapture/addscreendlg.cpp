/*
 * Shows the cut-out and collects a comment for it; the caller runs the dialog and reads comment()
 * only after it was accepted.
 */
#include "addscreendlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::screencapture {

TAddScreenDlg::TAddScreenDlg(const QImage &capture, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddScreenDlg"));
    setWindowTitle(QStringLiteral("Screen Captured"));
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgCapture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumSize(360, 220);
    const QSize box(360, 220);
    // Scales down but never up, so a small cut-out keeps its sharp pixels. A cut-out of 1600 by
    // 400 is limited by its width and becomes 360 by 90, while one of 100 by 50 is shown as it is.
    const QImage shown = capture.width() > box.width() || capture.height() > box.height()
                             ? capture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : capture;
    picture->setPixmap(QPixmap::fromImage(shown));
    layout->addWidget(picture, 1);
    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName(QStringLiteral("memComment"));
    m_comment->setPlainText(QStringLiteral("Enter screen shot comment"));
    // With the prompt text selected and the focus set below, the first key typed replaces it. If
    // the user types nothing, the prompt itself is returned as the comment.
    m_comment->selectAll();
    m_comment->setMaximumHeight(90);
    layout->addWidget(m_comment);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_comment->setFocus();
}

QString TAddScreenDlg::comment() const { return m_comment->toPlainText(); }

} // namespace kv::screencapture
