#pragma once

// TfrmKelvaroBase: the base of many of the client's dialogs. A dialog whose
// content does not fit shows a vertical scroll bar; the form then grows by the
// caption height beyond the 19 pixels its design allowed for, so the last row
// is not hidden under the bar.

#include <QDialog>

class QScrollArea;

namespace kv::client {

class TfrmKelvaroBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKelvaroBase(QWidget *parent = nullptr);

    // The height a form of `height` takes when its vertical scroll bar is
    // visible, with the system's caption height `captionHeight`.
    static int adjustedHeight(int height, bool verticalScrollBarVisible, int captionHeight);

protected:
    // The creation handler: derived dialogs call it once their content is
    // built, with the scroll area that holds it (none: nothing to adjust).
    void FormCreate(QScrollArea *area);
};

} // namespace kv::client
