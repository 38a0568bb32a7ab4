#pragma once

// The dialogs and script modules the inquiry window drives, as seams: the
// refer and finish dialogs, the time-entry dialogs of a captured call and the
// workflow scripts. The composition root plugs in the real ones; tests plug in
// scripted answers, so every command of the window runs headless.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv::data {
class IINQUIRY;
class ITIMELOG;
class IInterface;
} // namespace kv::data
namespace kv::cmlinks {
class IContract;
}

namespace kv::inquiry {

class IFieldMappingProvider {
public:
    virtual ~IFieldMappingProvider() = default;
    virtual QString GetMappedValue(const QString &mapping) = 0;
};

// How a time-entry dialog closed.
enum class EntryResult { Ok, Cancel, Abort };

// What the note dialog is asked to show for one of the window's add-note
// commands: its caption, the text its memo starts with, and the instruction
// panel when a caller shows it.
struct NoteAsk {
    QString caption;
    QString text;
    bool showInstructions = false;
    QString instructions;
};

// The workflow script a save or finish runs.
enum class WorkflowScript { Create, Reopen, Finish, OneCall };

struct InquiryWindowDialogs {
    // The refer dialog: true when the user confirmed; it may change the
    // inquiry's owner (NOPER) and priority in memory.
    std::function<bool(const std::shared_ptr<data::IINQUIRY> &inquiry)> refer;
    // The finish dialog over the inquiry; on OK `status` holds the status
    // text it ended with. False: any other result.
    std::function<bool(const std::shared_ptr<data::IINQUIRY> &inquiry, QString &status)> finish;
    // TimeAction 1: the short time-log description prompt.
    std::function<EntryResult(const std::shared_ptr<data::ITIMELOG> &log)> billingPrompt;
    // TimeAction 0: the full billing-information dialog.
    std::function<EntryResult(const std::shared_ptr<data::IINQUIRY> &inquiry, const std::shared_ptr<cmlinks::IContract> &contract,
                              const std::shared_ptr<data::ITIMELOG> &log, IFieldMappingProvider &provider)>
        billingInfo;
    // The note dialog: the memo's text after Update, nullopt when cancelled
    // (none: the add-note commands do nothing).
    std::function<std::optional<QString>(const NoteAsk &ask)> note;
    // Runs one workflow script for the inquiry (none: scripts are not run).
    std::function<void(WorkflowScript script, const std::shared_ptr<data::IINQUIRY> &inquiry)> workflow;
};

enum class EmailOutcome { Sent, Suspended, Closed };

// What the window's controls show when its E-mail command runs, edits not
// yet saved included: the composer merges these into its templates.
struct EmailWindowValues {
    QString company, name, phone, extension, email, category, product, description, status, priority, dueDate;
    QString originalNotes, resolutionNotes;
};

// The inquiry window's commands whose windows belong to other parts of the
// client (hot tips, known issues, the e-mail composer, sticky notes, returns,
// the category tree, company details, reports). A command whose seam is
// empty stays disabled in the window, so no button leads nowhere.
struct InquiryWindowCommands {
    // The hot-tip search, already searched for `description`.
    std::function<void(const std::shared_ptr<data::IINQUIRY> &inquiry, const QString &description)> hotTips;
    std::function<void(const std::shared_ptr<data::IINQUIRY> &inquiry)> knownIssues;
    // The search window; it may open what the user picks.
    std::function<void(const std::shared_ptr<data::IINQUIRY> &inquiry)> search;
    // The e-mail composer for the inquiry, addressed to `to` with `subject`;
    // `resume` shows the message the user suspended earlier again. How the
    // composer closed: sent, suspended (kept for later) or anything else.
    // `window` is what the window shows for the merge keywords.
    std::function<EmailOutcome(const std::shared_ptr<data::IINQUIRY> &inquiry, const QString &to, const QString &subject, bool resume,
                               const EmailWindowValues &window)>
        email;
    // Gives a suspended message up (it is never sent).
    std::function<void()> discardEmail;
    std::function<void(const std::shared_ptr<data::IINQUIRY> &inquiry)> addStickyNote;
    // A new RMA of the product, stored at once; the RMA record, or null when none was made.
    std::function<std::shared_ptr<data::IInterface>(const std::shared_ptr<data::IINQUIRY> &inquiry, int productId)> createRma;
    // The category and product tree editor.
    std::function<void()> categoryProductList;
    // The company details dialog over the inquiry's address columns: true after OK.
    std::function<bool(const std::shared_ptr<data::IINQUIRY> &inquiry, bool readOnly)> companyDetails;
    // The "User Defined Fields" dialog: true after OK with a change.
    std::function<bool(const std::shared_ptr<data::IINQUIRY> &inquiry, bool readOnly)> userFields;
    // The schedule dialog (it writes STATE, WHENSCHED and the priority into the record).
    std::function<bool(const std::shared_ptr<data::IINQUIRY> &inquiry, bool readOnly)> schedule;
    // Prints the inquiry (the report catalogue's single-inquiry reports).
    std::function<void(int inquiryId)> print;
    // The inquiry launch pad's list editor (supervisors): true after a change.
    std::function<bool()> configureLaunchPad;
};

} // namespace kv::inquiry
