#pragma once

// What the main window's pages share: the page-form interface, the splash
// window of the start-up and the empty page of a window composed without a
// form for a page (a test of the window alone).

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

// A page without a form of its own: it only counts its activations.
class TEmptyPage : public QWidget, public IPageForm {
    Q_OBJECT
public:
    TEmptyPage(const QString &formName, QWidget *parent = nullptr);
    void activatePage() override { ++m_activations; }
    // How often the page was activated since it was created.
    int activations() const { return m_activations; }

private:
    int m_activations = 0;
};

} // namespace kv::client
