#pragma once

// A hand-written view record in the form the generator writes for views: a
// per-view interface, a record class over constant metadata with display
// metadata, and its module. VIEWTEST joins TESTFORMS with TESTPRIORITY.

#include <db/datalink.h>
#include <framework/adorootdm.h>

namespace kv::data {

class IVIEWTEST : public virtual IInterface {
public:
    virtual TPDField &CATNAME() = 0;
    virtual TPDField &ESCDESC() = 0;
    virtual TPDField &FORMNAME() = 0;
    virtual TPDField &IMPORTANCE() = 0;
    virtual TPDField &INTAKEFORM_ID() = 0;
    virtual TPDField &REPORTTYPE() = 0;
    virtual TPDField &STAMP() = 0;
    virtual TPDField &STATE() = 0;
};

class TVIEWTEST final : public TOrvViewRecord, public IVIEWTEST {
public:
    static const TTableMeta Meta_;
    static const TViewMeta View_;
    explicit TVIEWTEST(std::shared_ptr<db::Connection> connection);
    TPDField &CATNAME() override { return field(0); }
    TPDField &ESCDESC() override { return field(1); }
    TPDField &FORMNAME() override { return field(2); }
    TPDField &IMPORTANCE() override { return field(3); }
    TPDField &INTAKEFORM_ID() override { return field(4); }
    TPDField &REPORTTYPE() override { return field(5); }
    TPDField &STAMP() override { return field(6); }
    TPDField &STATE() override { return field(7); }
};
using TVIEWTESTDM = TGeneratedDM<TVIEWTEST, IVIEWTEST>;

// The same view without a default column set (every flagged column shows).
class TVIEWTESTFLAGS final : public TOrvViewRecord, public IVIEWTEST {
public:
    static const TTableMeta Meta_;
    static const TViewMeta View_;
    explicit TVIEWTESTFLAGS(std::shared_ptr<db::Connection> connection);
    TPDField &CATNAME() override { return field(0); }
    TPDField &ESCDESC() override { return field(1); }
    TPDField &FORMNAME() override { return field(2); }
    TPDField &IMPORTANCE() override { return field(3); }
    TPDField &INTAKEFORM_ID() override { return field(4); }
    TPDField &REPORTTYPE() override { return field(5); }
    TPDField &STAMP() override { return field(6); }
    TPDField &STATE() override { return field(7); }
};
using TVIEWTESTFLAGSDM = TGeneratedDM<TVIEWTESTFLAGS, IVIEWTEST>;

// DDL of the tables and the view for an engine.
QStringList sampleViewDdl(db::Provider provider);

} // namespace kv::data
