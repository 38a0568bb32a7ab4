#pragma once

// The status wizard's lists as item models: the fields to show (two lists
// that hand fields to each other), the theme's variables with their values
// (an edit is stored at once) and the overview's lines.

#include "statusconfigroles.h"
#include "wizardpages.h"

#include <itemmodels/rowtablemodel.h>

#include <QAbstractListModel>
#include <QStringListModel>

namespace kv::status {

class TQualifyEditors;

// "Available Fields" (kept sorted) and "Fields To Display" (in the chosen
// order). A row out of range moves nothing; a move answers the row the field
// landed on (-1: none).
class FieldChooser {
public:
    FieldChooser();

    QStringListModel *available() { return &m_available; }
    QStringListModel *display() { return &m_display; }

    void load(const DetailFieldLists &lists);
    QStringList displayed() const { return m_display.stringList(); }

    int moveRight(int availableRow);
    int moveLeft(int displayRow);
    void moveAllRight();
    void moveAllLeft();
    // Up (-1) or down (+1) in the display list.
    int moveInDisplay(int row, int delta);

private:
    QStringListModel m_available;
    QStringListModel m_display;
};

// Field (the prompt, read-only) and Value (edited in place, stored in the
// settings at once) of every variable of the chosen theme.
class TemplateFieldsModel : public models::RowTableModel<TemplateFieldLine> {
    Q_OBJECT
public:
    explicit TemplateFieldsModel(TQualifyEditors &editors, QObject *parent = nullptr);

    // Reads the variables again.
    void load();

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    QVariant cell(const TemplateFieldLine &row, int column, int role) const override;

private:
    TQualifyEditors &m_editors;
};

// The overview's lines; a line given with a leading "//" is a heading, shown
// without it.
class OverviewLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OverviewLinesModel(QObject *parent = nullptr);

    void setLines(const QStringList &lines);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_lines;
};

} // namespace kv::status
