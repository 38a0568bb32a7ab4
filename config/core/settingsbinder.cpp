/*
 * Keeps a typed copy of chosen settings between a page and the settings store. Keys are bound
 * first, load() turns the store's text into values, and set() changes the value and the store
 * together while marking the key dirty. The dirty marks then decide which groups save() writes.
 */
#include "settingsbinder.h"

#include <foundation/booltext.h>
#include <settings/ikelvarosettings.h>

namespace kv::config {

// Until load() runs, the value is the default and counts as unchanged.
void SettingsBinder::bind(const QString &group, const QString &key, Kind kind, QVariant defaultValue)
{
    m_bindings.push_back({group, key, kind, defaultValue, defaultValue, false});
}

void SettingsBinder::load()
{
    for (Binding &b : m_bindings) {
        const QString text = m_settings.GetSetting(b.group, b.key);
        switch (b.kind) {
        case Kind::Text:
            // Empty text gives way to a default only when one was bound; otherwise the value is an
            // empty string.
            b.value = text.isEmpty() && b.defaultValue.isValid() ? b.defaultValue : QVariant(text);
            break;
        case Kind::Boolean:
            b.value = StrToBoolDef(text, b.defaultValue.toBool());
            break;
        case Kind::Integer: {
            bool ok = false;
            // " 42 " reads as 42, while "4x" or empty text gives the default, which is 0 when none
            // was bound.
            const int n = text.trimmed().toInt(&ok);
            b.value = ok ? QVariant(n) : QVariant(b.defaultValue.toInt());
            break;
        }
        }
        b.dirty = false;
    }
}

// The pointer goes into the vector, so a later bind() may invalidate it. If a key was bound twice,
// the first binding is found.
SettingsBinder::Binding *SettingsBinder::find(const QString &group, const QString &key)
{
    for (Binding &b : m_bindings)
        if (b.group.compare(group, Qt::CaseInsensitive) == 0 && b.key.compare(key, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

const SettingsBinder::Binding *SettingsBinder::find(const QString &group, const QString &key) const
{
    return const_cast<SettingsBinder *>(this)->find(group, key);
}

QVariant SettingsBinder::value(const QString &group, const QString &key) const
{
    const Binding *b = find(group, key);
    return b ? b->value : QVariant();
}

QString SettingsBinder::toText(const Binding &b) const
{
    switch (b.kind) {
    case Kind::Boolean:
        return BoolToSettingText(b.value.toBool());
    case Kind::Integer:
        return QString::number(b.value.toInt());
    case Kind::Text:
        break;
    }
    return b.value.toString();
}

bool SettingsBinder::set(const QString &group, const QString &key, const QVariant &value)
{
    Binding *b = find(group, key);
    if (!b)
        return false;
    // The value is brought to the bound kind first, so that value() and the stored text agree: for
    // an Integer key "12" becomes 12, and text that is no number becomes 0.
    b->value = b->kind == Kind::Boolean ? QVariant(value.toBool()) : b->kind == Kind::Integer ? QVariant(value.toInt()) : QVariant(value.toString());
    b->dirty = true;
    // Uses the group and key as they were bound, even if the caller spelt them in another case.
    m_settings.SetSetting(b->group, b->key, toText(*b));
    return true;
}

QStringList SettingsBinder::save()
{
    QStringList groups;
    for (Binding &b : m_bindings) {
        if (!b.dirty)
            continue;
        bool seen = false;
        // Groups differing only in case count as one: changed keys in "Mail" and "mail" cause one
        // write, under the spelling bound first.
        for (const QString &g : groups)
            seen = seen || g.compare(b.group, Qt::CaseInsensitive) == 0;
        if (!seen)
            groups << b.group;
        b.dirty = false;
    }
    for (const QString &g : groups)
        m_settings.SaveSettings(g);
    return groups;
}

void SettingsBinder::saveGroups(const QStringList &groups)
{
    for (const QString &g : groups) {
        for (Binding &b : m_bindings)
            if (b.group.compare(g, Qt::CaseInsensitive) == 0)
                b.dirty = false;
        m_settings.SaveSettings(g);
    }
}

bool SettingsBinder::modified() const
{
    for (const Binding &b : m_bindings)
        if (b.dirty)
            return true;
    return false;
}

} // namespace kv::config
