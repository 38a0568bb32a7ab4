#pragma once

// The attachment lists' icons: a view-side proxy that gives column 0 the
// icon of the row's location (one per extension, a network icon for an
// address).

#include <QIcon>
#include <QIdentityProxyModel>

#include <functional>

namespace kv::hottips {

class AttachmentIcons : public QIdentityProxyModel {
public:
    // `iconFor` names the icon of a location.
    AttachmentIcons(std::function<QIcon(const QString &)> iconFor, QObject *parent);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::function<QIcon(const QString &)> m_iconFor;
};

// The system icon of a location's kind, cached by upper-case extension.
class LocationIconCache {
public:
    QIcon iconFor(const QString &location);

private:
    QHash<QString, QIcon> m_icons;
};

} // namespace kv::hottips
