#pragma once
// The template manager (TfrmMain) without its widgets: one kind of document
// (templates or signatures) listed with their defaults, and the commands New,
// Copy, Delete, Properties, Defaults, Set Inquiry and Set General with their
// questions and messages (through the prompter) and their dialogs (through
// ManagerDialogs, which tests answer).
#include "templatestore.h"

#include <prompter/prompter.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kv::authoring {

// What the properties dialog shows and what the user typed into it.
struct PropertiesDialogData {
    QString caption;
    QString createdBy;
    QString createdOn;
    QString modifiedBy;
    QString modifiedOn;
    QString group;
    QString name;
};

class ManagerDialogs {
public:
    virtual ~ManagerDialogs() = default;
    // The properties dialog; Yes saves, anything else does not.
    virtual prompt::Answer properties(DocumentKind kind, bool isNew, PropertiesDialogData &data) = 0;
    // The defaults dialog on a style; Yes saves.
    virtual prompt::Answer defaults(TemplateStyle &style) = 0;
};

enum class ManagerColumn { Default = 0, Group, Description, CreatedBy, CreatedOn, ModifiedBy, ModifiedOn };

// Whether a properties dialog may end with Yes: both fields filled.
bool propertiesComplete(const PropertiesDialogData &data);

class TemplateManager {
public:
    using Clock = std::function<QDateTime()>;
    TemplateManager(Tdm &store, DocumentKind kind, qint64 operatorId, prompt::Prompter &prompter, ManagerDialogs &dialogs,
                    Clock clock = {});

    // The mode from the first command-line argument ("TEMPLATES" or
    // "SIGNATURES", any case); nullopt for anything else.
    static std::optional<DocumentKind> modeFromArgument(const QString &argument);

    DocumentKind kind() const { return m_kind; }
    QString windowCaption(const QString &version) const;
    QString listTitle() const;
    QStringList columnHints() const;
    static QStringList columnCaptions();

    // Loads the list (sorted by Group), the style and the defaults, with the
    // messages of a missing default; selects the first row.
    void start();
    Result<void> loadList();

    const QList<DocumentRow> &rows() const { return m_rows; }
    int selected() const { return m_selected; }
    void select(int row) { m_selected = (row >= 0 && row < m_rows.size()) ? row : -1; }
    const DocumentRow *selectedRow() const { return m_selected >= 0 ? &m_rows[m_selected] : nullptr; }
    QString statusText() const;

    // "I", "G", "IG" or nothing.
    QString defaultMark(const DocumentRow &row) const;
    QString cellText(const DocumentRow &row, ManagerColumn column) const;
    std::optional<qint64> inquiryDefault() const { return m_inquiryDefault; }
    std::optional<qint64> generalDefault() const { return m_generalDefault; }
    const TemplateStyle &currentStyle() const { return m_style; }

    // A header click: the sorted column reverses, another sorts ascending.
    void headerClicked(ManagerColumn column);
    void sortBy(ManagerColumn column, bool ascending);
    ManagerColumn sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }

    void newDocument();
    void copyDocument();
    void deleteDocument();
    void properties();
    void defaults();
    void setInquiryDefault();
    void setGeneralDefault();

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    QString title() const;
    void error(const QString &text);
    void info(const QString &text);
    void loadStyle();
    void readDefaults();
    void selectHighestId();
    void resort();
    bool isTemplate() const { return m_kind == DocumentKind::Template; }

    Tdm &m_store;
    DocumentKind m_kind;
    qint64 m_operatorId;
    prompt::Prompter &m_prompter;
    ManagerDialogs &m_dialogs;
    Clock m_clock;
    QList<DocumentRow> m_rows;
    int m_selected = -1;
    TemplateStyle m_style;
    std::optional<qint64> m_inquiryDefault;
    std::optional<qint64> m_generalDefault;
    ManagerColumn m_sortColumn = ManagerColumn::Group;
    bool m_ascending = true;
};

} // namespace kv::authoring
