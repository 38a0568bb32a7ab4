/*
 * Lets the user fill in or edit a post's title, colour, priority and expiry, and hands them back
 * as PostValues. The constructor loads the widgets from the given values and values() reads them
 * out again, except for the colour, which lives in m_color because the button only displays it.
 * Colour changes pass through setColor, and title changes through updateOk.
 */
#include "bbspostnewdlg.h"

#include "boardpixmaps.h"

#include <data/boards/hls.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace kv::boardswidgets {

namespace {
// The date edit's lowest date stands for "no expiry" and shows as blank.
const QDate kNoDate(1900, 1, 1);
} // namespace

TBBSNewPostDlg::TBBSNewPostDlg(const QString &caption, int defaultColor, const boards::PostValues &values, QWidget *parent)
    : QDialog(parent), m_defaultColor(defaultColor), m_color(values.color)
{
    setObjectName(QStringLiteral("TBBSNewPostDlg"));
    setWindowTitle(caption);
    auto *form = new QFormLayout(this);
    edTitle = new QLineEdit(values.subject, this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    // The limit also applies to the text already in the field, so a longer subject is cut to 50
    // characters on opening.
    edTitle->setMaxLength(50);
    form->addRow(QStringLiteral("Title:"), edTitle);

    auto *colorRow = new QHBoxLayout;
    btnColor = new QPushButton(this);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    btnColor->setMinimumWidth(90);
    btnDefaultColor = new QPushButton(QStringLiteral("Default"), this);
    btnDefaultColor->setObjectName(QStringLiteral("btnDefaultColor"));
    colorRow->addWidget(btnColor);
    colorRow->addWidget(btnDefaultColor);
    colorRow->addStretch(1);
    form->addRow(QStringLiteral("Color:"), colorRow);
    connect(btnColor, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(boards::fromWindowsColor(m_color), this, QStringLiteral("Color"));
        // The picker returns an invalid colour when it is cancelled, and the present colour then
        // stays.
        if (c.isValid())
            setColor(boards::toWindowsColor(c));
    });
    connect(btnDefaultColor, &QPushButton::clicked, this, [this] { setColor(m_defaultColor); });

    cbPriority = new QComboBox(this);
    cbPriority->setObjectName(QStringLiteral("cbPriority"));
    // The position in this list is the priority itself, since values() returns the current index;
    // reordering the entries would change what gets stored.
    const QStringList priorities = {QStringLiteral("Low Priority"), QStringLiteral("Normal Priority"), QStringLiteral("High Priority"),
                                    QStringLiteral("Special Alert")};
    for (int i = 0; i < priorities.size(); ++i)
        cbPriority->addItem(QIcon(boardPixmap(priorityBitmap(i))), priorities[i]);
    // A priority outside 0 to 3 selects entry 1, so 7 opens as Normal Priority.
    cbPriority->setCurrentIndex(values.priority >= 0 && values.priority <= 3 ? values.priority : 1);
    form->addRow(QStringLiteral("Priority:"), cbPriority);

    auto *expiresRow = new QHBoxLayout;
    deExpires = new QDateEdit(this);
    deExpires->setObjectName(QStringLiteral("deExpires"));
    deExpires->setCalendarPopup(true);
    deExpires->setMinimumDate(kNoDate);
    // Qt shows this text only while the date equals the minimum, so the minimum has to be kNoDate.
    // It is a space because an empty text would switch the feature off and show the date.
    deExpires->setSpecialValueText(QStringLiteral(" "));
    deExpires->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    auto *clear = new QToolButton(this);
    clear->setText(QStringLiteral("None"));
    expiresRow->addWidget(deExpires);
    expiresRow->addWidget(clear);
    expiresRow->addStretch(1);
    form->addRow(QStringLiteral("Expires:"), expiresRow);
    connect(clear, &QToolButton::clicked, this, [this] { setExpires(QDate()); });
    setExpires(values.expires);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edTitle, &QLineEdit::textChanged, this, &TBBSNewPostDlg::updateOk);
    showColor();
    // The title was set before textChanged was connected, so the first state of the button has to
    // be worked out here: an empty title opens with OK disabled.
    updateOk();
}

void TBBSNewPostDlg::setColor(int color)
{
    m_color = color;
    showColor();
}

void TBBSNewPostDlg::setExpires(const QDate &date) { deExpires->setDate(date.isValid() ? date : kNoDate); }

void TBBSNewPostDlg::showColor()
{
    const QColor c = boards::fromWindowsColor(m_color);
    // The text follows the colour's value, not the button used: picking the default colour by hand
    // also shows "Default".
    btnColor->setText(m_color == m_defaultColor ? QStringLiteral("Default") : c.name());
    btnColor->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(c.name()));
}

void TBBSNewPostDlg::updateOk() { m_ok->setEnabled(!edTitle->text().isEmpty()); }

boards::PostValues TBBSNewPostDlg::values() const
{
    boards::PostValues v;
    v.subject = edTitle->text();
    v.color = m_color;
    v.priority = cbPriority->currentIndex();
    // Leaving expires null for kNoDate is what makes BulletinBoard::applyValues take the path
    // without an expiry; otherwise the post would get a date in 1900.
    if (deExpires->date() != kNoDate)
        v.expires = deExpires->date();
    return v;
}

} // namespace kv::boardswidgets
