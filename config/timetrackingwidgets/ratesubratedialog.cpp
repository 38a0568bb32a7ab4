/*
 * Edits one code entry of a mapped rate in a small modal dialog and filters the keys of rate
 * edits. subRateDialogOver wraps the dialog in a function the page can call: SetEntry fills it,
 * exec waits for the user, and Entry is read back only after OK. The same key filter serves the
 * dialog's rate edit and, through installRateKeyFilter, edits in other views.
 */
#include "ratesubratedialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::config {

namespace {

class RateKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // A key without text, such as an arrow, skips the loop and passes; one refused
            // character drops the whole key press. An "a" is swallowed here, a "7" goes on to the
            // edit.
            for (QChar c : text)
                if (!RateKeyAccepted(c))
                    return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void installRateKeyFilter(QLineEdit *edit)
{
    // The edit is the filter's parent, so the filter is freed with it.
    edit->installEventFilter(new RateKeyFilter(edit));
}

TRateSubRateDlg::TRateSubRateDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RateSubRateDlg"));
    setWindowTitle(QStringLiteral("Rate"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edCode"));
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QStringLiteral("edRate"));
    installRateKeyFilter(m_rate);
    m_default = new QCheckBox(QStringLiteral("Default"), this);
    m_default->setObjectName(QStringLiteral("cbDefault"));
    form->addRow(QStringLiteral("Code:"), m_code);
    form->addRow(QStringLiteral("Rate:"), m_rate);
    form->addRow(QString(), m_default);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setModal(true);
    resize(260, 130);
}

void TRateSubRateDlg::SetEntry(const RateCode &entry)
{
    m_code->setText(entry.code);
    m_rate->setText(entry.rate);
    m_default->setChecked(entry.isDefault);
}

RateCode TRateSubRateDlg::Entry() const
{
    return RateCode{m_code->text(), m_rate->text(), m_default->isChecked()};
}

TBillingRateDetails::SubRateDialog subRateDialogOver(QWidget *parent)
{
    // The guarded pointer turns null when the widget is deleted; the dialog then opens without a
    // parent on the primary screen.
    QPointer<QWidget> over(parent);
    return [over](RateCode &entry) {
        TRateSubRateDlg dialog(over.data());
        dialog.SetEntry(entry);
        // Centred on the screen the page is on.
        if (QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen()) {
            // The size must be settled before the frame is centred, or the position would be
            // computed from an outdated one.
            dialog.adjustSize();
            QRect frame = dialog.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            dialog.move(frame.topLeft());
        }
        // Cancel leaves the caller's entry untouched.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        entry = dialog.Entry();
        return true;
    };
}

} // namespace kv::config
