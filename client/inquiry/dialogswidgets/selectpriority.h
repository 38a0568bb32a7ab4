#pragma once

// "Select a new priority": the priorities by importance; OK applies the
// chosen one and its escalation to the inquiry (SelectPriorityModel).

#include <dialogs/prioritymodel.h>

#include <QDialog>

class QComboBox;

namespace kv::inquiry {

class TfrmSelectPriority : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectPriority(DialogServices services, QWidget *parent = nullptr);
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry) { m_model.SetInquiry(std::move(inquiry)); }
    QComboBox *rzcbxPriorities() const { return m_list; }
    SelectPriorityModel &model() { return m_model; }
    void accept() override;

    // A PriorityAsker over this dialog.
    static PriorityAsker asker(DialogServices services, QWidget *parent = nullptr);

private:
    SelectPriorityModel m_model;
    QComboBox *m_list;
};

} // namespace kv::inquiry
