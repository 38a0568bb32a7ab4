/*
 * Maintains categories and their products in a tree, along with the default pair, and edits one
 * product on a separate page. The two pages talk through two session values, each a
 * "category|product" pair, one of ids and one of names. The tree page fills them before opening
 * the details page, and fillTree reads them afterwards to decide which row to select. Changes made
 * on the tree page go to the database or the settings at once, whereas the details page writes
 * when it is stored.
 */
#include "categorypages.h"

#include "settingsnames.h"

#include <config/core/kelvarodata.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

namespace kv::config {

namespace {
const QString kOptions = QStringLiteral("Options");
// Holds "category|product" ids. "12|34" is product 34 of category 12, "12|" is a product still to
// be created in category 12, and "-1|-1" means that the ids are unknown and the names decide.
const QString kIds = QStringLiteral("CATEGORYPRODUCTID");
// Holds the names in the same order as the ids. They find a row whose new id was never put in the
// session.
const QString kTexts = QStringLiteral("CATEGORYPRODUCTTEXT");

// Reads an id, ignoring surrounding spaces, and answers the caller's "none" value for text that is
// not a number. Settings use 0 for none and session ids use -1, so the empty second part of "12|"
// becomes -1.
qint64 idOf(const QString &text, qint64 none)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : none;
}
} // namespace

// ---------------------------------------------------------------- tree

TCategoryProductMain::TCategoryProductMain(const PageContext &context) : ListPage(pages::categories(), context)
{
    setTitle(QStringLiteral("  Category & Product Maintenance"));
    setButtons(QStringLiteral("&Main"), images::Main);
    setColumns({QStringLiteral("Categories and Products")}, true);
    addAction(QStringLiteral("RzBitBtn1"), QStringLiteral("New Category"));
    addAction(QStringLiteral("btnNewProduct"), QStringLiteral("New Product"));
    addAction(QStringLiteral("btnEdit"), QStringLiteral("Edit"));
    addAction(QStringLiteral("btnDelete"), QStringLiteral("Delete"));
    addAction(QStringLiteral("btnSetDefault"), QStringLiteral("Set As Default"));
    addAction(QStringLiteral("btnClearDefault"), QStringLiteral("Clear Default"));
    // Clear Default is left out because it depends on the stored defaults and not on the selected
    // row; applyRules handles it.
    needsSelection({QStringLiteral("btnSetDefault"), QStringLiteral("btnEdit"), QStringLiteral("btnDelete"), QStringLiteral("btnNewProduct")});
}

void TCategoryProductMain::SetWizardManager(WizardManager &manager)
{
    ListPage::SetWizardManager(manager);
    manager.ShowBackButton(false);
}

void TCategoryProductMain::readDefaults()
{
    m_defaultCategory = idOf(setting(kOptions, QStringLiteral("DefaultCategory")), 0);
    m_defaultProduct = idOf(setting(kOptions, QStringLiteral("DefaultProduct")), 0);
}

void TCategoryProductMain::loaded()
{
    // The defaults must be read first, because fillTree marks the rows by comparing them with
    // these members.
    readDefaults();
    fillTree();
}

// Shows the error and always answers true, so that "if (!done && failed(...)) return;" reports and
// leaves in one condition.
bool TCategoryProductMain::failed(const QString &error)
{
    prompter().error(QStringLiteral("KvConfig"), error);
    return true;
}

