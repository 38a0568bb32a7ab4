#pragma once

// The RMA dialog (TfrmRMAEdit) without widgets: one return's values as the
// dialog shows them, the category-to-product cascade, the seven pick lists,
// the two-pass check of OK, and the values the dialog prints.
//
// The dialog edits a copy of the values; only OK writes them into the
// record (blank texts and dates as NULL), and only after the pick lists
// accept them. The record itself is saved by whoever opened the dialog.

#include "rmaservices.h"

#include <report/pagemodel.h>

#include <core/result.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>

namespace kv::data {
class IINQUIRY;
class IRMA;
} // namespace kv::data
namespace kv::picklist {
class PickListStore;
}

namespace kv::rma {

struct IdText {
    int id = -1;
    QString text;
};

// The seven pick-list fields, in the order of the dialog's first check.
enum class PickField { Description, RmaType, Status, Owner, Authorized, RecBy, ShipBy };
constexpr int kPickFields = 7;

struct PickFieldInfo {
    PickField field;
    const char *listField; // LISTS.FIELD_NAME of table "RMA"
    const char *name;      // the field's name in messages
    const char *control;   // the dialog's control
    int maxLength;         // 0: the column's width
};
const std::array<PickFieldInfo, kPickFields> &pickFields();

// The dialog's values; dates are invalid when empty.
struct RmaValues {
    QString rmaNo, created, inqNo;
    std::array<QString, kPickFields> picks; // by PickField
    QString custName, custCom, serialNo, notepad, shipNote, userFld01, userFld02;
    QDate dateReceived, shipDate, userDate1, userDate2;
    bool complete = false;
    int categoryIndex = -1; // into categories()
    int productIndex = -1;  // into products()
    QString &pick(PickField f) { return picks[size_t(f)]; }
    const QString &pick(PickField f) const { return picks[size_t(f)]; }
};

class RmaEditModel {
public:
    // Reads the categories and the four user labels.
    explicit RmaEditModel(const RmaServices &services);
    ~RmaEditModel();

    // SetRma: fills the values from the record (category by name, product by
    // description without regard to case, dates only when set).
    void SetRma(const std::shared_ptr<data::IRMA> &rma);
    // SetInquiry: shows its number and gives the record its INQUIRY_ID.
    void SetInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry);
    void SetInquiryNo(const QString &inqNo) { m_values.inqNo = inqNo; }
    // Preselects both lists by id (-1: none).
    void SetCategoryProduct(int categoryId, int productId);
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool ReadOnly() const { return m_readOnly; }

    QString Caption() const;
    QString UserLabel(int field) const { return m_labels.value(field - 1); } // 1..4
    RmaValues &Values() { return m_values; }
    const RmaValues &Values() const { return m_values; }
    const QList<IdText> &Categories() const { return m_categories; }
    const QList<IdText> &Products() const { return m_products; }
    // Choosing a category refills the products and keeps the product text
    // when the new list holds it.
    void SelectCategory(int index);
    void SelectProduct(int index) { m_values.productIndex = index >= 0 && index < m_products.size() ? index : -1; }
    QString CategoryText() const;
    QString ProductText() const;

    // The pick lists' store; the dialog's pick-list controls work on it.
    picklist::PickListStore &PickLists() { return *m_pickLists; }
    const std::shared_ptr<data::IRMA> &Rma() const { return m_rma; }

    // OK: the list check, the record's values, the blank check. False keeps
    // the dialog open; FocusControl() names the field to focus. Read-only: false.
    bool Ok();
    QString FocusControl() const { return m_focus; }

    // Print: the dialog's values as name=value lines, with the user prompts
    // read again from the database.
    QList<std::pair<QString, QString>> PrintValues();
    // The single-RMA report of those values.
    Result<report::PageModel> PrintReport();

    QString DateText(const QDate &date) const;

private:
    // The list's flags; false when the field has no list (no rule then).
    bool listFlags(PickField f, bool *allowBlank, bool *validEntry, QStringList *values);
    void loadProducts(int categoryId);
    void applyToRecord();

    RmaServices m_services;
    std::unique_ptr<picklist::PickListStore> m_pickLists;
    std::shared_ptr<data::IRMA> m_rma;
    RmaValues m_values;
    QList<IdText> m_categories, m_products;
    QStringList m_labels;
    bool m_readOnly = false;
    QString m_focus;
};

} // namespace kv::rma
