#pragma once

// Pieces the inquiry dialogs' windows share: the time log's action field and
// the OK/Cancel row at a dialog's foot.

#include <QString>

class QDialog;
class QHBoxLayout;

namespace kv::maindata {
class TMainData;
}
namespace kv::picklist {
class TorvListEdit;
}

namespace kv::inquiry {

// The action of a time log: the TIMELOG/ACTION pick list, no length limit, no
// look-up on a right click, and the list rights of the operator.
void setUpTimeLogActionEdit(picklist::TorvListEdit &action, const maindata::TMainData &mainData);

// OK (the default button, named `okName`) accepts the dialog, Cancel
// ("btnCancel") rejects it; the row keeps them to the right.
QHBoxLayout *okCancelRow(QDialog &dialog, const QString &okCaption, const QString &okName,
                         const QString &cancelCaption);

} // namespace kv::inquiry
