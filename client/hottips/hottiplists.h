#pragma once

// The knowledge base's plain lists as item models: attachments (title and
// location, with check marks when tagging is on) and choices (the editor's
// templates and keywords).

#include "hottipeditor.h"
#include "hottiproles.h"

#include <itemmodels/rowtablemodel.h>

namespace kv::hottips {

struct AttachmentRow {
    QString title;
    QString location;
    bool tagged = false; // the check mark while checkable
};

// Title and location columns under the given captions. With check marks on,
// column 0 is checkable; a change by the user is told by checkChanged.
class AttachmentListModel : public models::RowTableModel<AttachmentRow> {
    Q_OBJECT
public:
    explicit AttachmentListModel(QStringList headers = {QStringLiteral("Title"), QStringLiteral("Filename")},
                                 QObject *parent = nullptr);

    void setCheckable(bool on);
    bool checkable() const { return m_checkable; }

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void checkChanged(int row, bool checked);

protected:
    QVariant cell(const AttachmentRow &row, int column, int role) const override;

private:
    bool m_checkable = false;
};

// One column of choice texts; the value behind each by ChoiceValueRole.
class ChoiceListModel : public models::RowTableModel<Choice> {
    Q_OBJECT
public:
    explicit ChoiceListModel(QObject *parent = nullptr);
    // Texts that are their own values (the editor's keywords).
    void setTexts(const QStringList &texts);

protected:
    QVariant cell(const Choice &row, int column, int role) const override;
};

} // namespace kv::hottips
