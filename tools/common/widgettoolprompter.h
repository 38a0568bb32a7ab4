/*
 * Implements the tools' prompting interface with Qt widget dialogs that share one replaceable
 * parent window.
 */
#pragma once

#include "toolprompter.h"

class QWidget;

namespace kv::tools {

// Message boxes, an input dialog and a save-file picker over `parent`.
class WidgetToolPrompter : public ToolPrompter {
public:
    explicit WidgetToolPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    // Counts from the next dialog on. The window is not owned, so it must outlive the prompts
    // opened over it.
    void setParent(QWidget *parent) { m_parent = parent; }

    PromptAnswer message(PromptKind kind, const QString &caption, const QString &text, PromptButtons buttons) override;
    std::optional<QString> askText(const QString &caption, const QString &initial) override;
    std::optional<QString> saveFileName(const QString &caption, const QString &folder, const QString &filter,
                                        const QString &defaultSuffix) override;

private:
    QWidget *m_parent = nullptr;
};

} // namespace kv::tools
