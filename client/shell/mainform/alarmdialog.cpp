/*
 * Shows alerts one page at a time in a modal window. The constructor builds the widgets once,
 * while an AlarmPages object holds the texts and the current position. ShowAlerts() goes through
 * preparePages(), which makes a new AlarmPages for the flags, and each move ends in showPage(),
 * which copies the current page to the widgets.
 */
#include "alarmdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kv::client {

// Starts with pages for no flags, so m_pages is never null and pages() can be called before
// preparePages().
TAlarmDialog::TAlarmDialog(QWidget *parent) : QDialog(parent), m_pages(std::make_unique<AlarmPages>(0))
{
    setObjectName(QStringLiteral("AlarmDialog"));
    setWindowTitle(AlarmPages::caption());
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lblTitle->setFont(bold);
    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    btnPrevious = new QPushButton(QStringLiteral("< &Previous"), this);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblText, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(btnPrevious, &QPushButton::clicked, this, &TAlarmDialog::btnPreviousClick);
    connect(btnNext, &QPushButton::clicked, this, &TAlarmDialog::btnNextClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(460, 200);
}

void TAlarmDialog::preparePages(int Flags)
{
    // The earlier object is destroyed here, so a reference taken from pages() before this call
    // must not be used afterwards.
    m_pages = std::make_unique<AlarmPages>(Flags);
    btnPrevious->setVisible(m_pages->showNavigation());
    btnNext->setVisible(m_pages->showNavigation());
    showPage();
}

void TAlarmDialog::ShowAlerts(int Flags)
{
    preparePages(Flags);
    // Tested after preparing, so pages() matches the flags even when no window opens.
    if (m_pages->isEmpty())
        return;
    exec();
}

void TAlarmDialog::showPage()
{
    lblTitle->setText(m_pages->title());
    lblText->setText(m_pages->text());
    // Set anew for each page, so a button is greyed out when there is no page in its direction.
    btnPrevious->setEnabled(m_pages->canGoBack());
    btnNext->setEnabled(m_pages->canGoForward());
}

void TAlarmDialog::btnPreviousClick()
{
    // The position must move before the redraw, because showPage() reads whatever page is current.
    m_pages->previous();
    showPage();
}

void TAlarmDialog::btnNextClick()
{
    m_pages->next();
    showPage();
}

} // namespace kv::client
