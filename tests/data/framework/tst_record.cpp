/*
 * Checks that records find their fields through constant metadata and hand out the same fields
 * through more than one interface. The records are built with a null connection, since these tests
 * touch only metadata and new fields. The second test guards the order of the metadata arrays,
 * which has to agree with compareFieldNames.
 */
#include "sampletables.h"

#include <gtest/gtest.h>

using namespace kv::data;

// Records answer their metadata from the constant arrays; names are found
// whatever their case, and absent names or indexes fail as "Unsupported field".
TEST(Record, MetadataLookup)
{
    auto record = std::make_shared<TGLOBALSETTINGS>(nullptr);
    EXPECT_EQ(record->FieldCount(), 7);
    EXPECT_EQ(record->TableName(), QStringLiteral("GLOBALSETTINGS"));
    EXPECT_EQ(record->KeyFieldName(), QStringLiteral("GlobalSettings_ID"));
    for (const char *name : {"globalsettings_id", "GLOBALSETTINGS_ID", "GlobalSettings_ID"})
        EXPECT_EQ(record->IndexOfField(QString::fromLatin1(name)), 3) << name;
    EXPECT_EQ(record->IndexOfField(QStringLiteral("data")), 0);
    EXPECT_EQ(record->IndexOfField(QStringLiteral("tempid")), 6);
    EXPECT_EQ(record->IndexOfField(QStringLiteral("nothing")), -1);
    EXPECT_EQ(record->FieldType(4), TFieldType::ftDateTime);
    EXPECT_EQ(record->FieldSize(1), 12);
    EXPECT_EQ(record->FieldName(1), QStringLiteral("DataKey"));

    // These are the nearest indexes outside the valid range of 0 to 6. FAIL returns instead of
    // throwing, so the catch block cannot hide it.
    for (int bad : {-1, 7}) {
        try {
            record->FieldByIndex(bad);
            FAIL() << "index " << bad;
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unsupported field"));
        }
    }
    EXPECT_THROW(record->FieldByName(QStringLiteral("nothing")), kv::Exception);
}

TEST(Record, MetadataArraysAreSorted)
{
    EXPECT_TRUE(isSortedForLookup(TCATEGORY::Meta_));
    EXPECT_TRUE(isSortedForLookup(TGLOBALSETTINGS::Meta_));
    EXPECT_TRUE(isSortedForLookup(TKVTYPES::Meta_));
    // The byte order of lower-cased names, not locale collation.
    EXPECT_LT(compareFieldNames(QStringLiteral("PROD_ID"), "PRODNAME"), 0);
    // An underscore sorts before lower-case letters but after upper-case ones, so the names must
    // be lowered before comparing. Digits compare one by one, which puts DATA19 before DATA2.
    EXPECT_LT(compareFieldNames(QStringLiteral("DEFAULT_RATE_ID"), "Default_Signature"), 0);
    EXPECT_LT(compareFieldNames(QStringLiteral("Default_Signature"), "DEFAULTTEMPLATE"), 0);
    EXPECT_LT(compareFieldNames(QStringLiteral("DATA19"), "DATA2"), 0);
    EXPECT_LT(compareFieldNames(QStringLiteral("CREATION_DATE"), "CreationDate"), 0);
}

TEST(Record, NewRecordAndInterfaces)
{
    IInterfacePtr obj = std::make_shared<TCATEGORY>(nullptr);
    auto category = As<ICATEGORY>(obj);
    auto meta = As<IMetaData>(obj);
    EXPECT_EQ(category->CATEGORY_ID().AsInteger(), 0);
    for (int i = 0; i < meta->FieldCount(); ++i) {
        EXPECT_TRUE(meta->FieldByIndex(i).IsUnassigned());
        EXPECT_FALSE(meta->FieldByIndex(i).Loaded());
    }
    // Both interfaces must reach the same field object, so that a value written through one is
    // seen through the other.
    EXPECT_EQ(&category->CATNAME(), &meta->FieldByIndex(1));
    // Supports answers a missing interface with null, while As throws.
    EXPECT_EQ(Supports<IGLOBALSETTINGS>(obj), nullptr);
    try {
        As<IGLOBALSETTINGS>(obj);
        FAIL();
    } catch (const EIntfCastError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Interface not supported"));
    }
}
