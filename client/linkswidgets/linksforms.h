/*
 * Declares one dialog and two tab pages that show link lists in a TLinksTable. The dialog owns its
 * model, whereas each tab is its own model by inheritance, so a call to an overridden setter
 * changes the data and refreshes the widget together. The private fill() methods are the single
 * way from model to screen, and code that changes a model by another path does not refresh the
 * list.
 */
#pragma once

// The windows of links: the main window's read-only "Links" dialog
// (TfrmLinks), the inquiry window's links tab (TInqTab_Links) and the contact
// links tab (TContactTabLinks), each a thin widget over its list model.

#include "linkstable.h"

#include <windowwidgets/inquiryrecordform.h>

#include <QDialog>
#include <QWidget>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace kv::links {

class TfrmLinks : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLinks(const LinkServices &services, QWidget *parent = nullptr);

    void SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry);
    // Changes made directly through this reference are not shown until the next fill(), which
    // SetInquiry() and the dialog's own controls trigger.
    LinksDialogModel &model() { return m_model; }
    TLinksTable *list() const { return lvLinks; }
    QRadioButton *inquiryButton() const { return rbInquiry; }
    QRadioButton *contactButton() const { return rbContact; }
    QPushButton *propertiesButton() const { return btnProperties; }

public Q_SLOTS:
    void btnPropertiesClick();

private:
    void fill();
    LinksDialogModel m_model;
    TLinksTable *lvLinks;
    QRadioButton *rbInquiry, *rbContact;
    QPushButton *btnProperties, *btnClose;
};

// QWidget has to stay the first base, because Qt's meta-object compiler expects the QObject side
// first. The overrides below call the InqLinksTabModel version by its qualified name and then
// refill.
class TInqTab_Links : public QWidget, public InqLinksTabModel, public inquiry::IWidgetTab {
    Q_OBJECT
public:
    explicit TInqTab_Links(const LinkServices &services, QWidget *parent = nullptr);

    QWidget *PageWidget() override { return this; }
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    void SetLinks(const inquiry::RecordList &list) override;
    void SetDeletedLinks(const inquiry::RecordList &list) override;
    void SetReadOnly(bool value) override;
    void RefreshList() override;

    TLinksTable *list() const { return lvLinks; }
    QComboBox *filterBox() const { return cbFilter; }
    QRadioButton *inquiryButton() const { return rbInquiry; }
    QRadioButton *contactButton() const { return rbContact; }
    QPushButton *launchButton() const { return btnLaunch; }
    QPushButton *newButton() const { return btnNew; }
    QPushButton *propertiesButton() const { return btnProperties; }
    QPushButton *deleteButton() const { return btnDelete; }

public Q_SLOTS:
    // Also runs on a double-click in the list, and works on the table's current row.
    void btnLaunchClick();
    void btnNewClick();
    void btnPropertiesClick();
    void btnDeleteClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The default -1 means keep the current row number as far as the list still reaches.
    void fill(int current = -1);
    void showButtons();

    // Null until the constructor has made the table; fill() returns at once while it is.
    TLinksTable *lvLinks = nullptr;
    QComboBox *cbFilter;
    QRadioButton *rbInquiry, *rbContact;
    QPushButton *btnLaunch, *btnNew, *btnProperties, *btnDelete;
};

class TContactTabLinks : public QWidget, public ContactLinksTabModel {
    Q_OBJECT
public:
    explicit TContactTabLinks(const LinkServices &services, QWidget *parent = nullptr);

    void SetContactId(const QString &id) override;
    TLinksTable *list() const { return grdLinks; }
    QComboBox *filterBox() const { return cbFilter; }
    QPushButton *launchButton() const { return btnLaunch; }
    QPushButton *newButton() const { return btnNew; }
    QPushButton *propertiesButton() const { return btnProperties; }
    QPushButton *deleteButton() const { return btnDelete; }

private:
    // Here -1 means the first row, not the present one as in TInqTab_Links.
    void fill(int current = -1);
    TLinksTable *grdLinks;
    QComboBox *cbFilter;
    QPushButton *btnLaunch, *btnNew, *btnProperties, *btnDelete;
};

} // namespace kv::links
