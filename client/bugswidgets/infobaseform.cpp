/*
 * Shows a tree of nodes and opens the current one according to the kind and key its model index
 * carries. The constructor leaves the tree empty, so load() has to run before there is anything to
 * choose. Each change of the current row passes through selectionChanged(), which decides whether
 * Open is enabled; btnOpenClick() then either calls the hot tip callback or opens a known issue
 * modally.
 */
#include "infobaseform.h"

#include "bugdetailsform.h"

#include <bugs/bugsroles.h>
#include <prompter/prompter.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::bugs {

TfrmInfoBase::TfrmInfoBase(BugContext context, inquiry::NoteAsker asker, std::function<void(const QString &)> openHotTip, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_asker(std::move(asker)), m_openHotTip(std::move(openHotTip))
{
    setObjectName(QStringLiteral("TfrmInfoBase"));
    setWindowTitle(QStringLiteral("InfoBase"));
    tvInfoBase = new QTreeView;
    tvInfoBase->setObjectName(QStringLiteral("tvInfoBase"));
    tvInfoBase->setHeaderHidden(true);
    tvInfoBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree = new InfoBaseTreeModel(this);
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
    // Must come after setModel(), since the view creates its selection model there; connecting
    // earlier would miss the one in use.
    connect(tvInfoBase->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmInfoBase::selectionChanged);
    // Double clicks arrive for category and product rows too, where they should only expand or
    // collapse. The button's state serves as the test of whether a row can be opened.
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
    m_tree->setNodes(*nodes);
    // Refreshed by hand so that the Open button is right for the new nodes even if replacing them
    // emits no currentChanged.
    selectionChanged();
    return {};
}

// Walks down one level per text, expanding each match and searching its children next. When
// siblings share a text the last one wins, as the loop does not stop at a match. If a level has no
// match the current row stays unchanged, though the levels already passed remain expanded.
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
    const int kind = i.isValid() ? i.data(InfoBaseKindRole).toInt() : -1;
    // A hot tip counts as openable only when a callback was supplied, the same condition
    // btnOpenClick() tests.
    btnOpen->setEnabled((kind == InfoBaseNode::HotTip && m_openHotTip) || kind == InfoBaseNode::KnownIssue);
}

void TfrmInfoBase::btnOpenClick()
{
    const QModelIndex i = tvInfoBase->currentIndex();
    if (!i.isValid())
        return;
    const int kind = i.data(InfoBaseKindRole).toInt();
    const QString key = i.data(InfoBaseKeyRole).toString();
    if (kind == InfoBaseNode::HotTip && m_openHotTip) {
        m_openHotTip(key);
    } else if (kind == InfoBaseNode::KnownIssue) {
        // The key is text and must be a whole number to be an issue key: "12" opens issue 12,
        // while "12a" leaves whole false and yields the "No known issue" error without calling the
        // model.
        bool whole = false;
        const qint64 id = key.toLongLong(&whole);
        BugDetailsModel model(m_context);
        auto opened = whole ? model.open(id) : Result<void>(makeError(ErrorKind::InvalidInput, QStringLiteral("No known issue: ") + key));
        if (!opened) {
            if (m_context.prompter)
                m_context.prompter->error(messageCaption(), opened.failure().message);
        } else {
            // An issue that opens read-only without the lock is still shown; the user first gets
            // the reason why it cannot be edited.
            if (model.readOnly() && !model.holdsLock() && m_context.prompter)
                m_context.prompter->error(messageCaption(), model.readOnlyReason());
            TfrmBugDetails window(model, m_asker, this);
            window.exec();
        }
    }
    // Returns keyboard focus to the tree after success and failure alike, so browsing can go on
    // from the same row.
    tvInfoBase->setFocus();
}

} // namespace kv::bugs
