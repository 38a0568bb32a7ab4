#pragma once
// "Edit EMail Message Header": the To, Cc and Bcc of a failed message as
// comma text, and the transcript of the failed send (not saved).
#include <queue/queuecommands.h>

#include <QDialog>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace kv::mail {

class TEmailHeaderEditor : public QDialog {
    Q_OBJECT
public:
    explicit TEmailHeaderEditor(const HeaderEdit &edit, QWidget *parent = nullptr);
    HeaderEdit edited() const;
    // Modal; nullopt when cancelled.
    static std::optional<HeaderEdit> ask(const HeaderEdit &edit, QWidget *parent);

    QLineEdit *edtTo = nullptr, *edtCc = nullptr, *edtBcc = nullptr;
    QPlainTextEdit *memLog = nullptr;

private:
    HeaderEdit m_edit;
};

} // namespace kv::mail
