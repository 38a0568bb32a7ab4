#pragma once

// The contract between the inquiry window and its tab pages. A page is any
// object deriving from ITabPage; the window asks for each optional interface
// with a dynamic cast and skips a page that lacks it. The record lists handed
// over are the window's own: a page adds, removes and edits records in them
// and the window writes them when the inquiry is saved.

#include <framework/orvdmframework.h>

#include <QDomElement>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace kv::cmlinks {
class IContract;
}

namespace kv::inquiry {

struct TabItem;
using RecordList = std::shared_ptr<data::IInterfaceList>;

class ITabPage {
public:
    virtual ~ITabPage() = default;
};

class IReadOnlyTab {
public:
    virtual ~IReadOnlyTab() = default;
    virtual bool GetReadOnly() const = 0;
    virtual void SetReadOnly(bool value) = 0;
};
class ISystemViewTab {
public:
    virtual ~ISystemViewTab() = default;
    virtual void SetViewId(const QString &viewId) = 0;
};
class IInquiryHolder {
public:
    virtual ~IInquiryHolder() = default;
    virtual void SetInquiry(const data::IInterfacePtr &inquiry) = 0;
};
class IInqDataHolder {
public:
    virtual ~IInqDataHolder() = default;
    virtual void SetInqData(const data::IInterfacePtr &inqData) = 0;
};
class IContactHolder {
public:
    virtual ~IContactHolder() = default;
    virtual void SetAltContactId(const QString &id) = 0;
    virtual void SetContactId(const QString &id) = 0;
};
class ILinkListHolder {
public:
    virtual ~ILinkListHolder() = default;
    virtual void SetDeletedLinks(const RecordList &list) = 0;
    virtual void SetLinks(const RecordList &list) = 0;
};
class ITimeLogListHolder {
public:
    virtual ~ITimeLogListHolder() = default;
    virtual void SetDeletedTimeLogs(const RecordList &list) = 0;
    virtual void SetTimeLogs(const RecordList &list) = 0;
};
class IContractHolder {
public:
    virtual ~IContractHolder() = default;
    virtual void SetContract(const std::shared_ptr<cmlinks::IContract> &contract) = 0;
};
class IRmaListHolder {
public:
    virtual ~IRmaListHolder() = default;
    virtual void SetDeletedRmas(const RecordList &list) = 0;
    virtual void SetRmas(const RecordList &list) = 0;
};
// The window's current category, product and contact name, as its header
// controls show them now (-1: none chosen).
class IGetCurrentCategoryProduct {
public:
    virtual ~IGetCurrentCategoryProduct() = default;
    virtual int GetCurrentCategory() const = 0;
    virtual int GetCurrentProduct() const = 0;
    virtual QString GetCurrentContactName() const = 0;
};
class ICategoryProductUser {
public:
    virtual ~ICategoryProductUser() = default;
    virtual void SetCategoryProductSource(IGetCurrentCategoryProduct *source) = 0;
};
class ITaskListHolder {
public:
    virtual ~ITaskListHolder() = default;
    virtual void SetDeletedTasks(const RecordList &list) = 0;
    virtual void SetResaveTasks(const RecordList &list) = 0;
    virtual void SetTasks(const RecordList &list) = 0;
    virtual void OpenTask(int taskId) = 0;
};
class ICustomTabLayout {
public:
    virtual ~ICustomTabLayout() = default;
    virtual void SetLayout(const QDomElement &element) = 0;
};
class ISaveableTab {
public:
    virtual ~ISaveableTab() = default;
    virtual void Save() = 0;
};
class IValidatingTab {
public:
    virtual ~IValidatingTab() = default;
    virtual bool Validate() = 0;
    virtual QString GetValidationMessage() const = 0;
};
class ITabRefresh {
public:
    virtual ~ITabRefresh() = default;
    virtual void Refresh() = 0;
};
// A list page the window asks to show its list again (after an e-mail was
// sent or an RMA created).
class IRefreshableList {
public:
    virtual ~IRefreshableList() = default;
    virtual void RefreshList() = 0;
};

// What the window offers a page besides records: its quick save (a launch
// button saves before it starts a program) and the notice that the page
// changed the inquiry's notes in memory (a task note appended to them), so
// the window shows them again.
class IInquiryQuickSave {
public:
    virtual ~IInquiryQuickSave() = default;
    virtual bool QuickSave() = 0;
};
class IQuickSaveUser {
public:
    virtual ~IQuickSaveUser() = default;
    // Handed each time the page is shown; the window outlives its pages.
    virtual void SetQuickSave(IInquiryQuickSave *window) = 0;
};
class IInquiryNotesNotice {
public:
    virtual ~IInquiryNotesNotice() = default;
    virtual void ReloadNotes() = 0;
};
class INotesNoticeUser {
public:
    virtual ~INotesNoticeUser() = default;
    // Handed at creation; the window outlives its pages.
    virtual void SetNotesNotice(IInquiryNotesNotice *window) = 0;
};

// What the window offers a page whose commands change the inquiry's time
// logs: the time worked worked out again (and shown), and its other pages
// refreshed (the window's ITabRefresh: every created page other than the
// current one that implements ITabRefresh).
class IInquiryTimeWorked {
public:
    virtual ~IInquiryTimeWorked() = default;
    virtual void UpdateTimeWorked() = 0;
};
class IWindowRefreshUser {
public:
    virtual ~IWindowRefreshUser() = default;
    // Handed at creation; the window outlives its pages.
    virtual void SetWindowRefresh(ITabRefresh *window, IInquiryTimeWorked *timeWorked) = 0;
};

// Makes the page of a tab item; nullptr for a kind no page class serves (the
// window then tells the user the type text and leaves the tab empty).
using TabPageFactory = std::function<std::unique_ptr<ITabPage>(const TabItem &item)>;

// The page makers of the client, one per tab kind ("tasks", "custom", "rma",
// ...; the kind of TabItem). Each subsystem registers the kinds it serves when
// the client is composed; the window's factory asks the maker of the tab's
// kind and gets nullptr for a kind nobody registered.
class TabPageRegistry {
public:
    // Replaces an earlier maker of the same kind.
    void add(const QString &kind, TabPageFactory maker);
    bool contains(const QString &kind) const;
    // A factory over this registry; it sees makers added later too.
    TabPageFactory factory() const;

private:
    std::shared_ptr<std::map<QString, TabPageFactory>> m_makers = std::make_shared<std::map<QString, TabPageFactory>>();
};

} // namespace kv::inquiry
