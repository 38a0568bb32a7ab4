#pragma once

// TRMASettings: the RMA feature's page of the configuration utility. It turns
// the RMA system on or off, sets the mask new RMA numbers are built from
// (with buttons that append its tags) and the prompts of the four extra
// fields, and shows the mask filled with example values.
//
// Nothing is written before Save; Cancel leaves the settings as they were.
// The mask must hold the record-number tag exactly as the client fills it
// ("<RID", upper case): without it every return would get the same number.

#include <config/core/wizard.h>

#include <QDate>
#include <QString>

#include <functional>

namespace kv::config {

namespace pages {
inline QString rmaSettings() { return QStringLiteral("TRMASettings"); }
} // namespace pages

class TRMASettings : public WizardPage {
    Q_OBJECT
public:
    explicit TRMASettings(const PageContext &context);

    bool hasNextPage() const override { return true; }
    QString title() const override { return QStringLiteral("  RMA Feature Settings"); }
    static QString maskNote()
    {
        return QStringLiteral("Please enter a RMA Number Mask below.  This will determine how new RMA numbers are generated. ");
    }
    static QString fieldsNote()
    {
        return QStringLiteral("The RMA system contains 4 extra value fields which you can assign prompts to below.  If you do not "
                              "specify a prompt, then that extra field will not be available.");
    }

    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override; // Save

    bool useRma() const { return m_useRma; }
    void setUseRma(bool on) { m_useRma = on; }
    QString mask() const { return m_mask; }
    void setMask(const QString &mask); // RzEdtMaskChange
    // The four prompts: 0 String Prompt 1, 1 String Prompt 2, 2 Date Prompt 1, 3 Date Prompt 2.
    QString prompt(int i) const { return i >= 0 && i < 4 ? m_prompts[i] : QString(); }
    void setPrompt(int i, const QString &text);
    QString example() const { return m_example; }
    bool saveEnabled() const { return !m_mask.isEmpty(); }

    // The component buttons (maskbtnclick).
    void AddDay();
    void AddMonth();
    void AddYear();
    void AddInquiry();
    void AddContact();
    void AddCompany();
    void AddProduct();
    void AddRmaNumber();
    void AddText();

    // The date the example is made for (today by default).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

private:
    void append(const QString &text);
    void askWidth(const QString &caption, const QString &prompt, const QString &tag);
    void refresh();

    bool m_useRma = false;
    QString m_mask;
    QString m_prompts[4];
    QString m_example;
    std::function<QDate()> m_today;
};

// Registers TRMASettings (replacing a placeholder of the same name).
void registerRmaPages(PageRegistry &registry);

} // namespace kv::config
