/*
 * Runs wizard pages that are described as lists of fields and actions rather than built by hand,
 * with values kept by field name. Entering a page reads the bound settings into those values, lets
 * the page adjust them in loaded(), then applies its rules. Each edit goes through setValue(),
 * which reapplies the rules and emits changed(), and moving on calls store() only while Next is
 * enabled. List pages add rows, with a selection that has to be dropped whenever row numbers
 * change. Menu pages pair a stored switch with a button that leads to another page.
 */
#include "settingsform.h"

#include "listrowsmodel.h"

#include <prompter/prompter.h>

#include <config/core/kelvarodata.h>
#include <foundation/booltext.h>
#include <secrets/secretbox.h>
#include <settings/kelvarosettings.h>

namespace kv::config {

SettingsFormPage::SettingsFormPage(const QString &className, const PageContext &context) : WizardPage(className, context) {}

void SettingsFormPage::addField(FormField f)
{
    // The items are copied out before the move below empties f. From then on items() reads this
    // copy, so setItems() can replace the choices without touching the field.
    if (!f.items.isEmpty())
        m_items.insert(f.name, f.items);
    m_fields << std::move(f);
}

void SettingsFormPage::addAction(const QString &name, const QString &caption, const QString &section)
{
    m_actions << FormAction{name, caption, section};
}

void SettingsFormPage::setButtons(const QString &next, int nextImage, const QString &back, int backImage)
{
    // Only remembered here; SetWizardManager() applies them on entry, and an empty caption leaves
    // that wizard button as it was.
    m_next = next;
    m_nextImage = nextImage;
    m_back = back;
    m_backImage = backImage;
}

QStringList SettingsFormPage::sections() const
{
    // Sections come in order of first appearance, fields before actions, so a section that holds
    // only actions lands after those of the fields.
    QStringList out;
    for (const FormField &f : m_fields)
        if (!f.section.isEmpty() && !out.contains(f.section))
            out << f.section;
    for (const FormAction &a : m_actions)
        if (!a.section.isEmpty() && !out.contains(a.section))
            out << a.section;
    return out;
}

const FormField *SettingsFormPage::field(const QString &name) const
{
    for (const FormField &f : m_fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

int SettingsFormPage::index(const QString &name) const
{
    // -1 means there is no value at all; a value that is not a number gives 0.
    const QVariant v = m_values.value(name);
    return v.isValid() ? v.toInt() : -1;
}

QStringList SettingsFormPage::items(const QString &name) const { return m_items.value(name); }

void SettingsFormPage::setItems(const QString &name, const QStringList &items) { m_items.insert(name, items); }

QList<models::CheckRow> SettingsFormPage::checkRows(const QString &name) const
{
    const QStringList texts = items(name);
    const QVariantList checks = value(name).toList();
    QList<models::CheckRow> rows;
    rows.reserve(texts.size());
    // The tick list may be shorter than the items: a missing entry reads as unticked. A header row
    // is never ticked, whatever the stored list says.
    for (int i = 0; i < texts.size(); ++i) {
        const bool header = isHeaderItem(name, i);
        rows.append({texts.at(i), !header && checks.value(i).toBool(), header});
    }
    return rows;
}

void SettingsFormPage::setItemChecked(const QString &name, int item, bool on)
{
    if (item < 0 || item >= items(name).size() || isHeaderItem(name, item))
        return;
    // The list is padded first so that the index exists: ticking item 3 of 5 on an empty list
    // gives false, false, false, true, false. Going through setValue() runs the rules as for any
    // other edit.
    QVariantList checks = value(name).toList();
    while (checks.size() < items(name).size())
        checks << false;
    checks[item] = on;
    setValue(name, checks);
}

void SettingsFormPage::setEnabled(const QString &name, bool on)
{
    if (on)
        m_disabled.remove(name);
    else
        m_disabled.insert(name);
}

void SettingsFormPage::setVisible(const QString &name, bool on)
{
    if (on)
        m_hidden.remove(name);
    else
        m_hidden.insert(name);
}

void SettingsFormPage::setFlagged(const QString &name, bool on)
{
    if (on)
        m_flagged.insert(name);
    else
        m_flagged.remove(name);
}

void SettingsFormPage::enableNext(bool on)
{
    // Kept even without a manager, because NextPageEvent() uses it to decide whether to store.
    m_nextEnabled = on;
    if (hasManager())
        manager().EnableNext(on);
}

QString SettingsFormPage::setting(const QString &group, const QString &key) const
{
    return data().Settings().GetSetting(group, key);
}

void SettingsFormPage::setSetting(const QString &group, const QString &key, const QString &value)
{
    data().Settings().SetSetting(group, key, value);
}

void SettingsFormPage::saveGroups(const QStringList &groups)
{
    if (m_binder)
        m_binder->saveGroups(groups);
    else
        for (const QString &g : groups)
            data().Settings().SaveSettings(g);
    m_savedGroups = groups;
}

QString SettingsFormPage::seal(const QString &plain) const
{
    // A secret is never stored in the clear: a key that cannot be made
    // stores nothing rather than the plain text, and says so.
    auto sealed = secrets::protectSecret(data().ServerDir(), plain);
    if (!sealed) {
        prompter().error(QStringLiteral("KvConfig"), QStringLiteral("The password cannot be stored protected: %1").arg(sealed.error()));
        return QString();
    }
    return sealed.value();
}

QString SettingsFormPage::unseal(const QString &stored) const
{
    // A stored secret that cannot be revealed comes back as empty text, with no message.
    auto plain = secrets::revealSecret(data().ServerDir(), stored);
    return plain ? plain.value() : QString();
}

void SettingsFormPage::load()
{
    // Every bound field is registered before the single load(), and only then are values copied
    // out in the form the page uses. A fresh binder is made each time the page is entered.
    m_binder = std::make_unique<SettingsBinder>(data().Settings());
    SettingsBinder &binder = *m_binder;
    for (const FormField &f : m_fields) {
        if (f.group.isEmpty())
            continue;
        switch (f.type) {
        case FieldType::Check:
            binder.bind(f.group, f.key, SettingsBinder::Kind::Boolean, f.defaultValue.isValid() ? f.defaultValue : QVariant(false));
            break;
        case FieldType::Choice:
        case FieldType::Radio:
            binder.bind(f.group, f.key, SettingsBinder::Kind::Integer, f.defaultValue.isValid() ? f.defaultValue : QVariant(-1));
            break;
        case FieldType::Number:
            binder.bind(f.group, f.key, SettingsBinder::Kind::Integer, f.defaultValue);
            break;
        default:
            binder.bind(f.group, f.key, SettingsBinder::Kind::Text, f.defaultValue);
        }
    }
    binder.load();
    for (const FormField &f : m_fields) {
        if (f.group.isEmpty()) {
            // A field without a group belongs to no setting, so what was entered on an earlier
            // visit is kept and only a missing value is seeded. Check, Choice, Radio and CheckList
            // fields start blank here even if they declare a default.
            if (!m_values.contains(f.name))
                m_values.insert(f.name, f.type == FieldType::Check ? QVariant(0)
                                        : (f.type == FieldType::Choice || f.type == FieldType::Radio) ? QVariant(-1)
                                        : f.type == FieldType::CheckList ? QVariant(QVariantList())
                                                                         : (f.defaultValue.isValid() ? f.defaultValue : QVariant(QString())));
            continue;
        }
        const QVariant v = binder.value(f.group, f.key);
        switch (f.type) {
        case FieldType::Check:
            // Ticks use Qt's check states, 2 for checked and 0 for unchecked. Storing tests for
            // exactly 2, so a partial state of 1 is saved as off.
            m_values.insert(f.name, v.toBool() ? 2 : 0);
            break;
        case FieldType::Choice:
        case FieldType::Radio:
            m_values.insert(f.name, v.toInt());
            break;
        case FieldType::Number:
            m_values.insert(f.name, QString::number(v.toInt()));
            break;
        case FieldType::Secret:
            m_values.insert(f.name, unseal(v.toString()));
            break;
        default:
            m_values.insert(f.name, v.toString());
        }
    }
}

QString SettingsFormPage::storedText(const FormField &f) const
{
    const QVariant v = m_values.value(f.name);
    switch (f.type) {
    case FieldType::Check:
        return BoolToSettingText(v.toInt() == 2);
    case FieldType::Choice:
    case FieldType::Radio:
        return QString::number(v.toInt());
    case FieldType::Number: {
        bool ok = false;
        // " 25 " is stored as 25; empty text or "abc" falls back to the field's default, or to 0
        // if it has none.
        const int n = v.toString().trimmed().toInt(&ok);
        return QString::number(ok ? n : f.defaultValue.toInt());
    }
    case FieldType::Secret:
        return seal(v.toString());
    default:
        return v.toString();
    }
}

void SettingsFormPage::storeBound(const QStringList &only)
{
    // An empty list of names means every bound field. This only sets the values; saving the groups
    // is a separate call to saveGroups().
    for (const FormField &f : m_fields) {
        if (f.group.isEmpty() || !(only.isEmpty() || only.contains(f.name)))
            continue;
        // The binder writes the value in its kind's form ("-1"/"0", whole
        // numbers); a secret goes in sealed.
        const QVariant v = m_values.value(f.name);
        QVariant bound;
        switch (f.type) {
        case FieldType::Check:
            bound = v.toInt() == 2;
            break;
        case FieldType::Choice:
        case FieldType::Radio:
            bound = v.toInt();
            break;
        default:
            bound = storedText(f);
        }
        // Without a binder, or when it does not accept the value, the text form is written
        // straight to the settings.
        if (!m_binder || !m_binder->set(f.group, f.key, bound))
            setSetting(f.group, f.key, storedText(f));
    }
}

void SettingsFormPage::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    // The buttons are set before loaded() runs, so a page can still change them there.
    if (!m_next.isEmpty())
        manager.SetNextButton(m_next, m_nextImage);
    if (!m_back.isEmpty())
        manager.SetBackButton(m_back, m_backImage);
    // The flag covers load() and loaded() only; it is cleared before the rules run on the complete
    // set of values.
    m_loading = true;
    load();
    loaded();
    m_loading = false;
    applyRules();
}

void SettingsFormPage::setValue(const QString &name, const QVariant &value)
{
    // The value is stored first so that changedBy() and applyRules() see the new one. An
    // applyRules() that calls setValue() unconditionally would recurse without end.
    m_values.insert(name, value);
    changedBy(name);
    applyRules();
    Q_EMIT changed();
}

void SettingsFormPage::trigger(const QString &action)
{
    // Only a declared action that is both enabled and visible runs; anything else is ignored.
    for (const FormAction &a : m_actions)
        if (a.name == action && isEnabled(action) && isVisible(action)) {
            actionTriggered(action);
            return;
        }
}

void SettingsFormPage::NextPageEvent()
{
    if (m_nextEnabled)
        store();
}

// ListPage

void ListPage::setRows(QList<Row> rows)
{
    // Old row numbers mean nothing in the new list, so the selection is dropped. Unlike
    // removeRow(), this neither applies the rules nor emits changed(); that is left to the caller.
    m_rows = std::move(rows);
    ++m_rowsVersion;
    m_selected = -1;
    m_selection.clear();
}

ListRowsModel *ListPage::model()
{
    if (!m_model)
        m_model = new ListRowsModel(*this, this);
    return m_model;
}

void ListPage::setSelected(int row)
{
    // A row out of range clears the selection. This is the quiet form: select() also calls
    // rowSelected(), applies the rules and emits changed().
    m_selected = row >= 0 && row < m_rows.size() ? row : -1;
    m_selection = m_selected >= 0 ? QList<int>{m_selected} : QList<int>{};
}

void ListPage::select(int row)
{
    setSelected(row);
    rowSelected(m_selected);
    applyRules();
    Q_EMIT changed();
}

void ListPage::selectRows(const QList<int> &rows, int current)
{
    if (!m_multiSelect) {
        select(current >= 0 ? current : rows.isEmpty() ? -1 : rows.last());
        return;
    }
    QList<int> valid;
    for (int r : rows)
        if (r >= 0 && r < m_rows.size() && !valid.contains(r))
            valid << r;
    // Chosen before sorting, so the fallback is the last row given, not the highest. With 6 rows,
    // {4, 1, 4, 9} and current 9 keep {4, 1}, make 1 current and end as {1, 4}.
    if (!valid.contains(current))
        current = valid.isEmpty() ? -1 : valid.last();
    std::sort(valid.begin(), valid.end());
    m_selection = valid;
    m_selected = current;
    rowSelected(m_selected);
    applyRules();
    Q_EMIT changed();
}

void ListPage::activate(int row)
{
    select(row);
    // select() turns a bad row into -1, so activated() only ever gets a row that exists.
    if (m_selected >= 0)
        activated(m_selected);
}

void ListPage::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Children go with their parent; later parents move up.
    QList<Row> kept;
    // Maps old row numbers to new ones. Removing row 0 from parent 0, child 1, parent 2, child 3
    // keeps old rows 2 and 3 as 0 and 1, and the child's parent changes from 2 to 0. Only direct
    // children are matched.
    QList<int> newIndex(m_rows.size(), -1);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i == row || m_rows.at(i).parent == row)
            continue;
        newIndex[i] = int(kept.size());
        kept << m_rows.at(i);
    }
    for (Row &r : kept)
        if (r.parent >= 0)
            r.parent = newIndex.at(r.parent);
    m_rows = kept;
    ++m_rowsVersion;
    m_selected = -1;
    m_selection.clear();
    applyRules();
    Q_EMIT changed();
}

