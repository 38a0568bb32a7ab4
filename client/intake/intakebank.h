#pragma once

// The question bank without widgets: the category/product picker (TFrame1),
// the question editor's model (TfrmIntakeQuestionEdit) and the bank pane of
// the designer window, in grid view or tree view. Every change to a question
// is saved at once.

#include "intakeservices.h"

#include <core/result.h>
#include <itemmodels/nodetreemodel.h>
#include <pickfield/fieldpickermodel.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kv::data {
class ICATEGORY;
class IPROD;
class IINTAKEQUESTIONS;
} // namespace kv::data

namespace kv::intake {

// The picker's tree: "< General >" first, then every category (by CatName)
// with its products (by ProdCode). A selection is a category id and a product
// id; (0, 0) is "< General >".
class CategoryProductPicker {
public:
    struct Product {
        int id = 0;
        QString code, description;
    };
    struct Category {
        int id = 0;
        QString name;
        std::vector<Product> products;
    };

    void LoadCategoriesAndProducts();
    const std::vector<Category> &categories() const { return m_categories; }
    static QString generalText() { return QStringLiteral("< General >"); }
    static QString generalHint() { return QStringLiteral("No category or product"); }

    // The node a record's CATEGORY_ID / PROD_ID select: the category (or
    // "< General >" when it is 0 or unknown), the product (none when unknown).
    void SelectCategoryOf(int categoryId);
    void SelectProductOf(int productId);
    // Selects a node directly: (0, 0) "< General >", (c, 0) a category,
    // (c, p) a product of category c.
    void select(int categoryId, int productId);
    // The selected category (also the parent of a selected product), 0 none.
    int SelectedCategory() const { return m_categoryId; }
    int SelectedProduct() const { return m_productId; }
    QString SelectedCategoryName() const;
    QString SelectedProductCode() const;

private:
    const Category *findCategory(int id) const;
    std::vector<Category> m_categories;
    int m_categoryId = 0, m_productId = 0;
};

// The picker's choices as a tree: "< General >", then each category with its
// products (roles in intakeroles.h; a product's tool tip is its description).
class CategoryProductTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit CategoryProductTreeModel(const CategoryProductPicker &picker, QObject *parent = nullptr);
    // Reads the picker's categories again.
    void reload();
    // The node of a choice: the product when it is one of the category's,
    // else the category, else "< General >".
    QModelIndex indexOf(int categoryId, int productId) const;

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    struct Node {
        QString text, tip;
        int categoryId = 0, productId = 0;
    };
    const CategoryProductPicker &m_picker;
    QList<Node> m_nodes;
};

// The question editor's fields and checks.
class IntakeQuestionEditModel {
public:
    explicit IntakeQuestionEditModel(IntakeServices services);

    static QStringList answerTypeNames();
    void SetQuestion(const std::shared_ptr<data::IINTAKEQUESTIONS> &question);
    std::shared_ptr<data::IINTAKEQUESTIONS> question() const { return m_question; }
    CategoryProductPicker &picker() { return m_picker; }
    const IntakeServices &services() const { return m_services; }

    QString code, text, pickList, cmField, defaultValue;
    bool cmChecked = false, defaultChecked = false;
    int answerType() const { return m_answerType; }
    // A change by the user: both defaults are cleared.
    void setAnswerType(int type);
    void setCmChecked(bool on);
    void setDefaultChecked(bool on);
    bool pickListEnabled() const { return m_answerType == 2; }
    bool defaultsEnabled() const { return m_answerType == 0 || m_answerType == 3; }
    QString pickListCaption() const { return QStringLiteral("Pick list items for %1").arg(code); }
    // The field box's picker over the client's database, filled in its
    // contact-manager mode from the link client's link (no rows without
    // one); the link's error otherwise.
    Result<std::unique_ptr<cmlinks::FieldPickerModel>> fieldPicker() const;

    // OK: every check is made (each failing one shows its message); on
    // success the record receives the fields. `focus` names the first
    // failing field ("code", "text", "cmField").
    bool Accept(QString *focus = nullptr);

private:
    IntakeServices m_services;
    std::shared_ptr<data::IINTAKEQUESTIONS> m_question;
    CategoryProductPicker m_picker;
    int m_answerType = 0;
};

// The bank pane.
class IntakeQuestionBank {
public:
    struct Node {
        std::shared_ptr<data::IINTAKEQUESTIONS> question;
        std::shared_ptr<data::ICATEGORY> category;
        std::shared_ptr<data::IPROD> product;
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool general = false; // the "< General >" node of tree view
    };

    // The question editor, shown over the model with its caption; true on OK.
    using EditDialog = std::function<bool(IntakeQuestionEditModel &, const QString &caption)>;

    IntakeQuestionBank(IntakeServices services, EditDialog editDialog);

    bool treeView() const { return m_treeView; }
    void setTreeView(bool tree);
    void LoadQuestions();
    QStringList columnTitles() const;
    const std::vector<std::unique_ptr<Node>> &roots() const { return m_roots; }
    QString text(const Node &node, int column) const;
    // A header click: the sort column reverses, another sorts ascending.
    void headerClick(int column);
    int sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_descending; }

    // Add Question: the new node, or nullptr when cancelled.
    Node *AddQuestion();
    // Edit Question on a node that holds a question; the node it is now.
    Node *EditQuestion(Node *node);
    // Delete Question after the questions; true when deleted.
    bool DeleteQuestion(Node *node);
    // How many distinct forms place the question.
    static int formsUsing(int questionId);

    Node *findQuestion(int questionId) const;

private:
    Node *AddQuestionNode(const std::shared_ptr<data::IINTAKEQUESTIONS> &question, int categoryId, int prodId);
    Node *addGridNode(const std::shared_ptr<data::IINTAKEQUESTIONS> &question, int categoryId, int prodId);
    void sortNodes();
    void removeNode(Node *node);

    IntakeServices m_services;
    EditDialog m_editDialog;
    bool m_treeView = false;
    std::vector<std::unique_ptr<Node>> m_roots;
    int m_sortColumn = 0;
    bool m_descending = false;
};

// The bank's questions as the designer shows them, tree or grid (columns
// as the bank titles them); questions drag into the layout.
class QuestionBankTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit QuestionBankTreeModel(const IntakeQuestionBank &bank, QObject *parent = nullptr);
    // Reads the bank's nodes and columns again.
    void reload();
    // The node an index stands for; null outside the model.
    IntakeQuestionBank::Node *nodeAt(const QModelIndex &index) const;
    // The first node of that question; invalid when none.
    QModelIndex indexOfQuestion(int questionId) const;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

protected:
    QVariant nodeData(int node, int column, int role) const override;
    Qt::ItemFlags nodeFlags(int node, int column) const override;

private:
    static int questionId(const IntakeQuestionBank::Node &node);
    const IntakeQuestionBank &m_bank;
    QList<IntakeQuestionBank::Node *> m_nodes;
};

} // namespace kv::intake
