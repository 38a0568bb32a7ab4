#pragma once

// A test over a new database of the system's own schema, with the client's
// object and join types registered and the standard cell renderers.

#include <dbfixture.h>
#include <framework/framework.h>
#include <grid/cellrenderregistry.h>
#include <grid/viewcellrender.h>
#include <newdb/newdatabase.h>
#include <tables/kelvarodm.h>

#include <gtest/gtest.h>

namespace gridtest {

class RealSchemaTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("first-secret");
        auto created = kv::newdb::createSchema(*db, options);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        kv::data::ClearRegistries();
        kv::data::RegisterKelvaroTypes(db);
        kv::grid::ClearCellRenderRegistry();
    }
    void TearDown() override
    {
        kv::data::ClearRegistries();
        kv::grid::ClearCellRenderRegistry();
        DbTest::TearDown();
    }
};

// The same with the standard cell renders registered.
class RenderedSchemaTest : public RealSchemaTest {
protected:
    void SetUp() override
    {
        RealSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::grid::RegisterStandardCellRenders();
    }
};

} // namespace gridtest
