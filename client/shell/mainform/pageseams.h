#pragma once

// The pages and small windows of the main window that their own issues build,
// present as the smallest stand-ins that let the client start: the splash
// window and a page that only names itself.

#include <QLabel>
#include <QWidget>

#include <memory>

namespace kv::client {

// A page form of the main window: created on the page's first activation,
// then refreshed at each (the current queue's actRefresh, the history's
// actRefreshView, the dashboard's and the tasks page's RefreshPage, ...).
class IPageForm {
public:
    virtual ~IPageForm() = default;
    virtual void activatePage() = 0;
    // True when the page's list has a focused row (the inquiry actions act on it).
    virtual bool hasFocusedRow() const { return false; }
    // The key of the inquiry in the focused row; -1 for none or a page without inquiries.
    virtual int selectedInquiryId() const { return -1; }
};

// TSplashForm: the borderless picture window of the start-up.
class TSplashForm : public QLabel {
    Q_OBJECT
public:
    TSplashForm();
};

// A page whose form is built by a later issue.
class TPageSeam : public QWidget, public IPageForm {
    Q_OBJECT
public:
    TPageSeam(const QString &formName, QWidget *parent = nullptr);
    void activatePage() override { ++m_activations; }
    // How often the page was activated since it was created.
    int activations() const { return m_activations; }

private:
    int m_activations = 0;
};

} // namespace kv::client
