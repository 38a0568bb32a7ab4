#pragma once

// TInquiryTabDesignerDlg: the inquiry window's tab layout (settings group
// INQUIRYTABS) in a tab row and, for custom tabs, a design surface whose
// fields, memos, pick lists, buttons and captions are placed with the
// selection handle.

#include <designers/stretchhandle.h>
#include <designers/tabdocument.h>

#include <QDialog>
#include <QLabel>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QStackedWidget;
class QTabBar;

namespace kv {
class TConfigureKelvaroSettings;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::db {
class Connection;
}

namespace kv::config {

class TStretchHandleWidget;
class TKelvaroData;
class TInquiryTabStatusFields;
class TInquiryTabViewOptions;

// One item on the design surface: a label for a caption, a framed panel for a
// field or a button; it keeps its element.
class TSurfaceItem : public QLabel, public IHandleChild {
    Q_OBJECT
public:
    TSurfaceItem(const QDomElement &element, QWidget *surface);
    QDomElement element() const { return m_element; }
    void dress();

    QRect itemBounds() const override { return geometry(); }
    void setItemBounds(const QRect &bounds) override;
    const void *surface() const override { return parentWidget(); }

Q_SIGNALS:
    void pressed(TSurfaceItem *item, Qt::KeyboardModifiers modifiers, Qt::MouseButton button);
    void doubleClicked(TSurfaceItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QDomElement m_element;
};

class TInquiryTabDesignerDlg : public QDialog {
    Q_OBJECT
public:
    TInquiryTabDesignerDlg(TConfigureKelvaroSettings &settings, prompt::Prompter &prompter, QWidget *parent = nullptr);

    // Reads INQUIRYTABS (or the default document); false with an error shown
    // when the stored text cannot be read.
    bool load();
    InquiryTabDocument &document() { return m_doc; }
    QTabBar *tabBar() const { return m_tabs; }
    QWidget *surface() const { return m_surface; }
    TStretchHandleWidget *handleWidget() const { return m_handle; }
    const std::vector<TSurfaceItem *> &items() const { return m_items; }
    QAction *action(const QString &name) const;

    // The toolbar's and menus' commands.
    void NewTabClick();
    void EditTabClick();
    void RemoveTabClick();
    void MoveTab(int from, int to);
    void EditItemClick();
    void DeleteItemClick();
    void SnapToGridClick();
    // Adds an item at (x, y) of the surface, as a click with "Add Item" does.
    bool AddScreenItem(int x, int y);
    // Selection: without `add` the selection is cleared first.
    void selectItem(TSurfaceItem *item, bool add);
    void clearSelection();
    // The positions of the surface's items into their elements.
    void StorePositions();
    void SaveClick();

    // Hooks for the item dialogs, so tests can answer them; by default the
    // dialogs are shown modally.
    std::function<int()> askItemType;
    std::function<bool(QDomElement, bool isNew, QString *caption)> editField; // caption: "Include Caption" text or empty
    std::function<bool(QDomElement, bool isNew)> editButton;
    std::function<int(int usedMask)> askTabType; // -1 cancelled
    std::function<bool(TInquiryTabViewOptions &)> viewOptions;   // true for OK
    std::function<bool(TInquiryTabStatusFields &)> statusFields; // true for OK

    void reject() override;
    // Where the pick lists are kept.
    void setConnection(std::shared_ptr<db::Connection> connection) { m_connection = std::move(connection); }
    // The data module, for the field picker of the field editor (the
    // contact-manager link is loaded from it) and the view tabs' fields;
    // without one names are typed and a view tab's caption is asked alone.
    void setData(TKelvaroData *data) { m_data = data; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tabChanged(int index);
    void BuildSurface();
    TSurfaceItem *PlaceItem(const QDomElement &element);
    void freeSurface();
    void updateTools();
    int addTabToRow(int docIndex, bool select);
    void AddCustomTab();
    std::optional<QString> editViewTab(int view, const QString &caption);
    std::optional<QString> editStatusTab();
    bool EditFieldItem(QDomElement element, bool isNew, TSurfaceItem **labelOut);
    QLabel *addLabel(const QString &caption, int x, int y);

    TConfigureKelvaroSettings &m_settings;
    std::shared_ptr<db::Connection> m_connection;
    TKelvaroData *m_data = nullptr;
    prompt::Prompter &m_prompter;
    InquiryTabDocument m_doc;
    TabFeatures m_features;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_surface = nullptr;
    QLabel *m_preview = nullptr;
    TStretchHandleWidget *m_handle = nullptr;
    std::vector<TSurfaceItem *> m_items;
    QDomElement m_customTab;
    int m_curX = 0;
    int m_curY = 0;
    bool m_moving = false;
};

class TKelvaroData;

// Runs the designer modally over the program's settings and database.
void runInquiryTabDesigner(TKelvaroData &data, prompt::Prompter &prompter, QWidget *parent);

} // namespace kv::config
