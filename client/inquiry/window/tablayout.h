#pragma once

// The inquiry window's tab strip as the stored layout (settings group
// INQUIRYTABS, an XML document) and the switches decide it. Headless: the
// window hands in what it knows (switches, counts, rights) and receives the
// tab items in order; pages are made later, when a tab is first selected.
//
// The stored layout is outside input and not taken as written: a tab whose
// view number is no number (or not 1 to 3) is skipped and logged, so one bad
// entry does not make every inquiry unopenable; a stored billing tab is shown
// only to users with the billing-view right, like the appended one. A type is
// read the same with or without its "system:" prefix (so "billing" and
// "view:7" pass the same checks), and a tab of a kind the window has no page
// for is skipped and logged.

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kv::inquiry {

// What decides which tabs exist and what their captions say.
struct TabContext {
    std::function<bool(int viewId)> viewHasMappings; // none: no view has mappings
    bool userInqFields = false;                      // Options/UserInqFields
    QString inquiryUserTabCaption;                   // PROMPTS/InquiryUserTab
    bool useIntake = false;
    bool intakeFormsExist = false;
    int links = 0;
    int timeLogs = 0;
    bool useRma = false;
    int rmas = 0;
    bool useContractTracking = false;
    bool hasContract = false;
    int historyRows = 0; // INQUIRY rows of the contact
    bool useTasks = false;
    int tasks = 0;
    bool useBilling = false;
    bool billingRowsExist = false;
    bool mayViewBilling = false; // SEC_VIEW_TMBILL
};

// One tab of the strip: until its page exists, its element stands in for it.
struct TabItem {
    QString caption;
    QString name;
    QString type;     // as stored ("system:view:2", "custom", ...)
    QString kind;     // the kind named by the type without its "system:" prefix, lower case ("custom", "view", ...)
    int viewId = 0;   // 1..3 for view pages
    QDomElement element;
};

class TabLayout {
public:
    // The built-in layout, used when the stored group is empty or unreadable.
    static QString BuiltInLayoutText();

    // Parses the group text once; an empty or unreadable text gives the
    // built-in layout (usedBuiltIn() tells which).
    void Load(const QString &groupText);
    bool usedBuiltIn() const { return m_builtIn; }
    const QDomDocument &document() const { return m_doc; }

    // The tab items in order; skipped entries are reported in `skipped`
    // (one line each, also logged).
    std::vector<TabItem> Build(const TabContext &context, QStringList *skipped = nullptr);

private:
    QDomDocument m_doc;
    bool m_builtIn = false;
};

} // namespace kv::inquiry
