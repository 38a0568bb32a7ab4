/*
 * Adjusts the style option of each cell from role values of the model, so a view shows state
 * without painting code of its own. The base class fills the option first; icon, text colour and
 * font are then overridden.
 */
#include "roledelegate.h"

#include <QApplication>

namespace kv::models {

RoleDelegate::RoleDelegate(Look look, QObject *parent) : QStyledItemDelegate(parent), m_look(look) {}

void RoleDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_look.iconRole && index.column() == m_look.iconColumn) {
        const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
        const bool on = index.data(m_look.iconRole).toBool();
        if (on || m_look.falseHasIcon) {
            option->icon = style->standardIcon(on ? m_look.iconWhenTrue : m_look.iconWhenFalse);
            option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }
    if (m_look.enabledRole) {
        // An invalid variant means the model gives no answer for this role, so the text keeps its
        // normal colour; a valid false greys it.
        const QVariant enabled = index.data(m_look.enabledRole);
        if (enabled.isValid() && !enabled.toBool())
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
    }
    if (m_look.boldRole && index.data(m_look.boldRole).toBool())
        option->font.setBold(true);
}

} // namespace kv::models
