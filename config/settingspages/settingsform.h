#pragma once

// The three shapes of the settings pages, so that each page is a short
// declaration of its controls and the keys behind them:
//
// - SettingsFormPage: a form of controls, each optionally bound to one key of
//   a settings group. Bound controls are read when the page is shown and are
//   written to the settings store's memory copy only when the page stores
//   (its Save or Next); the page then saves the groups it names, in its
//   order. Cancel therefore leaves the store as it was.
// - ListPage: a form with a list (or a two-level tree) of rows above it and
//   buttons that act on the selected row; the rows come from the database.
// - MenuPage: a form of feature switches, each with a description and a
//   "Configure" button that marks the page as the return point and opens the
//   feature's own page.
//
// One view (config/settingspageswidgets) shows all three from what the page
// declares; the page rules (enabling, visibility, the Next button) live here.

#include <itemmodels/checklistmodel.h>
#include <config/core/settingsbinder.h>

#include <config/core/wizard.h>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace kv::config {

class ListRowsModel;

enum class FieldType {
    Text,      // a line edit; value QString
    Number,    // a line edit for a whole number; value QString as typed
    Secret,    // a masked line edit; stored sealed; value QString (plain)
    Folder,    // a line edit with a folder button; value QString
    Memo,      // a multi-line edit; value QString
    Check,     // a check box; value int (Qt::CheckState: 0, 1 grayed, 2)
    Choice,    // a drop-down list of `items`; value int (index, -1 none)
    Radio,     // radio buttons of `items`; value int (index, -1 none)
    CheckList, // a list of `items` with check marks; value QVariantList of bool
    Color,     // a colour value as the system keeps it (32-bit); value int
    Note,      // a label; value QString (the text shown, `caption` when empty)
};

struct FormField {
    QString name{};    // the control's name ("edMins"); unique on the page
    QString caption{}; // caption or label beside the control
    FieldType type = FieldType::Text;
    QString group{};   // settings group; empty: not bound (the page fills and stores it)
    QString key{};
    QVariant defaultValue{}; // shown when the key is absent (or, for text, empty)
    QStringList items{};     // Choice, Radio, CheckList
    QString section{};       // the group box the control sits in; empty: none
    int maxLength = 0;       // the most characters an edit takes; 0: no limit
};

struct FormAction {
    QString name;
    QString caption;
    QString section;
};

class SettingsFormPage : public WizardPage {
    Q_OBJECT
public:
    SettingsFormPage(const QString &className, const PageContext &context);

    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override { return m_title; }

    const QList<FormField> &fields() const { return m_fields; }
    const QList<FormAction> &actions() const { return m_actions; }
    QStringList sections() const;
    const FormField *field(const QString &name) const;

    QVariant value(const QString &name) const { return m_values.value(name); }
    QString text(const QString &name) const { return m_values.value(name).toString(); }
    int index(const QString &name) const;
    bool checked(const QString &name) const { return m_values.value(name).toInt() == 2; }
    // A change the user made: the value, then the page's rules.
    void setValue(const QString &name, const QVariant &value);
    void setText(const QString &name, const QString &value) { setValue(name, value); }
    void setChecked(const QString &name, bool on) { setValue(name, on ? 2 : 0); }
    void trigger(const QString &action);

    bool isEnabled(const QString &name) const { return !m_disabled.contains(name); }
    bool isVisible(const QString &name) const { return !m_hidden.contains(name); }
    bool isFlagged(const QString &name) const { return m_flagged.contains(name); }
    QStringList items(const QString &name) const;
    // Items of a check list that head a group (shown, never checked).
    bool isHeaderItem(const QString &name, int item) const { return m_headers.value(name).contains(item); }
    // A check list's items with their checks, as a check list model shows them.
    QList<models::CheckRow> checkRows(const QString &name) const;
    // A check the user set on one item of a check list (headers take none).
    void setItemChecked(const QString &name, int item, bool on);
    // A label's colour ("red", "green", "navy"); empty: the normal colour.
    QString colour(const QString &name) const { return m_colours.value(name); }
    bool nextEnabled() const { return m_nextEnabled; }

    // The groups Save wrote, in order, in the last store (tests read it).
    const QStringList &savedGroups() const { return m_savedGroups; }

protected:
    // Declaring the page (in the constructor).
    void setTitle(const QString &title) { m_title = title; }
    void addField(FormField f);
    void addAction(const QString &name, const QString &caption, const QString &section = {});
    // Buttons set when shown; an empty caption keeps the host's.
    void setButtons(const QString &next, int nextImage, const QString &back = {}, int backImage = images::Cancel);

    // Hooks.
    // After the bound controls were read (fill unbound controls, adjust).
    virtual void loaded() {}
    // The rules: enabling, visibility, the Next button (after load and every change).
    virtual void applyRules() { enableNext(true); }
    virtual void changedBy(const QString &name) { Q_UNUSED(name) }
    virtual void actionTriggered(const QString &name) { Q_UNUSED(name) }
    // Save or Next: write the memory copy (storeBound() for the bound controls),
    // save groups, navigate.
    virtual void store() = 0;

