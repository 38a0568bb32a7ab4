#pragma once
// The manager's model (TFrmHotTipsManager without widgets): the views the
// user's rights allow, the statement of a view and its search (keyword prefix
// or body text, the typed text bound, never spliced), the buttons each view
// enables, and the preview of the focused tip.
#include "findterms.h"
#include "hottipcontext.h"

#include <core/result.h>

#include <QList>
#include <QString>

namespace kv::hottips {

struct ManagerView {
    QString key;     // "ALL", "ALLPENDING", "MYPENDING", "INACTIVE", "TEMPLATES"
    QString caption; // ". All HotTips ." ...
};

enum class ManagerSearch { Keywords, Text };

struct ManagerButtons {
    bool newEnabled = false, editEnabled = false, deleteEnabled = false;
    bool newVisible = false, deleteVisible = false;
};

// The preview of one tip: its body, its attachment lines and whether this
// user may edit it.
struct ManagerPreview {
    bool found = false;
    QString memo;
    QString attachText;
    bool canEdit = false;
};

class HotTipManagerModel {
public:
    explicit HotTipManagerModel(HotTipContext context);

    const QList<ManagerView> &views() const { return m_views; }
    ManagerButtons buttons(const QString &viewKey) const;
    // The statement of a view: keyword mode with a text joins the keywords
    // (a tip once per matching keyword); text mode matches the stored body.
    FindQuery query(const QString &viewKey, ManagerSearch mode, const QString &searchText) const;
    [[nodiscard]] Result<ManagerPreview> preview(qint64 hotTipsId) const;
    // Deletes the tip row (its keyword rows stay, as they always did).
    [[nodiscard]] Result<bool> deleteTip(qint64 hotTipsId);

    const HotTipContext &context() const { return m_context; }
    static QString defaultLayout();

private:
    HotTipContext m_context;
    QList<ManagerView> m_views;
};

} // namespace kv::hottips
