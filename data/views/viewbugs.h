#pragma once

// The module of view VIEWBUGS. The view's key column is PRICODE, the priority
// of the known issue, which many rows share; the record keeps reporting it as
// its KeyFieldName. The rows themselves are told apart by BUGS_ID, so this
// module loads, names and deletes a row by BUGS_ID: Load(GetKeyValue(row))
// finds that very row again, whatever its priority.
//
// Included by the generated kelvarodm.h, which declares TVIEWBUGSDMBase and
// registers this class as the "ViewBugs" join type.

#include <tables/kelvarodm.h>

#include <core/exception.h>
#include <db/recordset.h>

namespace kv::data {

class TVIEWBUGSDM : public TVIEWBUGSDMBase {
public:
    using TVIEWBUGSDMBase::TVIEWBUGSDMBase;

    // The column that identifies one row of the view.
    static QString RowKeyFieldName() { return QStringLiteral("BUGS_ID"); }

    static IOrvRootDMPtr Create(const std::shared_ptr<db::Connection> &connection)
    {
        return std::make_shared<TVIEWBUGSDM>(connection);
    }

    int GetKeyValue(const IInterfacePtr &obj) override { return As<IVIEWBUGS>(obj)->BUGS_ID().AsInteger(); }
    void SetKeyValue(const IInterfacePtr &obj, int value) override { As<IVIEWBUGS>(obj)->BUGS_ID().SetAsInteger(value); }

    IInterfacePtr Load(int key) override
    {
        IInterfaceList rows = SelectByField(RowKeyFieldName(), key, QString());
        return rows.empty() ? nullptr : rows.front();
    }

    void Delete(const IInterfacePtr &obj) override
    {
        ExecuteSQL(statements::remove(GetTableName(), RowKeyFieldName(), GetKeyValue(obj)));
    }

    // A record from a row of another query: the row must carry BUGS_ID, the
    // column that names it (PRICODE alone would not).
    IInterfacePtr CreateObjectFromDS(const db::RecordSet &ds, const QString &dsName = QStringLiteral("ADOQuery")) override
    {
        if (ds.indexOf(RowKeyFieldName()) < 0 && ds.indexOf(GetTableName() + QLatin1Char('.') + RowKeyFieldName()) < 0)
            throw kv::Exception(QStringLiteral("Dataset %1 does not contain %2's row key field %3")
                                    .arg(dsName, GetTableName(), RowKeyFieldName()));
        IInterfacePtr obj = CreateObject();
        LoadDMFields(ds);
        FieldsToObject(obj);
        return obj;
    }
};

} // namespace kv::data
