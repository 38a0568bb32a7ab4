#pragma once

// The go-to dialog (TfrmGoto) without its window: an inquiry number typed in
// full or abbreviated becomes the full display number ("12" gives "1-0012",
// "12345" gives "1-2345", "-15" gives "1-15").

#include <QString>

namespace kv::inquiry {

// The normalised display number of a typed inquiry number (trimmed first).
QString NormaliseInquiryNumber(const QString &text);

class GotoModel {
public:
    // OK: false (the dialog stays open, no message) while the text is empty;
    // otherwise InquiryNumber() holds the normalised number.
    bool accept(const QString &text);
    QString InquiryNumber() const { return m_inquiryNumber; }
    // On showing, the buttons take the focus when the edit already holds text.
    static bool focusButtonsOnShow(const QString &text) { return !text.isEmpty(); }

private:
    QString m_inquiryNumber;
};

} // namespace kv::inquiry
