#pragma once

// The change-line dialog without widgets (Tfrm_ChangeLine's state and rules):
// the phone line (INQUIRY.LINE) of one inquiry, checked against the line pick
// list's rules, written under the inquiry lock. The write is one conditional
// UPDATE of that column alone: when another workstation holds the inquiry
// nothing is written and the operator is told, so the holder's edit stands.

#include <core/result.h>

#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::picklist {
class ListEditController;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::queues {

class ChangeLineController {
public:
    // `list` serves the pick list INQUIRY / LINE (may be empty: no list rules).
    ChangeLineController(std::shared_ptr<db::Connection> connection, int usersId, prompt::Prompter *prompter,
                         picklist::ListEditController *list = nullptr);

    // SetInquiry: the inquiry's current line into the edit; the edit is
    // editable only when nobody holds the inquiry. Raises kv::Exception when
    // the inquiry cannot be read.
    void SetInquiry(int inquiryId);
    void SetLineEditable(bool value) { m_editable = value; }
    void setList(picklist::ListEditController *list) { m_list = list; }
    bool editable() const { return m_editable; }
    QString line() const { return m_line; }
    // What the page passes to SetLineEditable: USERLOCKED 0 or empty.
    bool unlocked() const { return m_lockedBy == 0; }

    // OK: false (after the error was shown) when the list refuses the text;
    // the dialog then stays open.
    bool accept(const QString &text);
    // Writes the accepted line (NULL when empty). False when another
    // workstation holds the inquiry: the message was shown, nothing written.
    Result<bool> save();

    static QString lockedMessage()
    {
        return QStringLiteral("Another workstation has this inquiry open, so its phone line was not changed. "
                              "Try again once the inquiry is closed.");
    }

private:
    std::shared_ptr<db::Connection> m_connection;
    int m_usersId;
    prompt::Prompter *m_prompter;
    picklist::ListEditController *m_list;
    int m_inquiryId = -1;
    int m_lockedBy = 0;
    QString m_line;
    QString m_original;
    bool m_editable = false;
};

} // namespace kv::queues