int ListPage::rowOf(qint64 id, int parent) const
{
    // A parent of -2 matches under any parent, while -1 matches only rows whose parent is -1. The
    // first match wins.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id && (parent == -2 || m_rows.at(i).parent == parent))
            return i;
    return -1;
}

void ListPage::applyRules()
{
    // A page that overrides applyRules() has to call this one too, or these buttons stop following
    // the selection.
    for (const QString &a : m_needsSelection)
        setEnabled(a, m_selected >= 0);
}

// MenuPage

void MenuPage::addFeature(const QString &caption, const QString &description, const QString &switchName,
                          const QString &switchCaption, const QString &group, const QString &key, const QString &button,
                          const QString &target, const QString &buttonCaption)
{
    // The caption doubles as the section name, which keeps note, switch and button together. The
    // note has no group, so it is never loaded from or stored to the settings.
    if (!description.isEmpty())
        addField({switchName + QStringLiteral("Note"), description, FieldType::Note, {}, {}, {}, {}, caption});
    addField({switchName, switchCaption, FieldType::Check, group, key, false, {}, caption});
    // Without a target the feature is just a switch, with no button to configure it.
    if (!target.isEmpty()) {
        addAction(button, buttonCaption, caption);
        m_switchOf.insert(button, switchName);
        m_target.insert(button, target);
    }
}

void MenuPage::actionTriggered(const QString &name)
{
    if (!m_target.contains(name))
        return;
    // beforeConfigure() gets its chance before the page is left, and the return point is marked
    // before ShowPage() moves away from this page.
    beforeConfigure(name);
    manager().MarkReturnPoint();
    manager().ShowPage(m_target.value(name), true);
}

void MenuPage::applyRules()
{
    // Each button follows its switch, and trigger() ignores disabled actions, so a feature can be
    // configured only while it is ticked. Next stays enabled whatever is ticked.
    for (auto it = m_switchOf.cbegin(); it != m_switchOf.cend(); ++it)
        setEnabled(it.key(), checked(it.value()));
    enableNext(true);
}

} // namespace kv::config
