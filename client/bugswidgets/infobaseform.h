#pragma once
// "InfoBase": categories, their products and, under each product, its hot
// tips and known issues; a tip or an issue opens in its own window.
#include <bugs/bugcontext.h>
#include <bugs/infobase.h>

#include <dialogs/notemodel.h>

#include <QDialog>

#include <functional>

class QPushButton;
class QTreeView;

namespace kv::bugs {

class TfrmInfoBase : public QDialog {
    Q_OBJECT
public:
    // `openHotTip` shows a tip by its number (empty: tips do not open).
    TfrmInfoBase(BugContext context, inquiry::NoteAsker asker, std::function<void(const QString &tipId)> openHotTip,
                 QWidget *parent = nullptr);

    [[nodiscard]] Result<void> load();
    // The node with that text path (texts from the top), for tests.
    bool selectPath(const QStringList &texts);
    void btnOpenClick();

    QTreeView *tvInfoBase;
    QPushButton *btnOpen;
    QPushButton *btnClose;

private:
    void selectionChanged();
    BugContext m_context;
    inquiry::NoteAsker m_asker;
    std::function<void(const QString &)> m_openHotTip;
    InfoBaseTreeModel *m_tree;
};

} // namespace kv::bugs
