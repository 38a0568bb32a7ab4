#pragma once
// The viewer's model (TViewHotTipDlg without widgets) and the print dialog's
// selection (TfrmHotTipReports): one tip with its keywords and attachments,
// whether this user may follow the edit link, and the tips a printout holds,
// laid out as one document (memo, keywords, attachment details, a page per
// tip).
#include "hottipcontext.h"
#include "findterms.h"

#include <core/result.h>

#include <QList>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace kv::hottips {

struct ViewedTip {
    qint64 hotTipsId = 0;
    QString tipId;
    QString description;
    QString memo; // as stored (RTF)
    QString status;
    QString manager;
    QStringList keywords; // in keyword order
    QList<AttachmentPieces> attachments;
};

// The viewer's rule for the "Edit Hot-Tip" link.
bool canEditFromViewer(const HotTipRights &rights, const QString &status, const QString &manager);

// Loads a tip for the viewer; NotFound carries "Unable to load Hot Tip.\r\nHot Tip was not found."
[[nodiscard]] Result<ViewedTip> loadViewedTip(db::Connection &connection, qint64 hotTipsId);

// Loads the body (as the viewer and the tip publisher read it) into a
// document, then the empty line, "Keywords:" and the keywords joined by ", ".
void showTipDocument(const ViewedTip &tip, QTextDocument &document);

struct PrintOptions {
    bool memo = true;
    bool ownPage = true; // only with memo
    bool keywords = true;
    bool attachments = true;
    bool includeInactive = false; // only for a supervisor and a range
    bool range = false;           // "Print tips beginning with"
    QString tipText;              // the tip number, or the start of the range
};

// The statement of the print dialog (values bound).
FindQuery buildPrintQuery(const PrintOptions &options);
// The printout: every selected tip in TIPID order.
[[nodiscard]] Result<int> buildPrintDocument(db::Connection &connection, const PrintOptions &options, QTextDocument &document);

} // namespace kv::hottips
