#pragma once

// Hand-written members of the generated family, in exactly the form the
// schema generator writes for every table: a per-table interface, a record
// class over constant metadata and a module class. CATEGORY and GLOBALSETTINGS
// are real tables; KVTYPES is a test table with one column of each kind.

#include <framework/adorootdm.h>

namespace kv::data {

class ICATEGORY : public virtual IInterface {
public:
    virtual TPDField &CATEGORY_ID() = 0;
    virtual TPDField &CATNAME() = 0;
    virtual TPDField &TEMPID() = 0;
};

class TCATEGORY final : public TOrvRecord, public ICATEGORY {
public:
    static const TTableMeta Meta_;
    explicit TCATEGORY(std::shared_ptr<db::Connection> connection);
    TPDField &CATEGORY_ID() override { return field(0); }
    TPDField &CATNAME() override { return field(1); }
    TPDField &TEMPID() override { return field(2); }
};
using TCATEGORYDM = TGeneratedDM<TCATEGORY, ICATEGORY>;

class IGLOBALSETTINGS : public virtual IInterface {
public:
    virtual TPDField &Data() = 0;
    virtual TPDField &DataKey() = 0;
    virtual TPDField &Flags() = 0;
    virtual TPDField &GlobalSettings_ID() = 0;
    virtual TPDField &LastChange() = 0;
    virtual TPDField &LastUser() = 0;
    virtual TPDField &TEMPID() = 0;
};

class TGLOBALSETTINGS final : public TOrvRecord, public IGLOBALSETTINGS {
public:
    static const TTableMeta Meta_;
    explicit TGLOBALSETTINGS(std::shared_ptr<db::Connection> connection);
    TPDField &Data() override { return field(0); }
    TPDField &DataKey() override { return field(1); }
    TPDField &Flags() override { return field(2); }
    TPDField &GlobalSettings_ID() override { return field(3); }
    TPDField &LastChange() override { return field(4); }
    TPDField &LastUser() override { return field(5); }
    TPDField &TEMPID() override { return field(6); }
};
using TGLOBALSETTINGSDM = TGeneratedDM<TGLOBALSETTINGS, IGLOBALSETTINGS>;

class IKVTYPES : public virtual IInterface {
public:
    virtual TPDField &ACTIVE() = 0;
    virtual TPDField &AMOUNT() = 0;
    virtual TPDField &KVTYPES_ID() = 0;
    virtual TPDField &NAME() = 0;
    virtual TPDField &NOTES() = 0;
    virtual TPDField &STAMP() = 0;
};

class TKVTYPES final : public TOrvRecord, public IKVTYPES {
public:
    static const TTableMeta Meta_;
    explicit TKVTYPES(std::shared_ptr<db::Connection> connection);
    TPDField &ACTIVE() override { return field(0); }
    TPDField &AMOUNT() override { return field(1); }
    TPDField &KVTYPES_ID() override { return field(2); }
    TPDField &NAME() override { return field(3); }
    TPDField &NOTES() override { return field(4); }
    TPDField &STAMP() override { return field(5); }
};
using TKVTYPESDM = TGeneratedDM<TKVTYPES, IKVTYPES>;

// DDL of the three tables for an engine ("sqlite" or "postgresql").
QStringList sampleTablesDdl(db::Provider provider);

} // namespace kv::data
