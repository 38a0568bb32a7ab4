#pragma once

// The process-wide registry of cell renderers by name, and of the width of
// the picture a renderer paints at a cell's left. Names are compared with case
// ignored; the first registration of a name stays. Filled at start-up, read
// afterwards, on the main thread.

#include <framework/orvdmframework.h>

#include <QRect>
#include <QString>

class QPainter;

namespace kv::grid {

class ICellTextRender : public virtual data::IInterface {
public:
    static constexpr const char *Iid = "{C478A974-9102-4AC6-942D-7507C52C003B}";
    virtual void GetText(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const = 0;
};

class ICellPaintRender : public virtual data::IInterface {
public:
    static constexpr const char *Iid = "{07ABE424-64CF-422E-8915-11697C3DCD12}";
    virtual void Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
                       const QRect &cellRect) const = 0;
};

class ICellHintRender : public virtual data::IInterface {
public:
    static constexpr const char *Iid = "{5EA43AFB-E5EE-4DA4-B7DE-514E0D9FB324}";
    virtual void GetHint(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const = 0;
};

// Raises kv::Exception "The "<name>" view cell render is already registered".
void RegisterCellRender(const QString &name, data::IInterfacePtr render);
// The renderer of that name; empty when none.
data::IInterfacePtr FindCellRender(const QString &name);
// Raises kv::Exception "The "<name>" bitmap width is already registered".
void RegisterCellBitmapWidth(const QString &name, int width);
// 0 when none.
int CellBitmapWidth(const QString &name);
// Names in registration order.
QStringList RegisteredCellRenders();
// Empties both lists (program end, and between tests).
void ClearCellRenderRegistry();

} // namespace kv::grid
