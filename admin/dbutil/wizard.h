#pragma once

// The page contract of KvDbUtil's host window: pages are widgets registered
// by name, shown one at a time in the host's page panel.

#include <QString>

class QWidget;

namespace kv::dbutil {

class IWizardManager {
public:
    virtual ~IWizardManager() = default;
    virtual void EnableNext(bool enabled) = 0;
    virtual void EnableBack(bool enabled) = 0;
    virtual void SetNextButton(const QString &caption, int imageIndex) = 0;
    virtual void ShowPage(const QString &pageName, bool markAsReturn, bool remember) = 0;
};

class IWizardPage {
public:
    virtual ~IWizardPage() = default;
    virtual void SetWizardManager(IWizardManager *manager) = 0;
    virtual QWidget *GetFormLink() = 0;
};

// Pages with a Next button.
class IWizardNextPage {
public:
    virtual ~IWizardNextPage() = default;
    virtual void GetNextPage() = 0;
};

// The page whose control gets the focus when shown (the login page).
class iWizardInitialFocus {
public:
    virtual ~iWizardInitialFocus() = default;
    virtual QWidget *initialFocus() = 0;
};

} // namespace kv::dbutil
