#pragma once

// TCMCustomFormLayout: the layout of the custom contact fields on the tab
// pages of the client's contact window (settings group SACFLAYOUT), designed
// with the selection handle; and TCMCustomFieldLayoutAddEdit, the choice of
// one custom contact field.

#include <designers/designermodels.h>
#include <designers/stretchhandle.h>

#include <QDialog>
#include <QDomDocument>
#include <QLabel>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QListView;
class QTabBar;

namespace kv {
class TConfigureKelvaroSettings;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::config {

class TKelvaroData;
class TStretchHandleWidget;

class TCMCustomFieldLayoutAddEdit : public QDialog {
    Q_OBJECT
public:
    explicit TCMCustomFieldLayoutAddEdit(TKelvaroData &data, QWidget *parent = nullptr);
    void RemoveField(const QString &name);
    QString ContactField() const;
    // Selects that field and hides the prompt box.
    void setContactField(const QString &name);
    QString FieldType() const { return column(QStringLiteral("FIELD_TYPE")); }
    QString FieldSize() const;
    QString FieldCaption() const { return column(QStringLiteral("PROMPT")); }
    bool IncludeLabel() const;
    void setIncludeLabel(bool on);
    QListView *list() const { return m_list; }
    ContactFieldListModel *fields() const { return m_fields; }

private:
    QString column(const QString &name) const;

    TKelvaroData &m_data;
    ContactFieldListModel *m_fields = nullptr;
    QListView *m_list = nullptr;
    QCheckBox *m_label = nullptr;
};

// One item of the contact form's surface.
class TFormItem : public QLabel, public IHandleChild {
    Q_OBJECT
public:
    TFormItem(const QDomElement &element, QWidget *surface);
    QDomElement element() const { return m_element; }
    void dress();
    QRect itemBounds() const override { return geometry(); }
    void setItemBounds(const QRect &bounds) override { setGeometry(QRect(bounds.topLeft(), bounds.size().expandedTo(minimumSize()))); }
    const void *surface() const override { return parentWidget(); }

Q_SIGNALS:
    void pressed(TFormItem *item, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QDomElement m_element;
};

class TCMCustomFormLayout : public QDialog {
    Q_OBJECT
public:
    TCMCustomFormLayout(TKelvaroData &data, prompt::Prompter &prompter, QWidget *parent = nullptr);

    // Loads the layout (adding the contract tab when contract tracking is on
    // and the layout has none); false with the error shown when it cannot.
    bool load();
    // Loads, shows modally and on OK stores and saves the layout.
    bool Execute();
    QString layoutText() const { return m_doc.toString(-1); }
    QDomDocument &document() { return m_doc; }
    QTabBar *tabBar() const { return m_tabs; }
    QWidget *surface() const { return m_surface; }
    TStretchHandleWidget *handleWidget() const { return m_handle; }
    const std::vector<TFormItem *> &items() const { return m_items; }
    QAction *action(const QString &name) const;

    // The field choice (tests answer it): name, type, size, prompt; an empty
    // name for none.
    struct Choice {
        QString field, type, size, prompt;
    };
    std::function<Choice(const QStringList &placed)> chooseField;

    // A click on the empty surface with the current tool.
    void surfaceClicked(const QPoint &at);
    void selectItem(TFormItem *item, bool add);
    void clearSelection();
    void AddTabClick();
    void RenameTabClick();
    void DeleteTabClick();
    void EditItemClick();
    void DeleteItemClick();
    void StoreAllPositions();
    void store();
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tabChanged(int index);
    TFormItem *place(const QDomElement &element);
    void freeSurface();
    void updateTools();
    QStringList placedFields() const;
    Choice ChooseContactField(const QStringList &placed);

    TKelvaroData &m_data;
    prompt::Prompter &m_prompter;
    QDomDocument m_doc;
    QDomElement m_curTab;
    std::vector<QDomElement> m_tabElements;
    QTabBar *m_tabs = nullptr;
    QWidget *m_surface = nullptr;
    TStretchHandleWidget *m_handle = nullptr;
    std::vector<TFormItem *> m_items;
    bool m_switching = false;
};

} // namespace kv::config
