/*
 * Holds the logic of the intake question bank: choosing a category or product, editing a question,
 * listing questions as a tree or a grid, and feeding both to Qt views. IntakeQuestionBank owns the
 * nodes and rebuilds them from the database in LoadQuestions(); it edits through an
 * IntakeQuestionEditModel and a dialog function given by the caller, and saves only when that
 * returns true. The Qt models at the end work on flat lists made by reload().
 * QuestionBankTreeModel keeps bare pointers to the bank's nodes, so it needs a reload() after
 * nodes are removed or rebuilt, before a view reads it again.
 */
#include "intakebank.h"

#include "intakedesigner.h"
#include "intakeroles.h"

#include <framework/framework.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <algorithm>
#include <functional>

namespace kv::intake {

using data::As;
using data::Supports;

// ---- picker ----

void CategoryProductPicker::LoadCategoriesAndProducts()
{
    // The selection is reset with the list, since its ids may no longer exist. An id of 0 means
    // none chosen.
    m_categories.clear();
    m_categoryId = m_productId = 0;
    for (const auto &c : data::SelectObjects(QStringLiteral("Category"), QString(), QStringLiteral("CatName"), 0)) {
        auto cat = As<data::ICATEGORY>(c);
        Category category;
        category.id = cat->CATEGORY_ID().AsInteger();
        category.name = cat->CATNAME().AsString();
        for (const auto &p : data::SelectObjects(QStringLiteral("Prod"), QStringLiteral("Category_ID = %1").arg(category.id),
                                                 QStringLiteral("ProdCode"), 0)) {
            auto prod = As<data::IPROD>(p);
            category.products.push_back({prod->PROD_ID().AsInteger(), prod->PRODCODE().AsString(), prod->PRODDESC().AsString()});
        }
        m_categories.push_back(std::move(category));
    }
}

// The result points into m_categories and is valid only until the next load.
const CategoryProductPicker::Category *CategoryProductPicker::findCategory(int id) const
{
    for (const Category &c : m_categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Choosing a category drops the product. An id that is not loaded, or not positive, falls back to
// 0, the general entry.
void CategoryProductPicker::SelectCategoryOf(int categoryId)
{
    m_productId = 0;
    m_categoryId = categoryId > 0 && findCategory(categoryId) ? categoryId : 0;
}

// Takes the category from the list in which the product is found, so the two ids agree. An unknown
// product leaves the selection as it was.
void CategoryProductPicker::SelectProductOf(int productId)
{
    for (const Category &c : m_categories)
        for (const Product &p : c.products)
            if (p.id == productId && productId > 0) {
                m_categoryId = c.id;
                m_productId = p.id;
                return;
            }
}

// Stores both ids unchecked, unlike the two methods above; the caller must know that they belong
// together.
void CategoryProductPicker::select(int categoryId, int productId)
{
    m_categoryId = categoryId;
    m_productId = productId;
}

QString CategoryProductPicker::SelectedCategoryName() const
{
    const Category *c = findCategory(m_categoryId);
    return c ? c->name : QString();
}

// Looks only among the products of the selected category, so a product id from elsewhere gives an
// empty text.
QString CategoryProductPicker::SelectedProductCode() const
{
    if (const Category *c = findCategory(m_categoryId))
        for (const Product &p : c->products)
            if (p.id == m_productId)
                return p.code;
    return {};
}

// ---- question editor ----

IntakeQuestionEditModel::IntakeQuestionEditModel(IntakeServices services) : m_services(std::move(services))
{
    m_picker.LoadCategoriesAndProducts();
}

// The link is set before the fields are filled in, and a failure of either step is passed on.
// Without a cmLink function an empty link is used.
Result<std::unique_ptr<cmlinks::FieldPickerModel>> IntakeQuestionEditModel::fieldPicker() const
{
    intakeAssert(m_services.mainData && m_services.mainData->Connection(), QStringLiteral("The question editor has no database"));
    auto picker = std::make_unique<cmlinks::FieldPickerModel>(*m_services.mainData->Connection());
    if (auto set = picker->setLink(m_services.cmLink ? m_services.cmLink() : cmlinks::LinkRef()); !set)
        return set.failure();
    if (auto filled = picker->fill(cmlinks::TFieldSource::fsContactManager); !filled)
        return filled.failure();
    return picker;
}

// The position in this list is the stored answer type, 0 to 3, so new names may only go at the
// end, together with the limits of both clamps.
QStringList IntakeQuestionEditModel::answerTypeNames()
{
    return {QStringLiteral("String"), QStringLiteral("Checkbox"), QStringLiteral("Pick List"), QStringLiteral("Notepad")};
}

void IntakeQuestionEditModel::SetQuestion(const std::shared_ptr<data::IINTAKEQUESTIONS> &question)
{
    m_question = question;
    code = question->QUESTIONCODE().AsString();
    text = question->QUESTION().AsString();
    // A stored type outside the list is moved to the nearest valid one; 7 becomes 3, Notepad.
    m_answerType = std::clamp(question->ANSWERTYPE().AsInteger(), 0, 3);
    pickList = question->ANSWERVALUES().AsString();
    cmField = question->CMFIELDDEFAULT().AsString();
    // The record has no flag for the check box: a field name that is present means checked. The
    // default value below works the same way.
    cmChecked = !cmField.isEmpty();
    defaultValue = question->DEFAULTVALUE().AsString();
    defaultChecked = !defaultValue.isEmpty();
    // The product goes first because selecting it also sets its category; the stored category
    // counts only for a question without a product.
    if (question->PROD_ID().AsInteger() > 0)
        m_picker.SelectProductOf(question->PROD_ID().AsInteger());
    else
        m_picker.SelectCategoryOf(question->CATEGORY_ID().AsInteger());
}

// A default made for one answer type may not fit another, so both defaults are dropped, even when
// the same type is set again.
void IntakeQuestionEditModel::setAnswerType(int type)
{
    m_answerType = std::clamp(type, 0, 3);
    setCmChecked(false);
    setDefaultChecked(false);
}

// Unchecking also forgets the field name, so checking again starts empty and Accept() then asks
// for a field.
void IntakeQuestionEditModel::setCmChecked(bool on)
{
    cmChecked = on;
    if (!on)
        cmField.clear();
}

void IntakeQuestionEditModel::setDefaultChecked(bool on)
{
    defaultChecked = on;
    if (!on)
        defaultValue.clear();
}

// Makes all the checks before it stops, so two blank fields give two messages, while `focus` names
// only the first of them. Nothing is written to the question unless every check passes. The
// changes stay in the object; saving is left to the caller.
bool IntakeQuestionEditModel::Accept(QString *focus)
{
    bool ok = true;
    auto fail = [&](const QString &message, const char *field) {
        m_services.prompter->error(intakeCaption(), message);
        if (ok && focus)
            *focus = QLatin1String(field);
        ok = false;
    };
    if (code.trimmed().isEmpty())
        fail(QStringLiteral("An Intake Form question must have a name"), "code");
    if (text.trimmed().isEmpty())
        fail(QStringLiteral("An Intake Form question cannot be blank"), "text");
    if (cmChecked && cmField.isEmpty())
        fail(QStringLiteral("A contact manager field is required"), "cmField");
    if (!ok)
        return false;
    intakeAssert(m_question != nullptr, QStringLiteral("FQuestion is unassigned"));
    // Only the first 20 characters are kept, without a message; a name of 25 characters loses its
    // last five.
    m_question->QUESTIONCODE().SetAsString(code.left(20));
    if (text.isEmpty())
        m_question->QUESTION().SetValue(data::nullVariant());
    else
        m_question->QUESTION().SetAsString(text);
    m_question->ANSWERTYPE().SetAsInteger(m_answerType);
    m_question->ANSWERVALUES().SetAsString(pickList);
    // An unchecked default is written as empty text, not skipped, so that it replaces an earlier
    // value. The same holds where defaultsEnabled() is false.
    m_question->DEFAULTVALUE().SetAsString(defaultChecked && defaultsEnabled() ? defaultValue : QString());
    m_question->CMFIELDDEFAULT().SetAsString(cmChecked && defaultsEnabled() && !cmField.isEmpty() ? cmField : QString());
    m_question->PROD_ID().SetAsInteger(m_picker.SelectedProduct());
    m_question->CATEGORY_ID().SetAsInteger(m_picker.SelectedCategory());
    return true;
}

// ---- bank pane ----

IntakeQuestionBank::IntakeQuestionBank(IntakeServices services, EditDialog editDialog)
    : m_services(std::move(services)), m_editDialog(std::move(editDialog))
{
}

// The two views have different columns, so the sort returns to column 0 ascending. The mode must
// be set before the reload, which builds its nodes by it; the reload makes earlier Node pointers
// invalid.
void IntakeQuestionBank::setTreeView(bool tree)
{
    m_treeView = tree;
    m_sortColumn = 0;
    m_descending = false;
    LoadQuestions();
}

// The positions are shared with text() and sortNodes(), which count on 2 being the category and 3
// the product in grid view.
QStringList IntakeQuestionBank::columnTitles() const
{
    if (m_treeView)
        return {QStringLiteral("Category/Product"), QStringLiteral("Question")};
    return {QStringLiteral("ID"), QStringLiteral("Question"), QStringLiteral("Category"), QStringLiteral("Product")};
}

// A grid row carries its category and product itself and has no parent, whereas in the tree they
// are nodes above the question. EditQuestion() tells the two apart by the missing parent.
IntakeQuestionBank::Node *IntakeQuestionBank::addGridNode(const std::shared_ptr<data::IINTAKEQUESTIONS> &question, int categoryId,
                                                          int prodId)
{
    auto node = std::make_unique<Node>();
    node->question = question;
    if (categoryId > 0)
        node->category = Supports<data::ICATEGORY>(data::LoadObject(QStringLiteral("Category"), categoryId));
    if (prodId > 0)
        node->product = Supports<data::IPROD>(data::LoadObject(QStringLiteral("Prod"), prodId));
    m_roots.push_back(std::move(node));
    return m_roots.back().get();
}

// Hangs a question below its product, else its category, else the first root, and creates group
// nodes that are missing. With category 5 and product 12, the path is category 5, product 12,
// question. LoadQuestions() must have put the general node first, since a question without a
// category goes there; its product is then ignored.
IntakeQuestionBank::Node *IntakeQuestionBank::AddQuestionNode(const std::shared_ptr<data::IINTAKEQUESTIONS> &question, int categoryId,
                                                              int prodId)
{
    Node *parent = m_roots.empty() ? nullptr : m_roots.front().get();
    if (categoryId > 0) {
        Node *cat = nullptr;
        for (auto &r : m_roots)
            if (r->category && r->category->CATEGORY_ID().AsInteger() == categoryId)
                cat = r.get();
        if (!cat) {
            auto node = std::make_unique<Node>();
            node->category = Supports<data::ICATEGORY>(data::LoadObject(QStringLiteral("Category"), categoryId));
            m_roots.push_back(std::move(node));
            cat = m_roots.back().get();
        }
        parent = cat;
        if (prodId > 0) {
            Node *prod = nullptr;
            // The search covers the children of all categories, so a product has a single node in
            // the tree. Questions that sit directly under a category have no product and are
            // passed over.
            for (auto &r : m_roots)
                for (auto &c : r->children)
                    if (!prod && c->product && c->product->PROD_ID().AsInteger() == prodId)
                        prod = c.get();
            if (!prod) {
                auto node = std::make_unique<Node>();
                node->product = Supports<data::IPROD>(data::LoadObject(QStringLiteral("Prod"), prodId));
                node->parent = cat;
                cat->children.push_back(std::move(node));
                prod = cat->children.back().get();
            }
            parent = prod;
        }
    }
    auto node = std::make_unique<Node>();
    node->question = question;
    node->parent = parent;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

void IntakeQuestionBank::LoadQuestions()
{
    IntakeHourglass hourglass(m_services);
    // Frees every node, so any Node pointer taken earlier is invalid from here on.
    m_roots.clear();
    if (m_treeView) {
        // Must be the first root before any question is added: AddQuestionNode() uses the front as
        // the place for questions without a category, and sortNodes() looks for it there.
        auto general = std::make_unique<Node>();
        general->general = true;
        m_roots.push_back(std::move(general));
        for (const auto &q : data::SelectObjects(QStringLiteral("IntakeQuestions"), QString(), QString(), 0)) {
            auto question = As<data::IINTAKEQUESTIONS>(q);
            AddQuestionNode(question, question->CATEGORY_ID().AsInteger(), question->PROD_ID().AsInteger());
        }
    } else {
        for (const auto &q : data::SelectObjects(QStringLiteral("IntakeQuestions"), QString(), QStringLiteral("QuestionCode"), 0)) {
            auto question = As<data::IINTAKEQUESTIONS>(q);
            addGridNode(question, question->CATEGORY_ID().AsInteger(), question->PROD_ID().AsInteger());
        }
    }
    // Decides the final order in both views. The tree query needs no order of its own for that; in
    // the grid, the query order remains among rows with equal keys.
    sortNodes();
}

QString IntakeQuestionBank::text(const Node &node, int column) const
{
    // Each tree node stands for one thing, so the first match names it. Group nodes have no text
    // in the question column.
    if (m_treeView) {
        if (column == 0) {
            if (node.general)
                return CategoryProductPicker::generalText();
            if (node.question)
                return node.question->QUESTIONCODE().AsString();
            if (node.product)
                return node.product->PRODCODE().AsString();
            if (node.category)
                return node.category->CATNAME().AsString();
            return {};
        }
        return node.question && column == 1 ? node.question->QUESTION().AsString() : QString();
    }
    switch (column) {
    case 0: return node.question ? node.question->QUESTIONCODE().AsString() : QString();
    case 1: return node.question ? node.question->QUESTION().AsString() : QString();
    case 2: return node.category ? node.category->CATNAME().AsString() : QString();
    case 3: return node.product ? node.product->PRODCODE().AsString() : QString();
    default: return {};
    }
}

// A second click on the same column reverses the order; another column starts ascending.
void IntakeQuestionBank::headerClick(int column)
{
    if (column == m_sortColumn)
        m_descending = !m_descending;
    else {
        m_sortColumn = column;
        m_descending = false;
    }
    sortNodes();
}

void IntakeQuestionBank::sortNodes()
{
    // In grid view a node without a category (product) sorts first; texts
    // compare without regard to case. "< General >" stays first in tree view.
    auto key = [this](const Node &n) {
        // Pairs compare by their first number, then by text: a grid row without a category gives
        // (0, ""), one in "Tools" gives (1, "tools"). In descending order the rows without one
        // therefore come last.
        const bool missing = !m_treeView && ((m_sortColumn == 2 && !n.category) || (m_sortColumn == 3 && !n.product));
        return std::make_pair(missing ? 0 : 1, text(n, m_sortColumn).toLower());
    };
    std::function<void(std::vector<std::unique_ptr<Node>> &, bool)> sortList = [&](std::vector<std::unique_ptr<Node>> &list,
                                                                                   bool top) {
        auto first = list.begin();
        // Sorting starts behind the general node, which keeps it on top in either direction.
        if (top && m_treeView && !list.empty() && list.front()->general)
            ++first;
        std::stable_sort(first, list.end(), [&](const std::unique_ptr<Node> &a, const std::unique_ptr<Node> &b) {
            // Descending swaps the operands instead of reversing the sorted list, so nodes with
            // equal keys keep their relative order both ways.
            return m_descending ? key(*b) < key(*a) : key(*a) < key(*b);
        });
        // Sorting moves the owning pointers, not the nodes, so Node pointers and parent links stay
        // valid.
        for (auto &n : list)
            sortList(n->children, false);
    };
    sortList(m_roots, true);
}

// Searches depth first and returns null when no node holds the question. Its use is to find a node
// again by id after a reload has replaced them all.
IntakeQuestionBank::Node *IntakeQuestionBank::findQuestion(int questionId) const
{
    std::function<Node *(const std::vector<std::unique_ptr<Node>> &)> walk = [&](const std::vector<std::unique_ptr<Node>> &list) -> Node * {
        for (const auto &n : list) {
            if (n->question && n->question->INTAKEQUESTION_ID().AsInteger() == questionId)
                return n.get();
            if (Node *found = walk(n->children))
                return found;
        }
        return nullptr;
    };
    return walk(m_roots);
}

IntakeQuestionBank::Node *IntakeQuestionBank::AddQuestion()
{
    // The new object is only in memory until SaveObject(); when the dialog is cancelled, or there
    // is none, it is dropped and null is returned.
    auto question = As<data::IINTAKEQUESTIONS>(data::NewObject(QStringLiteral("IntakeQuestions")));
    question->QUESTIONCODE().SetAsString(QStringLiteral("New Question"));
    question->ANSWERTYPE().SetAsInteger(0);
    question->CATEGORY_ID().SetAsInteger(0);
    question->PROD_ID().SetAsInteger(0);
    IntakeQuestionEditModel editor(m_services);
    editor.SetQuestion(question);
    if (!m_editDialog || !m_editDialog(editor, QStringLiteral("New Question")))
        return nullptr;
    data::SaveObject(QStringLiteral("IntakeQuestions"), question);
    const int cat = editor.picker().SelectedCategory(), prod = editor.picker().SelectedProduct();
    // Only the new node is added, without a reload, so the pointers to the existing nodes stay
    // valid. The place comes from the editor's picker.
    Node *node = m_treeView ? AddQuestionNode(question, cat, prod) : addGridNode(question, cat, prod);
    const int id = question->INTAKEQUESTION_ID().AsInteger();
    sortNodes();
    return findQuestion(id) ? findQuestion(id) : node;
}

// Returns the node to use from now on: the same one when the dialog is cancelled, after a save the
// newly built one. The pointer passed in must not be used after a save.
IntakeQuestionBank::Node *IntakeQuestionBank::EditQuestion(Node *node)
{
    intakeAssert(node && node->question, QStringLiteral("Question does not support IIntakeQuestions"));
    IntakeQuestionEditModel editor(m_services);
    editor.SetQuestion(node->question);
    // The picker starts from the node's place in the pane.
    if (!node->parent) {
        editor.picker().select(node->category ? node->category->CATEGORY_ID().AsInteger() : 0,
                               node->product ? node->product->PROD_ID().AsInteger() : 0);
        // select() took the ids unchecked; this moves the category to the one the product is
        // listed under, if the product is loaded.
        if (node->product)
            editor.picker().SelectProductOf(node->product->PROD_ID().AsInteger());
    } else if (node->parent->product) {
        editor.picker().SelectProductOf(node->parent->product->PROD_ID().AsInteger());
    } else if (node->parent->category) {
        editor.picker().SelectCategoryOf(node->parent->category->CATEGORY_ID().AsInteger());
    } else {
        editor.picker().select(0, 0);
    }
    if (!m_editDialog || !m_editDialog(editor, QStringLiteral("Edit Question")))
        return node;
    data::SaveObject(QStringLiteral("IntakeQuestions"), node->question);
    // The id has to be read before the reload, which frees `node`. A full reload is needed because
    // the question may have moved to another category or product.
    const int id = node->question->INTAKEQUESTION_ID().AsInteger();
    LoadQuestions();
    return findQuestion(id);
}

// Counts forms, not rows. The rows come ordered by form, so equal ids are neighbours: forms 3, 3,
// 7 give 2. The `first` flag makes the first row count even if its form id is 0.
int IntakeQuestionBank::formsUsing(int questionId)
{
    int count = 0, last = 0;
    bool first = true;
    for (const auto &r : data::SelectObjects(QStringLiteral("IntakeFormQuestions"), QStringLiteral("IntakeQuestion_ID = %1").arg(questionId),
                                             QStringLiteral("IntakeForm_ID"), 0)) {
        const int form = As<data::IINTAKEFORMQUESTIONS>(r)->INTAKEFORM_ID().AsInteger();
        if (first || form != last)
            ++count;
        first = false;
        last = form;
    }
    return count;
}

// Erasing from the owning list destroys the node and its children, so the caller must have
// finished with it. A node without a parent is in the list of roots.
void IntakeQuestionBank::removeNode(Node *node)
{
    auto &list = node->parent ? node->parent->children : m_roots;
    list.erase(std::remove_if(list.begin(), list.end(), [node](const std::unique_ptr<Node> &n) { return n.get() == node; }), list.end());
}

// Asks once, and a second time with the number of forms if the question is in use. Until both are
// confirmed nothing is changed, and false is returned.
bool IntakeQuestionBank::DeleteQuestion(Node *node)
{
    if (!node || !node->question)
        return false;
    if (!m_services.prompter->confirm(intakeCaption(), QStringLiteral("Are you sure you want to delete this question?")))
        return false;
    const int id = node->question->INTAKEQUESTION_ID().AsInteger();
    const int forms = formsUsing(id);
    if (forms > 0 &&
        !m_services.prompter->confirm(intakeCaption(),
                                      QStringLiteral("This question appears in %1 forms.").arg(forms) + QStringLiteral("\r\n") +
                                          QStringLiteral("Deleting this question will remove it from all forms, including forms with answers") +
                                          QStringLiteral("\r\n") + QStringLiteral("Are you sure you want to delete this question?")))
        return false;
    // The rows that link the question to forms are deleted before the question, so none is left
    // pointing at a deleted one.
    for (const auto &r : data::SelectObjects(QStringLiteral("IntakeFormQuestions"), QStringLiteral("IntakeQuestion_ID = %1").arg(id),
                                             QStringLiteral("IntakeForm_ID"), 0))
        data::DeleteObject(QStringLiteral("IntakeFormQuestions"), r);
    data::DeleteObject(QStringLiteral("IntakeQuestions"), node->question);
    // Takes out only the question; a category or product node left empty stays until the next
    // LoadQuestions().
    removeNode(node);
    return true;
}

CategoryProductTreeModel::CategoryProductTreeModel(const CategoryProductPicker &picker, QObject *parent)
    : NodeTreeModel({QStringLiteral("Category")}, parent), m_picker(picker)
{
    reload();
}

void CategoryProductTreeModel::reload()
{
    // Both lists run in step: parents[n] is the position of node n's parent, -1 for a top node.
    // One category with two products gives -1, -1, 1, 1, the first being the general entry.
    QList<int> parents{-1};
    QList<Node> nodes{{CategoryProductPicker::generalText(), CategoryProductPicker::generalHint(), 0, 0}};
    for (const auto &c : m_picker.categories()) {
        const int category = int(nodes.size());
        nodes.append({c.name, QString(), c.id, 0});
        parents.append(-1);
        for (const auto &p : c.products) {
            nodes.append({p.code, p.description, c.id, p.id});
            parents.append(category);
        }
    }
    resetNodes(parents, [&] { m_nodes = std::move(nodes); });
}

// Gives the closest match: the product, else its category, else the general entry at 0. A category
// is listed before its products, so a product found later replaces it.
QModelIndex CategoryProductTreeModel::indexOf(int categoryId, int productId) const
{
    int found = 0;
    for (int n = 1; n < m_nodes.size(); ++n) {
        const Node &node = m_nodes.at(n);
        if (node.categoryId != categoryId)
            continue;
        if (node.productId == 0 && found == 0)
            found = n;
        else if (productId > 0 && node.productId == productId)
            found = n;
    }
    return indexOfNode(found);
}

QVariant CategoryProductTreeModel::nodeData(int node, int column, int role) const
{
    if (column != 0)
        return {};
    const Node &n = m_nodes.at(node);
    switch (role) {
    case Qt::DisplayRole:
        return n.text;
    case Qt::ToolTipRole:
        // An invalid QVariant tells Qt that there is no tool tip.
        return n.tip.isEmpty() ? QVariant() : QVariant(n.tip);
    case CategoryIdRole:
        return n.categoryId;
    case ProductIdRole:
        return n.productId;
    default:
        return {};
    }
}

QuestionBankTreeModel::QuestionBankTreeModel(const IntakeQuestionBank &bank, QObject *parent)
    : NodeTreeModel(bank.columnTitles(), parent), m_bank(bank)
{
    reload();
}

// Group nodes give 0, so the other methods treat an id above 0 as the sign of a question.
int QuestionBankTreeModel::questionId(const IntakeQuestionBank::Node &node)
{
    return node.question ? node.question->INTAKEQUESTION_ID().AsInteger() : 0;
}

void QuestionBankTreeModel::reload()
{
    QList<int> parents;
    QList<IntakeQuestionBank::Node *> nodes;
    std::function<void(const std::vector<std::unique_ptr<IntakeQuestionBank::Node>> &, int)> add =
        [&](const std::vector<std::unique_ptr<IntakeQuestionBank::Node>> &list, int parent) {
            for (const auto &n : list) {
                // The position is taken before the node is appended and so is its own index, which
                // the recursion passes on as the parent of its children. Parents thus stand before
                // their children in the list.
                const int node = int(nodes.size());
                nodes.append(n.get());
                parents.append(parent);
                add(n->children, node);
            }
        };
    add(m_bank.roots(), -1);
    // The titles are handed over again because the bank may have changed between tree and grid
    // since the last reload.
    resetNodes(parents, m_bank.columnTitles(), [&] { m_nodes = std::move(nodes); });
}

// An index that stands for no node gives null, so callers must test the result.
IntakeQuestionBank::Node *QuestionBankTreeModel::nodeAt(const QModelIndex &index) const
{
    const int node = nodeOf(index);
    return node < 0 ? nullptr : m_nodes.at(node);
}

QModelIndex QuestionBankTreeModel::indexOfQuestion(int id) const
{
    // Without the test for a positive id, a search for 0 would find the first group node.
    for (int n = 0; n < m_nodes.size(); ++n)
        if (id > 0 && questionId(*m_nodes.at(n)) == id)
            return indexOfNode(n);
    return {};
}

QVariant QuestionBankTreeModel::nodeData(int node, int column, int role) const
{
    const IntakeQuestionBank::Node &n = *m_nodes.at(node);
    if (role == Qt::DisplayRole)
        return m_bank.text(n, column);
    if (role == BankQuestionIdRole && column == 0)
        return questionId(n);
    return {};
}

Qt::ItemFlags QuestionBankTreeModel::nodeFlags(int node, int column) const
{
    Q_UNUSED(column)
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only questions can be dragged; category, product and general nodes can just be selected.
    if (questionId(*m_nodes.at(node)) > 0)
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList QuestionBankTreeModel::mimeTypes() const
{
    return {intakeMimeType()};
}

QMimeData *QuestionBankTreeModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> ids;
    for (const QModelIndex &i : indexes) {
        // A selected row arrives as one index per column; taking column 0 alone puts each question
        // in the list once.
        if (i.column() != 0)
            continue;
        // Group nodes in the selection are passed over, so dragging a mixed selection carries the
        // questions only.
        if (IntakeQuestionBank::Node *n = nodeAt(i); n && questionId(*n) > 0)
            ids << questionId(*n);
    }
    return IntakeFormDesignerModel::bankMime(ids);
}

} // namespace kv::intake
