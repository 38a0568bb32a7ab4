/*
 * Shows the tools' prompts as modal Qt dialogs over the current parent window and turns what the
 * user did into the tools' own types. A message box is built from a kind and a button set, and the
 * pressed button comes back as a PromptAnswer. The text and file prompts give nullopt when the
 * user cancels, so a caller can tell a cancel from an empty entry.
 */
#include "widgettoolprompter.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kv::tools {

PromptAnswer WidgetToolPrompter::message(PromptKind kind, const QString &caption, const QString &text,
                                         PromptButtons buttons)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case PromptKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case PromptKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    // Ok has no case of its own and lands here. In a Yes/No box an unlisted result counts as No,
    // so only a pressed Yes is taken as consent.
    default:
        return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
    }
}

std::optional<QString> WidgetToolPrompter::askText(const QString &caption, const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(m_parent, caption, QString(), initial, &ok);
    if (!ok)
        return std::nullopt;
    // An empty text confirmed with OK comes back as an empty string, not as nullopt.
    return text;
}

std::optional<QString> WidgetToolPrompter::saveFileName(const QString &caption, const QString &folder,
                                                        const QString &filter, const QString &defaultSuffix)
{
    QFileDialog dialog(m_parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix only to a name typed without one: with "txt", "report" becomes
    // "report.txt".
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace kv::tools
