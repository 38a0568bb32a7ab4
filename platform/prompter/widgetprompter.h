#pragma once

// The prompter of the programs: Qt message boxes, input dialogs and file
// dialogs over the given parent window (or the active window).

#include "prompter.h"

#include <QPointer>
#include <QWidget>

namespace kv::prompt {

class WidgetPrompter : public Prompter {
public:
    explicit WidgetPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    Answer message(Kind kind, const QString &caption, const QString &text, Buttons buttons) override;
    int choose(Kind kind, const QString &caption, const QString &text, const Choice &choice) override;
    std::optional<QString> askText(const QString &caption, const QString &prompt, const QString &initial) override;
    std::optional<QString> openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    std::optional<QString> saveFileName(const QString &caption, const QString &folder, const QString &filter) override;

private:
    QWidget *parent() const;
    QPointer<QWidget> m_parent;
};

} // namespace kv::prompt
