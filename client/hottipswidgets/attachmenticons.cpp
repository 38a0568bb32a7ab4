/*
 * Gives attachment lists their file icons. The proxy forwards data requests to its source model,
 * except the decoration of column 0, for which it hands the row's location to a callback; the
 * cache looks an icon up once per extension and then reuses it.
 */
#include "attachmenticons.h"

#include <client/hottips/hottiproles.h>

#include <data/hottips/hottip.h>

#include <QFileIconProvider>
#include <QFileInfo>

namespace kv::hottips {

AttachmentIcons::AttachmentIcons(std::function<QIcon(const QString &)> iconFor, QObject *parent)
    : QIdentityProxyModel(parent), m_iconFor(std::move(iconFor))
{
}

QVariant AttachmentIcons::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DecorationRole || index.column() != 0 || !m_iconFor)
        return QIdentityProxyModel::data(index, role);
    return m_iconFor(QIdentityProxyModel::data(index, AttachmentLocationRole).toString());
}

QIcon LocationIconCache::iconFor(const QString &location)
{
    const QString ext = QFileInfo(location).suffix().toUpper();
    // Upper-casing makes "a.pdf" and "b.PDF" share the key ".PDF"; a location without a suffix
    // gets the empty key.
    const QString key = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    auto it = m_icons.find(key);
    if (it != m_icons.end())
        return *it;
    QFileIconProvider provider;
    const QIcon icon = isWebLocation(location) ? provider.icon(QFileIconProvider::Network) : provider.icon(QFileInfo(location));
    m_icons.insert(key, icon);
    return icon;
}

} // namespace kv::hottips
