/*
 * Shows categories with their products as a tree and lets the user edit one product on a page of
 * its own. The tree page opens the details page, which returns to it after a successful save. They
 * share no object: the choice travels in session values, which must be set before the details page
 * loads.
 */
#pragma once

// The category and product tree with the defaults new inquiries receive,
// and the details page of one product.

#include "settingsform.h"

namespace kv::config {

class TCategoryProductMain : public ListPage {
    Q_OBJECT
public:
    explicit TCategoryProductMain(const PageContext &context);
    void SetWizardManager(WizardManager &manager) override;
    qint64 defaultCategory() const { return m_defaultCategory; }
    qint64 defaultProduct() const { return m_defaultProduct; }

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    // The row argument is not used; the edit acts on the current selection, which must already be
    // the activated row.
    void activated(int row) override { actionTriggered(QStringLiteral("btnEdit")); }
    void store() override;

private:
    void readDefaults();
    void fillTree();
    void setPictures();
    void newCategory();
    void editSelected();
    void deleteSelected();
    void setDefault(qint64 category, qint64 product);
    bool failed(const QString &error);
    // Zero in either default means that none is set.
    qint64 m_defaultCategory = 0;
    qint64 m_defaultProduct = 0;
};

class TProductDetails : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TProductDetails(const PageContext &context);
    static QString notFound() { return QStringLiteral("Unable to locate specific product to load."); }

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;
};

} // namespace kv::config
