#pragma once
// The main window's "Known Issues" command and what other windows of the
// client (the search window's hits, the inquiry window) call to show the
// known-issue list or one issue.
#include <bugs/bugcontext.h>
#include <links/linkservices.h>

#include <functional>

namespace kv::maindata {
class TMainData;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::mail {
class IMessageComposer;
}

class QWidget;

namespace kv::client {

class TMainForm;

class BugsActions {
public:
    BugsActions(TMainForm &form, maindata::TMainData &mainData, prompt::Prompter &prompter);

    void attach();
    // How the info base opens a hot tip by its number.
    void setHotTipOpener(std::function<void(const QString &tipId, QWidget *parent)> opener) { m_openHotTip = std::move(opener); }
    // Where attachments are stored and how they are launched.
    void setLinkServices(std::function<links::LinkServices()> services) { m_linkServices = std::move(services); }
    // The program's e-mail composer (asked each time; null: issues' "Send
    // EMail" stays disabled).
    void setComposer(std::function<mail::IMessageComposer *()> composer) { m_composer = std::move(composer); }
    // The inquiry viewer a known issue's linked inquiries use while the issue
    // was opened from an inquiry window.
    void setInquiryViewer(std::function<void(const QList<qint64> &inquiryIds, qint64 current)> viewer)
    {
        m_viewInquiries = std::move(viewer);
    }
    // Opens the composer with one notice per linked inquiry of the issue.
    void SendNotice(const bugs::BugNotice &notice, QWidget *parent) const;
    // For the logged-in user; raises when the rights cannot be read.
    bugs::BugContext context() const;

    // The list window. Errors are shown.
    void ShowList(QWidget *parent);
    // The list opened from an inquiry (for the inquiry window's command): its
    // description may fill the quick filter, and an opened issue links it in
    // one step. Errors are shown.
    void ShowListForInquiry(qint64 inquiryId, const QString &description, QWidget *parent);
    // The issue with that number in its window (read-only when another
    // opener holds it). Errors are shown.
    void ShowIssue(const QString &bugName, QWidget *parent);
    // "Print Inquiry" with the number of that inquiry filled in.
    void ShowPrintInquiry(qint64 inquiryId, QWidget *parent);
    // The info base: categories, products, their tips and known issues.
    void ShowInfoBase(QWidget *parent);

private:
    TMainForm &m_form;
    maindata::TMainData &m_mainData;
    prompt::Prompter &m_prompter;
    std::function<void(const QString &tipId, QWidget *parent)> m_openHotTip;
    std::function<links::LinkServices()> m_linkServices;
    std::function<mail::IMessageComposer *()> m_composer;
    std::function<void(const QList<qint64> &inquiryIds, qint64 current)> m_viewInquiries;
};

} // namespace kv::client
