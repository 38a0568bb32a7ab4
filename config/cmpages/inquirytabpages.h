#pragma once

// The inquiry window's three view tabs: their field slots (FIELDMAP rows,
// which exist already and are only changed here), the tabs' captions and
// visibility. The list page picks the view and its slot; the two detail
// pages return to it, the chosen view travelling through the session.

#include <settingspages/settingsform.h>

namespace kv::config {

// The validator codes a page offers, as (code, text) in order.
enum class ValidatorUse { List, ContactManagerField, InquiryField };
QList<std::pair<QString, QString>> fieldValidators(ValidatorUse use, const QString &moduleGroup);

namespace tabsession {
inline QString viewIndex() { return QStringLiteral("CMInquiryTabFields.cbViewSelect.ItemIndex"); }
inline QString selectedFieldId() { return QStringLiteral("CMInquiryTabFields.SelectedFieldId"); }
} // namespace tabsession

// TCMInquiryTabFields: the slots of one view.
class TCMInquiryTabFields : public ListPage {
    Q_OBJECT
public:
    explicit TCMInquiryTabFields(const PageContext &context);
    void reload();

protected:
    void loaded() override;
    void changedBy(const QString &name) override;
    void actionTriggered(const QString &name) override;
    void activated(int row) override;
    void store() override;
};

// TCMInquiryTabDetails: caption and visibility of the chosen view tab.
class TCMInquiryTabDetails : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMInquiryTabDetails(const PageContext &context);

protected:
    void loaded() override;
    void store() override;

private:
    int m_view = 1;
};

// TCMInquiryTabFieldDetails: what one slot shows.
class TCMInquiryTabFieldDetails : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMInquiryTabFieldDetails(const PageContext &context);
    // The validator codes the box offers now, in order.
    const QStringList &validatorCodes() const { return m_codes; }
    bool inquiryField() const { return index(QStringLiteral("rgFieldKind")) == 1; }

protected:
    void loaded() override;
    void changedBy(const QString &name) override;
    void actionTriggered(const QString &name) override;
    void store() override;

private:
    void kindChanged();
    qint64 m_id = 0;
    bool m_canModify = false;
    QString m_validator;
    QStringList m_codes;
};

} // namespace kv::config
