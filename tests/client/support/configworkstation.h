#pragma once

#include "clientfixture.h"

#include <config/core/kelvarodata.h>
#include <config/core/wizardhost.h>
#include <config/widgets/mainform.h>
#include <prompter/scriptedprompter.h>

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kvtest {

// The administrator's workstation in a walk: KvConfig's own pages and views
// (as the program registers them) in its main window, over a connection of
// its own to a demo server folder, with a scripted prompter.
class ConfigWorkstation {
public:
    // The window is shown; nullptr (with a test failure) when the data
    // module does not start.
    static std::unique_ptr<ConfigWorkstation> open(const DemoServer &server, std::shared_ptr<kv::db::Connection> connection);
    ~ConfigWorkstation();

    kv::config::TKelvaroData &data() { return *m_data; }
    kv::config::WizardHost &host() { return *m_host; }
    kv::config::TfrmMainForm &window() { return *m_window; }
    kv::prompt::ScriptedPrompter &prompter() { return m_prompter; }
    // The view of the page shown.
    QWidget *view() const { return m_window->pageView(); }
    // A named control of the page shown (a test failure when there is none).
    template <typename W>
    W *child(const QString &name) const
    {
        W *w = view() ? view()->findChild<W *>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Types into an edit as a user would, over its old text.
    static void type(QLineEdit *edit, const QString &text);
    void type(const QString &edit, const QString &text) { type(child<QLineEdit>(edit), text); }

    // Logs in as "admin" through the login page; true when the hub shows.
    bool logIn(const QString &password);
    // The supervisor's check without the login page, for walks that start
    // at a page of their own.
    bool signIn(const QString &password);

private:
    ConfigWorkstation() = default;
    std::unique_ptr<kv::config::TKelvaroData> m_data;
    kv::config::PageRegistry m_pages;
    kv::prompt::ScriptedPrompter m_prompter;
    std::unique_ptr<kv::config::WizardHost> m_host;
    std::unique_ptr<kv::config::TfrmMainForm> m_window;
};

} // namespace kvtest
