#pragma once

// The layout of one intake form in the designer (TfraIntakeFormDesigner)
// without widgets: a tree of rows (questions, headers, blank lines, lines)
// as an item model with drag and drop from itself, the question bank and the
// formatting palette; the commands on the focused row; and the save, which
// deletes the stored rows no longer in the tree and writes the rest depth
// first with their parents' keys.

#include "intakeroles.h"
#include "intakeservices.h"

#include <itemmodels/rowtablemodel.h>
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kv::data {
class IINTAKEFORMS;
class IINTAKEFORMQUESTIONS;
class IINTAKEQUESTIONS;
class IINTAKEFORMFORMAT;
} // namespace kv::data

namespace kv::intake {

// The formatting palette's kinds.
enum class PaletteKind { BlankLine = 0, Header = 1, Line = 2 };
struct PaletteEntry {
    PaletteKind kind;
    QString caption;
};
// In the palette's order: header, blank line, line.
const std::vector<PaletteEntry> &paletteEntries();
QString paletteTitle();

// The drag format of the three trees: the source and its entries.
QString intakeMimeType();
enum class DragSource { Layout = 0, Bank = 1, Palette = 2 };

class IntakeFormDesignerModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Node {
        std::shared_ptr<data::IINTAKEFORMQUESTIONS> row;
        std::shared_ptr<data::IINTAKEQUESTIONS> question; // a question row's Item
        std::shared_ptr<data::IINTAKEFORMFORMAT> header;  // a header row's Item
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool isQuestion() const { return question != nullptr; }
        bool isHeader() const;
        int format() const;
    };

    explicit IntakeFormDesignerModel(IntakeServices services, QObject *parent = nullptr);
    ~IntakeFormDesignerModel() override;

    void SetIntakeForm(const std::shared_ptr<data::IINTAKEFORMS> &form);
    std::shared_ptr<data::IINTAKEFORMS> intakeForm() const { return m_form; }
    QString formName() const;
    void LoadForm();
    // Writes the layout; afterwards nothing is unsaved.
    void Save();
    bool saveEnabled() const { return m_dirty; }

    // The nodes in tree order.
    std::vector<Node *> nodes() const;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    QString text(const Node &node) const;

    // Enabling for a focused node (nullptr: none).
    struct Enabling {
        bool moveLeft = false, moveRight = false, moveUp = false, moveDown = false;
        bool remove = false, clear = false, bold = false, italic = false, keyQuestion = false;
        bool size = false, color = false, editHeader = false;
        bool boldChecked = false, italicChecked = false, keyChecked = false;
        int fontSize = 10;
        unsigned color24 = 0;
    };
    Enabling enabling(const Node *node) const;

    // The commands on a node (each marks the layout changed).
    void MoveRight(Node *node);
    void MoveLeft(Node *node);
    void MoveUp(Node *node);
    void MoveDown(Node *node);
    void ToggleBold(Node *node);
    void ToggleItalic(Node *node);
    void ToggleKeyQuestion(Node *node);
    void SetFontColor(Node *node, unsigned rgb);
    void SetFontSize(Node *node, int points);
    bool EditHeader(Node *node);
    // After the question; the node to focus next (its previous sibling, else
    // its next), or nullptr.
    Node *Remove(Node *node, bool *removed = nullptr);
    bool ClearForm();

    // Adds an entry of the bank (a question key) or the palette (a kind)
    // before (`above`) or after `target` (nullptr: at the end of the top
    // level); the new node, or nullptr (a header cancelled, a question gone,
    // a formatting row refused next to an indented row).
    Node *AddQuestion(int questionId, Node *target, bool above);
    Node *AddFormatting(PaletteKind kind, Node *target, bool above);
    // Moves layout nodes above or below target; false when refused (onto
    // itself or into its own rows, a formatting row indented).
    bool MoveNodes(const std::vector<Node *> &moved, Node *target, bool above);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

    // The drag data of bank questions and palette entries (for the other trees).
    static QMimeData *bankMime(const QList<int> &questionIds);
    static QMimeData *paletteMime(const QList<int> &kinds);

Q_SIGNALS:
    void changed();
    // A node was added or moved (the view expands and shows it).
    void nodePlaced(const QModelIndex &index);

private:
    std::vector<std::unique_ptr<Node>> &siblings(Node *parentNode);
    const std::vector<std::unique_ptr<Node>> &siblings(const Node *parentNode) const;
    int rowIn(const Node *node) const;
    Node *insertNode(std::unique_ptr<Node> node, Node *target, bool above);
    std::unique_ptr<Node> takeNode(Node *node);
    void applyParentRule(Node *node);
    void touch();
    bool dropTarget(int row, const QModelIndex &parent, Node **target, bool *above, bool *onto) const;
    bool isInside(const Node *node, const Node *ancestor) const;
    std::shared_ptr<data::IINTAKEFORMQUESTIONS> newRow(int fontSize) const;

    IntakeServices m_services;
    std::shared_ptr<data::IINTAKEFORMS> m_form;
    std::vector<std::unique_ptr<Node>> m_roots;
    bool m_dirty = false;
};

// The palette as a list: each entry drags its kind into the layout.
class PaletteListModel : public models::RowTableModel<PaletteEntry> {
    Q_OBJECT
public:
    explicit PaletteListModel(QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

protected:
    QVariant cell(const PaletteEntry &row, int column, int role) const override;
};

} // namespace kv::intake