// Rebuilds the tree from the database and selects the row that the session pair describes. A
// product is matched by id if one is known, otherwise by name within the wanted category. Without
// a match nothing is selected.
void TCategoryProductMain::fillTree()
{
    const QStringList ids = data().GetSession(kIds).split(QLatin1Char('|'));
    const QStringList texts = data().GetSession(kTexts).split(QLatin1Char('|'));
    const qint64 wantCategory = idOf(ids.value(0), -1);
    const qint64 wantProduct = idOf(ids.value(1), -1);
    const QString wantCategoryName = texts.value(0);
    const QString wantProductName = texts.value(1);
    QList<Row> rows;
    int select = -1;
    auto categories = data().query(QStringLiteral("select * from CATEGORY ORDER BY CATNAME "));
    auto products = data().query(QStringLiteral("select * from PROD ORDER BY PRODDESC "));
    // If either query fails, the tree is emptied rather than left showing rows that may be out of
    // date.
    if (!categories || !products) {
        failed(!categories ? categories.error() : products.error());
        setRows({});
        return;
    }
    db::RecordSet &cats = **categories;
    db::RecordSet &prods = **products;
    for (cats.first(); !cats.eof(); cats.next()) {
        Row c;
        c.id = cats.value(QStringLiteral("CATEGORY_ID")).toLongLong();
        c.cells = {cats.value(QStringLiteral("CATNAME")).toString()};
        // Children refer to their parent by its position in the list, so a category is added
        // before its products and the order must not change afterwards.
        const int catRow = int(rows.size());
        rows << c;
        // With ids "12|" and texts "Printers|Laser", category 12 is selected here first. The
        // product loop then replaces that choice when it reaches "Laser" under category 12, so a
        // newly saved product ends up selected. If it is not found, as after leaving the details
        // page without saving, the category stays selected.
        if (wantProduct == -1 && (c.id == wantCategory || c.cells.first() == wantCategoryName))
            select = catRow;
        // The product set is read again from its start for each category. The rows therefore come
        // out grouped by category and still in name order within each group.
        for (prods.first(); !prods.eof(); prods.next()) {
            if (prods.value(QStringLiteral("CATEGORY_ID")).toLongLong() != c.id)
                continue;
            Row p;
            p.id = prods.value(QStringLiteral("PROD_ID")).toLongLong();
            p.parent = catRow;
            p.cells = {prods.value(QStringLiteral("PRODDESC")).toString()};
            const int prodRow = int(rows.size());
            rows << p;
            if (p.id == wantProduct || (wantProduct == -1 && c.id == wantCategory && p.cells.first() == wantProductName)) {
                select = prodRow;
                // Opens the category so that the selected product is visible.
                rows[catRow].expanded = true;
            }
        }
    }
    setRows(rows);
    setPictures();
    setSelected(select);
}

void TCategoryProductMain::setPictures()
{
    // Categories and products have separate ids, so category 5 and product 5 may both exist.
    // Whether a row has a parent decides which default it is compared with.
    for (Row &r : mutableRows())
        r.marked = r.parent < 0 ? r.id == m_defaultCategory : r.id == m_defaultProduct;
}

void TCategoryProductMain::applyRules()
{
    ListPage::applyRules();
    setEnabled(QStringLiteral("btnClearDefault"), m_defaultCategory != 0 || m_defaultProduct != 0);
    enableNext(true);
}

void TCategoryProductMain::actionTriggered(const QString &name)
{
    if (name == QStringLiteral("RzBitBtn1")) {
        newCategory();
    } else if (name == QStringLiteral("btnNewProduct") && selected() >= 0) {
        const Row &r = rows().at(selected());
        // New Product works from either kind of row: a product row stands for its category.
        const Row &cat = r.parent < 0 ? r : rows().at(r.parent);
        data().SetSession(kTexts, cat.cells.first() + QStringLiteral("|-1"));
        // The empty product part is what tells the details page to start blank and to insert when
        // saving.
        data().SetSession(kIds, QString::number(cat.id) + QLatin1Char('|'));
        manager().ShowPage(pages::productDetails(), true);
    } else if (name == QStringLiteral("btnEdit")) {
        editSelected();
    } else if (name == QStringLiteral("btnDelete")) {
        deleteSelected();
    } else if (name == QStringLiteral("btnSetDefault") && selected() >= 0) {
        const Row &r = rows().at(selected());
        // A default category on its own clears the default product, while a default product also
        // sets its category. The stored pair thus never joins a product with a category other than
        // its parent in the tree.
        if (r.parent < 0)
            setDefault(r.id, 0);
        else
            setDefault(rows().at(r.parent).id, r.id);
    } else if (name == QStringLiteral("btnClearDefault")) {
        setDefault(0, 0);
    }
}

