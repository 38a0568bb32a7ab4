#pragma once

// The inquiry tab layout as the designer edits it: the XML document stored as
// the whole text of settings group INQUIRYTABS, its tab row with each tab's
// flag and caption, and the items of the custom tabs. What this writes is read
// by the client's tab layout unchanged.

#include <core/result.h>

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QRect>
#include <QString>

#include <vector>

namespace kv::config {

// Feature switches that decide whether a standard tab is kept.
struct TabFeatures {
    bool useIntake = false;           // INTAKEFORMS/UseIntake
    bool useRma = false;              // RMA/UseRMA
    bool useContractTracking = false; // CONTRACKING/UseContractTracking
    bool useTasks = false;            // TASKS/USETASKS
    bool useBilling = false;          // ADVTIME/USETIMEANDBILLING
};

// One tab of the designer's row.
struct DesignerTab {
    QDomElement element;
    int flag = 0; // 0 for custom tabs
    QString caption;
    bool custom = false;
};

class InquiryTabDocument {
public:
    static constexpr int kAllStandardFlags = 130823;
    static constexpr int kStatusFlag = 16384;

    static QString DefaultDocumentText();
    // The flag of a tab type ("system:view:2" -> 2); 0 for custom tabs and
    // unknown standard kinds.
    static int FlagOfType(const QString &type);
    static bool IsCustomType(const QString &type);

    // An empty text gives the default document; unreadable XML fails with
    // the parser's message. Tabs of switched-off features leave the document.
    kv::Result<void> Load(const QString &groupText, const TabFeatures &features);
    // The document's XML text, for INQUIRYTABS.
    QString ToXml() const;

    const std::vector<DesignerTab> &tabs() const { return m_tabs; }
    int tabFlags() const { return m_flags; }
    QDomDocument &document() { return m_doc; }

    // Custom tab named "custom_" + now as yymmddhhmmss; a caption of blanks
    // is refused (-1). Answers the new tab's index.
    int AddCustomTab(const QString &caption, const QDateTime &now);
    // name "intake", "links", "timelog", "rma", "contract", "history",
    // "tasks" or "billing"; -1 for another name.
    int AddSystemTab(const QString &name);
    int AddViewTab(int view, const QString &caption);
    int AddStatusTab(const QString &caption);
    // A blank caption of a custom tab is refused.
    bool SetCaption(int index, const QString &caption);
    bool MayRemoveTab() const { return m_tabs.size() > 1; }
    bool RemoveTab(int index);
    // Moves a tab and its element; the element order follows the row.
    kv::Result<void> MoveTab(int from, int to);

    // Items of a custom tab (label, edit, memo, picklist, button).
    QDomElement AppendItem(int tabIndex, const QString &elementName);
    // Inserts after `after` (a field's caption label).
    QDomElement InsertItemAfter(const QDomElement &after, const QString &elementName);
    static void RemoveItem(QDomElement item);
    static bool IsItemName(const QString &elementName);
    // top/left/height/width with defaults 10, 10, 21, 100; ok false when a
    // present value is no integer (the default stands for it).
    static QRect ItemBounds(const QDomElement &item, bool *ok = nullptr);
    static void StoreItemBounds(QDomElement item, const QRect &bounds);
    // Text of a field item's panel: " " + the piece of fieldname after ".".
    static QString FieldPanelText(const QDomElement &item);

private:
    bool loadTab(const QDomElement &tab, const TabFeatures &features);
    int appendTab(const QString &name, const QString &type, const QString &caption, bool writeCaption);

    QDomDocument m_doc;
    QDomElement m_tabParent;
    std::vector<DesignerTab> m_tabs;
    int m_flags = 0;
};

} // namespace kv::config
