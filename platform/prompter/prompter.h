#pragma once

// Every question and message a rule puts to the user goes through a Prompter:
// message boxes (information, warning, error, Confirm), input boxes and file
// pickers. Windows hand their controller the program's prompter; tests hand
// it a ScriptedPrompter that answers from a script and records what was
// asked, so no rule ever waits on a dialog nobody can see.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::prompt {

enum class Kind { Information, Warning, Error, Confirmation };

// The buttons a message offers; the first is the default.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

enum class Answer { Ok, Cancel, Yes, No };

// What the user was asked, as a scripted or recording prompter keeps it.
struct Prompt {
    enum class Type { Message, Text, OpenFile, SaveFile, Choice };
    Type type = Type::Message;
    Kind kind = Kind::Information;
    QString caption;
    QString text;
    QStringList buttons; // a choice's button captions
};

// A question whose buttons name its answers ("Open &Read Only", ...): their
// captions in order, the default one and the one closing the box means.
struct Choice {
    QStringList buttons;
    int defaultButton = 0;
    int escapeButton = 0;
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box; blocks until the user answers.
    virtual Answer message(Kind kind, const QString &caption, const QString &text, Buttons buttons = Buttons::Ok) = 0;
    // A message box with the buttons of `choice`; the index of the button
    // chosen (the escape button's when the box is closed otherwise).
    virtual int choose(Kind kind, const QString &caption, const QString &text, const Choice &choice) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> askText(const QString &caption, const QString &prompt, const QString &initial = {}) = 0;
    // File pickers; nullopt when cancelled. `filter` as Qt writes it ("Text (*.txt)").
    virtual std::optional<QString> openFileName(const QString &caption, const QString &folder, const QString &filter = {}) = 0;
    virtual std::optional<QString> saveFileName(const QString &caption, const QString &folder, const QString &filter = {}) = 0;

    // The common short forms.
    void information(const QString &caption, const QString &text) { message(Kind::Information, caption, text); }
    void warning(const QString &caption, const QString &text) { message(Kind::Warning, caption, text); }
    void error(const QString &caption, const QString &text) { message(Kind::Error, caption, text); }
    // Confirm: true for Yes.
    bool confirm(const QString &caption, const QString &text)
    {
        return message(Kind::Confirmation, caption, text, Buttons::YesNo) == Answer::Yes;
    }
};

// The answer a box gives when the user closes it without choosing: the
// Cancel or No button where there is one, else OK.
Answer escapeAnswer(Buttons buttons);
// The default (first) button of a box.
Answer defaultAnswer(Buttons buttons);

QString kindName(Kind kind);

} // namespace kv::prompt