// Stores the pair, where 0 means no default, then reads it back and marks the existing rows again.
// The tree is not refilled, so the selection stays where it was.
void TCategoryProductMain::setDefault(qint64 category, qint64 product)
{
    setSetting(kOptions, QStringLiteral("DefaultCategory"), QString::number(category));
    setSetting(kOptions, QStringLiteral("DefaultProduct"), QString::number(product));
    saveGroups({kOptions});
    readDefaults();
    setPictures();
    applyRules();
    refresh();
}

void TCategoryProductMain::newCategory()
{
    const auto name = prompter().askText(QStringLiteral("New Category"), QStringLiteral("Category Name"));
    if (!name)
        return;
    auto done = data().execute(QStringLiteral("INSERT INTO CATEGORY (CATNAME) VALUES (:name)"), {{QStringLiteral(":name"), *name}});
    if (!done && failed(done.error()))
        return;
    data().SetSession(kTexts, *name + QLatin1Char('|'));
    // The insert does not hand back the new id, so both ids are -1 and fillTree finds the category
    // by the name stored above.
    data().SetSession(kIds, QStringLiteral("-1|-1"));
    fillTree();
    applyRules();
    refresh();
}

void TCategoryProductMain::editSelected()
{
    if (selected() < 0)
        return;
    const Row r = rows().at(selected());
    if (r.parent < 0) {
        const auto name = prompter().askText(QStringLiteral("Rename Category"), QStringLiteral("Category Name"), r.cells.first());
        if (!name)
            return;
        auto done = data().execute(QStringLiteral("UPDATE CATEGORY SET CATNAME = :name WHERE CATEGORY_ID = :id"),
                                   {{QStringLiteral(":name"), *name}, {QStringLiteral(":id"), r.id}});
        if (!done && failed(done.error()))
            return;
        // The id now identifies the category. The tree is sorted by name, so a rename can move the
        // row and its old position cannot be reused.
        data().SetSession(kTexts, *name + QLatin1Char('|'));
        data().SetSession(kIds, QString::number(r.id) + QStringLiteral("|-1"));
        fillTree();
        applyRules();
        refresh();
        return;
    }
    const Row &cat = rows().at(r.parent);
    data().SetSession(kTexts, cat.cells.first() + QLatin1Char('|') + r.cells.first());
    data().SetSession(kIds, QString::number(cat.id) + QLatin1Char('|') + QString::number(r.id));
    manager().ShowPage(pages::productDetails(), true);
}

