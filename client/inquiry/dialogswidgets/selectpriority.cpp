/*
 * Asks for one priority from a list and lets the model apply it to the inquiry. asker packs the
 * dialog into a function that returns the chosen text, or no value on Cancel. Within it SetInquiry
 * must come before exec, so that the model has its inquiry when OK is pressed.
 */
#include "selectpriority.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::inquiry {

TfrmSelectPriority::TfrmSelectPriority(DialogServices services, QWidget *parent)
    : QDialog(parent), m_model(std::move(services)), m_list(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Select a new priority"));
    m_list->setObjectName(QStringLiteral("rzcbxPriorities"));
    for (const PriorityItem &item : m_model.priorities())
        m_list->addItem(item.description, item.id);
    // A combo box selects the first item added to it. Index -1 undoes that, so OK without a choice
    // passes no value rather than the first priority.
    m_list->setCurrentIndex(-1);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSelectPriority::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmSelectPriority::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void TfrmSelectPriority::accept()
{
    const std::optional<int> chosen = m_list->currentIndex() >= 0 ? std::optional<int>(m_list->currentData().toInt()) : std::nullopt;
    // The model also gets the empty choice and decides on it. If it refuses, the dialog stays
    // open.
    if (m_model.accept(chosen))
        QDialog::accept();
}

PriorityAsker TfrmSelectPriority::asker(DialogServices services, QWidget *parent)
{
    // services is captured by value, so the function can be called after asker has returned, but
    // parent must still exist then.
    return [services, parent](const std::shared_ptr<data::IINQUIRY> &inquiry) -> std::optional<QString> {
        TfrmSelectPriority dialog(services, parent);
        dialog.SetInquiry(inquiry);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.model().chosenText();
    };
}

} // namespace kv::inquiry
