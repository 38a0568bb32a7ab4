#pragma once

#include <QDialog>
#include <QImage>

class QPlainTextEdit;

namespace kv::screencapture {

// "Screen Captured": the cut-out scaled to fit above the comment box, which
// starts with "Enter screen shot comment" selected.
class TAddScreenDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddScreenDlg(const QImage &capture, QWidget *parent = nullptr);
    QString comment() const;
    QPlainTextEdit *commentBox() const { return m_comment; }

private:
    QPlainTextEdit *m_comment = nullptr;
};

} // namespace kv::screencapture
