/*
 * Joins each page model with IWidgetTab, so that one object serves the inquiry window as a page
 * and the tab strip as a source of its widget. The constructors are inherited, which means a page
 * is made from TabServices alone and has no widget until PageWidget() is called. The page deletes
 * its widget in its destructor, and the QPointer members notice if a Qt parent has done so first.
 */
#pragma once

// The inquiry window's tab pages as widgets: each page class is its headless
// model (../tabs) plus the widget the tab strip embeds, made when the strip
// first asks for it and deleted with the page.

#include <tabs/contracttab.h>
#include <tabs/customtab.h>
#include <tabs/historytab.h>
#include <tabs/statustab.h>
#include <tabs/systemview.h>
#include <tabs/taskstab.h>
#include <windowwidgets/inquiryrecordform.h>

#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace kv::inquiry {

// Besides the widget this page keeps its grid and buttons as members, so that updateButtons() and
// focusedRow() can reach them outside PageWidget().
class TInqTab_Tasks final : public TInqTab_TasksModel, public IWidgetTab {
public:
    using TInqTab_TasksModel::TInqTab_TasksModel;
    ~TInqTab_Tasks() override;
    QWidget *PageWidget() override;

private:
    void updateButtons();
    int focusedRow() const;
    QPointer<QWidget> m_widget;
    // Plain pointers, unlike m_widget: they do not turn null when their widgets are destroyed, and
    // they are null until set.
    QTableView *m_grid = nullptr;
    QPushButton *m_open = nullptr, *m_add = nullptr, *m_refer = nullptr, *m_delete = nullptr, *m_unlink = nullptr;
};

class TInqTab_History final : public TInqTab_HistoryModel, public IWidgetTab {
public:
    using TInqTab_HistoryModel::TInqTab_HistoryModel;
    ~TInqTab_History() override;
    QWidget *PageWidget() override;

private:
    QPointer<QWidget> m_widget;
};

class TInqTab_InqStatus final : public TInqTab_InqStatusModel, public IWidgetTab {
public:
    using TInqTab_InqStatusModel::TInqTab_InqStatusModel;
    ~TInqTab_InqStatus() override;
    QWidget *PageWidget() override;

private:
    QPointer<QWidget> m_widget;
};

class TInqTab_SystemView final : public TInqTab_SystemViewModel, public IWidgetTab {
public:
    using TInqTab_SystemViewModel::TInqTab_SystemViewModel;
    ~TInqTab_SystemView() override;
    QWidget *PageWidget() override;

private:
    QPointer<QWidget> m_widget;
};

class TInqTab_Contract final : public TInqTab_ContractModel, public IWidgetTab {
public:
    using TInqTab_ContractModel::TInqTab_ContractModel;
    ~TInqTab_Contract() override;
    QWidget *PageWidget() override;

private:
    QPointer<QWidget> m_widget;
};

class TInqTab_Custom final : public TInqTab_CustomModel, public IWidgetTab {
public:
    using TInqTab_CustomModel::TInqTab_CustomModel;
    ~TInqTab_Custom() override;
    QWidget *PageWidget() override;

private:
    QPointer<QWidget> m_widget;
};

} // namespace kv::inquiry
