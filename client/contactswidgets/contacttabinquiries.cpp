/*
 * Builds the widget page around an inquiries model and passes clicks on to it. Each action ends by
 * showing a failed result through the prompter and asking the model again which buttons may be
 * used. The buttons hold no rules of their own: their enabled state is read from the model after
 * every contact change, click and move of the current grid row.
 */
#include "contacttabinquiries.h"

#include <gridwidgets/gridview.h>
#include <prompter/prompter.h>

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::client {

TContactTabInquiries::TContactTabInquiries(ContactInquiriesServices services, std::function<QString(const QString &)> fieldValue,
                                           prompt::Prompter *prompter, QWidget *parent)
    : QWidget(parent), m_model(std::move(services)), m_fieldValue(std::move(fieldValue)), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TContactTabInquiries"));
    auto *layout = new QVBoxLayout(this);
    m_grid = new gridwidgets::TGridView(&m_model.grid(), this);
    m_grid->setObjectName(QStringLiteral("grdInquiries"));
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    btnOpen = new QPushButton(QStringLiteral("&Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnNew = new QPushButton(QStringLiteral("&New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnNew);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnOpen, &QPushButton::clicked, this, &TContactTabInquiries::btnOpenClick);
    connect(btnNew, &QPushButton::clicked, this, &TContactTabInquiries::btnNewClick);
    connect(m_model.grid().selectionModel(), &QItemSelectionModel::currentChanged, this, &TContactTabInquiries::updateButtons);
    // A double click does not pass through the button, so a disabled Open would not stop it; the
    // model is asked first.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_model.openEnabled())
            btnOpenClick();
    });
    // No signal has fired yet, so the buttons get their first state here.
    updateButtons();
}

// The view goes before the grid support it shows (a member, gone before the children).
TContactTabInquiries::~TContactTabInquiries()
{
    // Deleting a child takes it out of its parent's list, so the QWidget destructor does not
    // delete the grid again.
    delete m_grid;
    m_grid = nullptr;
}

void TContactTabInquiries::report(const Result<void> &result)
{
    // Success shows nothing, and with a null prompter a failure passes without a message.
    if (!result && m_prompter)
        m_prompter->message(prompt::Kind::Error, QStringLiteral("Inquiries"), result.error());
}

void TContactTabInquiries::SetContactId(const QString &id)
{
    report(m_model.SetContactId(id));
    updateButtons();
}

void TContactTabInquiries::btnOpenClick()
{
    report(m_model.Open());
    updateButtons();
}

void TContactTabInquiries::btnNewClick()
{
    report(m_model.New(m_fieldValue));
    updateButtons();
}

void TContactTabInquiries::updateButtons()
{
    btnOpen->setEnabled(m_model.openEnabled());
    btnNew->setEnabled(m_model.newEnabled());
}

} // namespace kv::client