// Deletes the selected row if the rules allow it. A category must have no products and must not be
// the default. A product must not be the default either, and if other records refer to it, the
// user decides what happens to them first.
void TCategoryProductMain::deleteSelected()
{
    const int row = selected();
    if (row < 0)
        return;
    const Row r = rows().at(row);
    const db::Params id{{QStringLiteral(":id"), r.id}};
    if (r.parent < 0) {
        bool hasProducts = false;
        for (const Row &child : rows())
            hasProducts = hasProducts || child.parent == row;
        if (hasProducts) {
            failed(QStringLiteral("Unable to delete a category that has products."));
            return;
        }
        if (r.id == m_defaultCategory) {
            failed(QStringLiteral("Unable to delete the default category."));
            return;
        }
        auto done = data().execute(QStringLiteral("DELETE FROM CATEGORY WHERE CATEGORY_ID = :id"), id);
        if (!done && failed(done.error()))
            return;
        removeRow(row);
        return;
    }
    if (r.id == m_defaultProduct) {
        failed(QStringLiteral("Unable to delete the default product."));
        return;
    }
    // These tables, the labels, the counts and the UPDATE statements further down share one index
    // order. A table added to one list needs an entry at the same place in the others.
    const QStringList tables = {QStringLiteral("INQUIRY"), QStringLiteral("BUGS"), QStringLiteral("HOTTIPS"), QStringLiteral("INTAKEFORMS")};
    const QStringList labels = {QStringLiteral(" Inquiries"), QStringLiteral(" Known Issues"), QStringLiteral(" Hot Tips"),
                                QStringLiteral(" Intake Forms")};
    QList<int> counts;
    for (const QString &t : tables) {
        auto n = data().CountSql(QStringLiteral("SELECT count(*) FROM ") + t + QStringLiteral(" WHERE PROD_ID = :id"), id);
        if (!n && failed(n.error()))
            return;
        counts << n.value();
    }
    bool linked = false;
    for (int c : counts)
        linked = linked || c > 0;
    bool remove = false;
    if (!linked) {
        remove = prompter().confirm(QStringLiteral("KvConfig"), QStringLiteral("Delete this product?"));
    } else {
        // Testing the product is enough because setDefault stores a default product together with
        // its category. The earlier check has already ruled out that the default is the product
        // being deleted.
        if (m_defaultProduct == 0) {
            failed(QStringLiteral("Before deleting a product with active links,\n\ryou must specify a default category AND product."));
            return;
        }
        QString list;
        // Lists just the tables with links: counts 3, 0, 1, 0 give "3 Inquiries" and "1 Hot Tips".
        for (int i = 0; i < tables.size(); ++i)
            if (counts.at(i) > 0)
                list += QString::number(counts.at(i)) + labels.at(i) + QStringLiteral("\n\r");
        const auto answer = prompter().message(
            prompt::Kind::Warning, QStringLiteral("Warning"),
            QStringLiteral("The selected product is currently linked to:\n\r%1\n\rWould you like to reassign these records to the default category/product?")
                .arg(list),
            prompt::Buttons::YesNoCancel);
        // Yes moves the records and then deletes without asking again. No leaves the records as
        // they are and asks for a separate confirmation. Cancel leaves remove false, so nothing
        // happens.
        if (answer == prompt::Answer::Yes) {
            const db::Params p{{QStringLiteral(":id"), r.id}, {QStringLiteral(":prod"), m_defaultProduct}, {QStringLiteral(":cat"), m_defaultCategory}};
            const QStringList updates = {
                QStringLiteral("UPDATE INQUIRY SET PROD_ID = :prod, CATEGORY_ID = :cat WHERE PROD_ID = :id"),
                QStringLiteral("UPDATE BUGS SET PROD_ID = :prod WHERE PROD_ID = :id"),
                QStringLiteral("UPDATE HOTTIPS SET PROD_ID = :prod WHERE PROD_ID = :id"),
                QStringLiteral("UPDATE INTAKEFORMS SET PROD_ID = :prod, CATEGORY_ID = :cat WHERE PROD_ID = :id")};
            for (int i = 0; i < updates.size(); ++i) {
                if (counts.at(i) == 0)
                    continue;
                // Passes just the parameters that the statement names. The BUGS and HOTTIPS
                // updates set no category, so ":cat" is dropped for them.
                db::Params used;
                for (const auto &v : p)
                    if (updates.at(i).contains(v.first))
                        used << v;
                auto done = data().execute(updates.at(i), used);
                // Leaving here keeps the product, so records not yet moved still refer to an
                // existing row.
                if (!done && failed(done.error()))
                    return;
            }
            remove = true;
        } else if (answer == prompt::Answer::No) {
            remove = prompter().confirm(QStringLiteral("KvConfig"), QStringLiteral("Delete this product?"));
        }
    }
    if (!remove)
        return;
    auto done = data().execute(QStringLiteral("DELETE FROM PROD WHERE PROD_ID = :id"), id);
    if (!done && failed(done.error()))
        return;
    // The row goes only after the database has accepted the delete, which keeps the tree in step
    // without a new query.
    removeRow(row);
}

// There is nothing left to save here, since each action has already written its own change.
void TCategoryProductMain::store() { manager().BackToPage(pages::hub()); }

