#pragma once

// The billing rates of the configuration utility: the list of rates
// (TBillingRatesList) and one rate on its four tabs (TBillingRateDetails):
// name, description, category and product; the rate type with a fixed rate,
// or a mapped field with a default rate or a table of codes; who may use it;
// and the users whose default rate it is. The client's billing dialog offers
// these rows the next time it opens.

#include "timetrackingroles.h"

#include <settingspages/settingsform.h>

#include <itemmodels/checklistmodel.h>
#include <itemmodels/rowtablemodel.h>

#include <report/pagemodel.h>
#include <report/reportdesign.h>

#include <core/formatsettings.h>
#include <core/result.h>
#include <db/connection.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kv::config {

namespace pages {
inline QString billingRateDetails() { return QStringLiteral("TBillingRateDetails"); }
} // namespace pages

class TBillingRatesList : public ListPage {
    Q_OBJECT
public:
    explicit TBillingRatesList(const PageContext &context);
    bool hasNextPage() const override { return false; }
    // The session value naming the rate the details page edits ("-1": new).
    static QString sessionName() { return QStringLiteral("RATEID"); }
    // The rates report "Print Rates" laid out last; the view previews it
    // when previewReady is emitted.
    const std::optional<report::PageModel> &report() const { return m_report; }
    // Answers the preview's export question and shows its errors.
    prompt::Prompter &reportPrompter() const { return prompter(); }

Q_SIGNALS:
    void previewReady();

protected:
    void loaded() override;
    void actionTriggered(const QString &name) override;
    void activated(int row) override;
    void store() override {}

private:
    void fillRows();
    std::optional<report::PageModel> m_report;
};

// The rates report: every rate grouped by its type, with its value, account,
// category and product.
report::ReportDesign RatesReportDesign();
[[nodiscard]] Result<report::PageModel> RatesReport(const std::shared_ptr<db::Connection> &connection, const FormatSettings &fs);

// One entry of a mapped rate's table of codes.
struct RateCode {
    QString code;
    QString rate; // fixed notation, two decimals
    bool isDefault = false;
    bool operator==(const RateCode &) const = default;
};

// The table of codes as stored ("rate-lookup-table" XML) and back.
QString RateCodeTableXml(const QList<RateCode> &codes);
QList<RateCode> ParseRateCodeTable(const QString &xml);

// A mapped rate's code entries: "Code" and "Rate" columns, the default entry
// told by RateCodeDefaultRole (the view draws its picture).
class RateCodeListModel : public models::RowTableModel<RateCode> {
    Q_OBJECT
public:
    explicit RateCodeListModel(QObject *parent = nullptr);

protected:
    QVariant cell(const RateCode &row, int column, int role) const override;
};

// The keys the "Rate:" edits take: digits, "." and control keys.
bool RateKeyAccepted(QChar key);

class TBillingRateDetails : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TBillingRateDetails(const PageContext &context);

    static QStringList rateTypes() { return {QStringLiteral("TIME"), QStringLiteral("UNIT"), QStringLiteral("VARTIME"), QStringLiteral("VARUNIT")}; }

    // The code entries of a mapped rate, sorted by code.
    const QList<RateCode> &codes() const { return m_codes; }
    // Add / change one entry; false (and a message) when the rate is no number.
    bool AddCode(const QString &code, const QString &rate, bool isDefault);
    bool EditCode(int index, const QString &code, const QString &rate, bool isDefault);
    void DeleteCode(int index);
    int selectedCode() const { return m_selectedCode; }
    void selectCode(int index);
    // The entries and the "User Defaults" lines as item models (owned by the page).
    RateCodeListModel *codesModel() const { return m_codesModel; }
    // "User Defaults": one line per user of userIds(), in the same order.
    models::CheckListModel *userDefaultsModel() const { return m_usersModel; }
    const QList<qint64> &userIds() const { return m_userIds; }

    // TRateSubRateDlg: shown by "Add Rate" (an empty entry) and "Edit Rate"
    // (the selected entry) of the code list; the entry holds what the user
    // typed when it answers true (OK).
    using SubRateDialog = std::function<bool(RateCode &entry)>;
    void setSubRateDialog(SubRateDialog dialog) { m_subRateDialog = std::move(dialog); }
    // The button of "Value Mapping:": the field picker over the current
    // contact-manager link, the source chosen by the user.
    void PickMapping();

    // The tab a refused Save switched to and the control it focused.
    QString failedSection() const { return m_failedSection; }
    QString failedControl() const { return m_failedControl; }

Q_SIGNALS:
    // A refused Save: the view shows the section's tab and focuses the control.
    void saveRefused(const QString &section, const QString &control);

protected:
    void loaded() override;
    void applyRules() override;
    void changedBy(const QString &name) override;
    void actionTriggered(const QString &name) override;
    void store() override;

private:
    void fillProducts(int categoryIndex);
    void showCodes();
    bool fail(const QString &message, const QString &section, const QString &control);
    std::optional<QString> moneyText(const QString &rate);

    qint64 m_rateId = -1;
    bool m_missing = false;
    QList<qint64> m_categoryIds, m_productIds, m_deptIds, m_userIds, m_defaultUserIds;
    QList<RateCode> m_codes;
    int m_selectedCode = -1;
    QString m_failedSection, m_failedControl;
    RateCodeListModel *m_codesModel = nullptr;
    models::CheckListModel *m_usersModel = nullptr;
    SubRateDialog m_subRateDialog;
};

// Registers both pages (replacing the placeholder of the list).
void registerBillingRatePages(PageRegistry &registry);

} // namespace kv::config
