#pragma once

#include <core/formatsettings.h>

#include <QDate>
#include <QString>
#include <QStringList>

namespace kv::reports {

// The rules of the parameter editor (TfrmParamEdit) and of the default-date
// dialog (TDefaultDateDlg), without their widgets.
struct ParamEditState {
    static QStringList typeEntries();  // "Date Field (Beginning)", ...
    static QStringList typeValues();   // "Date", "EndDate", "Boolean", "String", "Number"
    // The index whose value equals `dataType` ignoring case; -1 when none does.
    static int typeIndex(const QString &dataType);

    int type = -1;
    QString defaultText;
    QString valuesText;

    bool comboShown() const { return type == 2 || type == 3; }
    bool editEnabled() const { return type == 0 || type == 1 || type == 4; }
    bool dateButtonShown() const { return type == 0 || type == 1; }
    bool valuesEnabled() const { return type == 3; }
    bool fixedEnabled() const { return type >= 0 && !defaultText.isEmpty(); }
    // The entries of the default's choice list.
    QStringList comboEntries() const;
};

// The keyword of the first chosen option of the default-date dialog, in
// table order; `specific` (index 8) gives the date in the short date format;
// -1 (nothing chosen) gives an empty text.
QString defaultDateString(int chosen, const QDate &specific, const FormatSettings &formats);
QStringList defaultDateCaptions();

} // namespace kv::reports