    // For the hooks.
    void put(const QString &name, const QVariant &value) { m_values.insert(name, value); }
    void setEnabled(const QString &name, bool on);
    void setVisible(const QString &name, bool on);
    void setFlagged(const QString &name, bool on);
    void setItems(const QString &name, const QStringList &items);
    void setHeaderItems(const QString &name, const QList<int> &items) { m_headers.insert(name, items); }
    void setColour(const QString &name, const QString &colour) { m_colours.insert(name, colour); }
    void enableNext(bool on);
    // Writes every bound control (or those named) into the memory copy.
    void storeBound(const QStringList &only = {});
    // The text a bound control writes (the type's form; secrets sealed).
    QString storedText(const FormField &f) const;
    QString setting(const QString &group, const QString &key) const;
    void setSetting(const QString &group, const QString &key, const QString &value);
    // Saves the groups in this order.
    void saveGroups(const QStringList &groups);
    void refresh() { Q_EMIT changed(); }
    // The settings store's sealing of secrets for this server folder.
    QString seal(const QString &plain) const;
    QString unseal(const QString &stored) const;

private:
    void load();

    std::unique_ptr<SettingsBinder> m_binder;
    QString m_title;
    QList<FormField> m_fields;
    QList<FormAction> m_actions;
    QMap<QString, QVariant> m_values;
    QMap<QString, QStringList> m_items;
    QMap<QString, QList<int>> m_headers;
    QMap<QString, QString> m_colours;
    QSet<QString> m_disabled;
    QSet<QString> m_hidden;
    QSet<QString> m_flagged;
    QString m_next, m_back;
    int m_nextImage = images::Save;
    int m_backImage = images::Cancel;
    bool m_nextEnabled = true;
    bool m_loading = false;
    QStringList m_savedGroups;
};

// A form with rows above it. Rows are a flat list, or a two-level tree when
// rows name a parent row.
class ListPage : public SettingsFormPage {
    Q_OBJECT
public:
    struct Row {
        QStringList cells;
        qint64 id = 0;
        int parent = -1;        // index of the parent row; -1: a top row
        int background = -1;    // colour values as stored; -1: the normal colours
        int foreground = -1;
        bool marked = false;    // shown in bold (the default)
        bool expanded = false;
    };

    using SettingsFormPage::SettingsFormPage;

    const QStringList &columns() const { return m_columns; }
    const QList<Row> &rows() const { return m_rows; }
    bool isTree() const { return m_tree; }
    // The current row (-1: none). On a page that allows several rows to be
    // selected it is the row the user selected last.
    int selected() const { return m_selected; }
    void select(int row);
    // Pages that allow several rows at once.
    bool multiSelect() const { return m_multiSelect; }
    // The selected rows in list order (the current row alone on other pages).
    QList<int> selectedRows() const { return m_selection; }
    // The user selected these rows; `current` (one of them, or -1 for the
    // last given) becomes the current row. Other pages take only `current`.
    void selectRows(const QList<int> &rows, int current = -1);
    // Double click on a row.
    void activate(int row);
    // Sorting by a column header (pages that allow it).
    virtual void sortBy(int column) { Q_UNUSED(column) }
    int rowOf(qint64 id, int parent = -2) const;
    // Changes whenever the rows change (not when only the selection does).
    int rowsVersion() const { return m_rowsVersion; }
    // The rows as an item model; owned by the page.
    ListRowsModel *model();

protected:
    void setColumns(const QStringList &columns, bool tree = false)
    {
        m_columns = columns;
        m_tree = tree;
    }
    QList<Row> &mutableRows()
    {
        ++m_rowsVersion;
        return m_rows;
    }
    void setRows(QList<Row> rows);
    // Selects without the hooks (the page's own choice of row).
    void setSelected(int row);
    void removeRow(int row);
    void setMultiSelect(bool on) { m_multiSelect = on; }
    // Actions enabled only while a row is selected.
    void needsSelection(const QStringList &actions) { m_needsSelection = actions; }
    virtual void activated(int row) { Q_UNUSED(row) }
    // The user selected a row (-1: none).
    virtual void rowSelected(int row) { Q_UNUSED(row) }
    void applyRules() override;

private:
    QStringList m_columns;
    bool m_tree = false;
    QList<Row> m_rows;
    int m_rowsVersion = 0;
    int m_selected = -1;
    QList<int> m_selection;
    bool m_multiSelect = false;
    QStringList m_needsSelection;
    ListRowsModel *m_model = nullptr;
};

// Feature switches with their "Configure" buttons.
class MenuPage : public SettingsFormPage {
    Q_OBJECT
public:
    using SettingsFormPage::SettingsFormPage;

protected:
    // A group box `caption` holding the description, the switch (bound to
    // group/key) and, when `target` is not empty, a "Configure" button named
    // `button` that opens it.
    void addFeature(const QString &caption, const QString &description, const QString &switchName,
                    const QString &switchCaption, const QString &group, const QString &key, const QString &button,
                    const QString &target, const QString &buttonCaption = QStringLiteral("Configure"));
    // Before the target page opens (remember the scroll position, set a value).
    virtual void beforeConfigure(const QString &button) { Q_UNUSED(button) }
    void actionTriggered(const QString &name) override;
    // Every Configure button is enabled exactly while its switch is checked.
    void applyRules() override;
    QString switchOf(const QString &button) const { return m_switchOf.value(button); }

private:
    QMap<QString, QString> m_switchOf; // button -> switch
    QMap<QString, QString> m_target;   // button -> page
};

} // namespace kv::config
