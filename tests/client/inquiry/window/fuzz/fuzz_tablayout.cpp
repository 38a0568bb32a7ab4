// Fuzz target for the stored tab layout of the inquiry window (a settings
// group in the database, so outside input): builds the tab strip for a user
// with every right and switch and for one with none. A billing tab must never
// reach a user without the billing right, and every view tab names view 1 to 3.
#include <window/tablayout.h>

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("kv.inquiry.tabs.warning=false"));
        return true;
    }();
    (void)quiet;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool everything : {true, false}) {
        kv::inquiry::TabContext c;
        c.viewHasMappings = [everything](int) { return everything; };
        c.userInqFields = everything;
        c.useIntake = c.intakeFormsExist = everything;
        c.links = c.timeLogs = c.rmas = c.tasks = c.historyRows = everything ? 2 : 0;
        c.useRma = c.useContractTracking = c.hasContract = c.useTasks = everything;
        c.useBilling = true;
        c.billingRowsExist = everything;
        c.mayViewBilling = everything;
        kv::inquiry::TabLayout layout;
        layout.Load(text);
        for (const auto &item : layout.Build(c)) {
            if (item.kind == QLatin1String("billing") && !c.mayViewBilling)
                std::abort();
            if (item.kind == QLatin1String("view") && (item.viewId < 1 || item.viewId > 3))
                std::abort();
        }
    }
    return 0;
}
