#pragma once

// TMyKelvaroMainForm: which panels the client's "My Kelvaro" tab shows and
// how many rows its lists hold, for the whole help desk (settings group
// MYKELVARO). Switches are stored "-1"/"0" (absent: on); counts are one of
// 5, 10, 15, 20, 30, 50 stored as text (anything else shows and saves as 5);
// RightGraphs is the chosen graph option's number. UseMyKelvaro is left as
// the store holds it.

#include <config/core/wizardhost.h>
#include <settingspages/settingsform.h>

namespace kv::config {


class TMyKelvaroMainForm : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TMyKelvaroMainForm(const PageContext &context);
    static QStringList countChoices();
    // The count controls and their keys.
    static QList<QPair<QString, QString>> countFields();

protected:
    void loaded() override;
    void store() override;
};

void registerMyKelvaroPages(PageRegistry &registry);

} // namespace kv::config