// ---------------------------------------------------------------- product

TProductDetails::TProductDetails(const PageContext &context) : SettingsFormPage(pages::productDetails(), context)
{
    setTitle(QStringLiteral("  Product Details"));
    setButtons(QStringLiteral("&Save"), images::Save);
    addField({QStringLiteral("edProdCode"), QStringLiteral("Product Code:"), FieldType::Text, {}, {}, {}, {}, {}, 10});
    addField({QStringLiteral("edProdName"), QStringLiteral("Product Name:"), FieldType::Text, {}, {}, {}, {}, {}, 25});
    addField({QStringLiteral("edProdNotes"), QStringLiteral("Description:"), FieldType::Memo});
}

void TProductDetails::loaded()
{
    const qint64 product = idOf(data().GetSession(kIds).section(QLatin1Char('|'), 1, 1), -1);
    // A new product has nothing to load, so the fields keep their initial state.
    if (product == -1)
        return;
    auto rs = data().query(QStringLiteral("SELECT * FROM PROD WHERE PROD_ID = :id"), {{QStringLiteral(":id"), product}});
    // A failed query and a missing product give the same message; the order of the tests keeps a
    // failed result from being dereferenced.
    if (!rs || (*rs)->rowCount() != 1) {
        prompter().error(QStringLiteral("KvConfig"), notFound());
        return;
    }
    put(QStringLiteral("edProdCode"), (*rs)->value(QStringLiteral("PRODCODE")).toString());
    put(QStringLiteral("edProdName"), (*rs)->value(QStringLiteral("PRODDESC")).toString());
    put(QStringLiteral("edProdNotes"), (*rs)->value(QStringLiteral("PRODNOTES")).toString());
}

void TProductDetails::applyRules()
{
    // Code and name are required, while the description may stay empty.
    enableNext(!text(QStringLiteral("edProdCode")).isEmpty() && !text(QStringLiteral("edProdName")).isEmpty());
}

void TProductDetails::store()
{
    const QStringList ids = data().GetSession(kIds).split(QLatin1Char('|'));
    const qint64 category = idOf(ids.value(0), -1);
    const qint64 product = idOf(ids.value(1), -1);
    // The columns hold at most 10 and 25 characters.
    const QString code = text(QStringLiteral("edProdCode")).left(10);
    const QString name = text(QStringLiteral("edProdName")).left(25);
    const QString notes = text(QStringLiteral("edProdNotes"));
    Result<int> done = 0;
    // The category is written only on insert. The update leaves it alone, so editing a product
    // cannot move it to another category.
    if (product == -1) {
        auto inserted = data().insert(QStringLiteral("PROD"), QStringLiteral("PROD_ID"),
                                      {{QStringLiteral("CATEGORY_ID"), category},
                                       {QStringLiteral("PRODCODE"), code},
                                       {QStringLiteral("PRODDESC"), name},
                                       {QStringLiteral("PRODNOTES"), notes}});
        if (!inserted) {
            prompter().error(QStringLiteral("KvConfig"), inserted.error());
            return;
        }
    } else {
        done = data().execute(QStringLiteral("UPDATE PROD SET PRODCODE = :code, PRODDESC = :name, PRODNOTES = :notes WHERE PROD_ID = :id"),
                              {{QStringLiteral(":code"), code}, {QStringLiteral(":name"), name}, {QStringLiteral(":notes"), notes},
                               {QStringLiteral(":id"), product}});
        if (!done) {
            prompter().error(QStringLiteral("KvConfig"), done.error());
            return;
        }
    }
    // Keeps the category name and replaces the product name with the shortened one that was
    // stored. A new product's id is not put in the session, so fillTree must find it by exactly
    // this name: "Printers|-1" becomes "Printers|Laser".
    data().SetSession(kTexts, data().GetSession(kTexts).section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + name);
    manager().BackToPage(pages::categories());
}

} // namespace kv::config
