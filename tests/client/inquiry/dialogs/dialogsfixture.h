/*
 * Gives each test a complete DialogServices, so that a dialog's model can be built from it and run
 * without a window. SetUp fills it once the base fixture has its main data and database, and
 * TearDown lets the rules go before the base cleans up. The services hold plain pointers into the
 * fixture, so a model must not be used after its test. To act as another user, a test copies the
 * services and replaces mainData in the copy.
 */
#pragma once

// The inquiry fixture with the dialogs' services over it: the rule book, the
// scripted prompter, the fixed clock and US date formats.

#include "rulesfixture.h"

#include <dialogs/dialogservices.h>
#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>

namespace kvtest {

class DialogsTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // A skip or fatal failure in the base returns from the base's SetUp alone, and mainData
        // may then be unset. Derived fixtures repeat this check for the same reason.
        if (IsSkipped() || HasFatalFailure())
            return;
        rules = makeRules(*mainData);
        services.mainData = mainData.get();
        services.prompter = &prompter;
        services.rules = rules.get();
        // The time is read at each call, so a test that changes clockNow later changes what the
        // dialogs see.
        services.clock = [this] { return clockNow; };
        services.formatSettings = kv::FormatSettings::us();
    }
    void TearDown() override
    {
        // The rules were made from *mainData, so they go before the base fixture is torn down.
        rules.reset();
        RulesTest::TearDown();
    }
    std::shared_ptr<kv::data::IINQUIRY> load(int id)
    {
        return std::dynamic_pointer_cast<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
    }
    int addPriority(const QString &desc, const QString &escAfter, int importance, const QString &escUser = {}, int escCode = 0)
    {
        auto key = db->insert(QStringLiteral("PRIORITY"), QStringLiteral("PRIORITY_ID"),
                              {{QStringLiteral("ESCDESC"), desc},
                               {QStringLiteral("ESCAFTER"), escAfter},
                               {QStringLiteral("IMPORTANCE"), importance},
                               {QStringLiteral("ESCUSER"), escUser},
                               {QStringLiteral("ESCCODE"), escCode}});
        // An ASSERT cannot be used in a function that returns a value, so a failed insert is
        // recorded here and the caller gets -1.
        EXPECT_TRUE(key.ok()) << key.error().toStdString();
        return int(key.valueOr(-1));
    }
    // Every column of the record as text, to show that a dialog changed nothing.
    static QStringList snapshot(kv::data::IINQUIRY &inquiry)
    {
        QStringList values;
        auto &meta = dynamic_cast<kv::data::IMetaData &>(inquiry);
        for (int i = 0; i < meta.FieldCount(); ++i) {
            // Unassigned, null and empty are kept apart, and a trailing star marks a modified
            // field, so a changed state shows even where the value is the same: "SITE=<null>"
            // against "SITE=<null>*".
            const auto &field = meta.FieldByIndex(i);
            values << meta.FieldName(i) + QLatin1Char('=')
                          + (field.IsUnassigned() ? QStringLiteral("<unassigned>")
                                                  : field.IsNull() ? QStringLiteral("<null>") : field.Value().toString())
                          + (field.Modified() ? QStringLiteral("*") : QString());
        }
        return values;
    }

    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> rules;
    kv::inquiry::DialogServices services;
};

} // namespace kvtest
