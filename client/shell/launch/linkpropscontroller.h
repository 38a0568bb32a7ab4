#pragma once

// The rules of the item properties dialog of the launch-pad and link lists
// (TLinkPropsDlg), without widgets: its two modes, when OK is offered and the
// checks OK makes.

#include <prompter/prompter.h>

#include <QString>

namespace kv::launchpad {

class LinkPropsController {
public:
    enum class Mode { LaunchItem, LinkItem };

    explicit LinkPropsController(prompt::Prompter &prompter) : m_prompter(prompter) {}

    void EditLaunchItem(bool allowUrl)
    {
        m_mode = Mode::LaunchItem;
        m_allowUrl = allowUrl;
    }
    void EditLinkItem() { m_mode = Mode::LinkItem; }

    Mode mode() const { return m_mode; }
    bool allowUrl() const { return m_allowUrl; }
    QString caption() const;
    QString targetLabel() const;
    bool parametersVisible() const { return m_mode == Mode::LaunchItem; }
    bool browseVisible() const { return m_mode == Mode::LaunchItem; }

    static bool okEnabled(const QString &description, const QString &target)
    {
        return !description.isEmpty() && !target.isEmpty();
    }
    // OK's checks; false after showing why (the dialog stays open).
    bool validate(const QString &target);
    // Where the browse dialog starts: the target's folder when it exists.
    static QString browseFolder(const QString &target);
    prompt::Prompter &prompter() { return m_prompter; }

private:
    prompt::Prompter &m_prompter;
    Mode m_mode = Mode::LaunchItem;
    bool m_allowUrl = false;
};

} // namespace kv::launchpad
