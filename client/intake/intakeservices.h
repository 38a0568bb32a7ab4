#pragma once

// What the intake-form classes work with: the client's main data (connection
// through the data layer's registries, settings, the logged-in operator), the
// prompter, the clock, the operator's date forms, the hourglass cursor and the
// contact-manager field reader that new forms take their defaults from, and
// the contact-manager link the question editor picks default fields from.

#include <contract/orvunknown.h>
#include <core/formatsettings.h>

#include <QDateTime>
#include <QString>

#include <functional>

namespace kv::maindata {
class TMainData;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::intake {

struct IntakeServices {
    maindata::TMainData *mainData = nullptr; // required
    prompt::Prompter *prompter = nullptr;    // required by the windows' models
    std::function<QDateTime()> clock;        // none: the current time
    FormatSettings formatSettings = FormatSettings::system();
    // Shows (true) and restores (false) the hourglass cursor; none: nothing.
    std::function<void(bool)> hourglass;
    // The value of a contact-manager field ("Table.Field") of a contact
    // (contact id, alternate contact id, field); none: every field is empty.
    std::function<QString(const QString &, const QString &, const QString &)> contactField;
    // The link object of the contact-manager link client (CMLink), whose
    // fields the question editor's field picker lists; none or null: no link.
    std::function<cmlinks::LinkRef()> cmLink;

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
    // The logged-in operator's OPERID (empty before the login).
    QString operId() const;
    // Today in the operator's short date form.
    QString shortDate(const QDateTime &when) const;
};

// The hourglass for one scope: restored on every exit, errors included.
class IntakeHourglass {
public:
    explicit IntakeHourglass(const IntakeServices &services);
    ~IntakeHourglass();
    IntakeHourglass(const IntakeHourglass &) = delete;
    IntakeHourglass &operator=(const IntakeHourglass &) = delete;

private:
    const std::function<void(bool)> &m_show;
};

// The caption of the intake windows' message boxes.
QString intakeCaption();

// The check of a condition that only a programming error or inconsistent
// data can break: raises kv::Exception with `text` when `condition` fails.
void intakeAssert(bool condition, const QString &text);

} // namespace kv::intake
