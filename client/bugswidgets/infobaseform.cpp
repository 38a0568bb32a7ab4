#include "infobaseform.h"

#include "bugdetailsform.h"

#include <prompter/prompter.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::bugs {

namespace {
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 2;

void addNodes(QStandardItem *parent, const QList<InfoBaseNode> &nodes)
{
    for (const InfoBaseNode &n : nodes) {
        auto *item = new QStandardItem(n.text);
        item->setEditable(false);
        item->setData(int(n.kind), kKindRole);
        item->setData(n.key, kKeyRole);
        addNodes(item, n.children);
        parent->appendRow(item);
    }
}
} // namespace

TfrmInfoBase::TfrmInfoBase(BugContext context, inquiry::NoteAsker asker, std::function<void(const QString &)> openHotTip, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_asker(std::move(asker)), m_openHotTip(std::move(openHotTip))
{
    setObjectName(QStringLiteral("TfrmInfoBase"));
    setWindowTitle(QStringLiteral("InfoBase"));
    tvInfoBase = new QTreeView;
    tvInfoBase->setObjectName(QStringLiteral("tvInfoBase"));
    tvInfoBase->setHeaderHidden(true);
    tvInfoBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree = new QStandardItemModel(this);
    tvInfoBase->setModel(m_tree);
    btnOpen = new QPushButton(QStringLiteral("&Open"));
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tvInfoBase, 1);
    layout->addLayout(buttons);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmInfoBase::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvInfoBase->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmInfoBase::selectionChanged);
    connect(tvInfoBase, &QTreeView::doubleClicked, this, [this] {
        if (btnOpen->isEnabled())
            btnOpenClick();
    });
    resize(520, 560);
    selectionChanged();
}

Result<void> TfrmInfoBase::load()
{
    auto nodes = loadInfoBase(*m_context.connection);
    if (!nodes)
        return nodes.failure();
    m_tree->clear();
    addNodes(m_tree->invisibleRootItem(), *nodes);
    selectionChanged();
    return {};
}

bool TfrmInfoBase::selectPath(const QStringList &texts)
{
    QModelIndex parent;
    QModelIndex found;
    for (const QString &t : texts) {
        found = QModelIndex();
        for (int row = 0; row < m_tree->rowCount(parent); ++row)
            if (m_tree->index(row, 0, parent).data().toString() == t)
                found = m_tree->index(row, 0, parent);
        if (!found.isValid())
            return false;
        tvInfoBase->expand(found);
        parent = found;
    }
    tvInfoBase->setCurrentIndex(found);
    return true;
}

void TfrmInfoBase::selectionChanged()
{
    const QModelIndex i = tvInfoBase->currentIndex();
    const int kind = i.isValid() ? i.data(kKindRole).toInt() : -1;
    btnOpen->setEnabled((kind == InfoBaseNode::HotTip && m_openHotTip) || kind == InfoBaseNode::KnownIssue);
}

void TfrmInfoBase::btnOpenClick()
{
    const QModelIndex i = tvInfoBase->currentIndex();
    if (!i.isValid())
        return;
    const int kind = i.data(kKindRole).toInt();
    const QString key = i.data(kKeyRole).toString();
    if (kind == InfoBaseNode::HotTip && m_openHotTip) {
        m_openHotTip(key);
    } else if (kind == InfoBaseNode::KnownIssue) {
        bool whole = false;
        const qint64 id = key.toLongLong(&whole);
        BugDetailsModel model(m_context);
        auto opened = whole ? model.open(id) : Result<void>(makeError(ErrorKind::InvalidInput, QStringLiteral("No known issue: ") + key));
        if (!opened) {
            if (m_context.prompter)
                m_context.prompter->error(messageCaption(), opened.failure().message);
        } else {
            if (model.readOnly() && !model.holdsLock() && m_context.prompter)
                m_context.prompter->error(messageCaption(), model.readOnlyReason());
            TfrmBugDetails window(model, m_asker, this);
            window.exec();
        }
    }
    tvInfoBase->setFocus();
}

} // namespace kv::bugs
