#pragma once

// The client's cell renderers: display rules for texts, dates, system and user
// flags, known-issue types, attachments, required intake forms and the
// scheduled/waiting state of inquiries. They hold no state of their own;
// the clock, formats and pictures come from the context they are made with.

#include "cellrenderregistry.h"

#include <core/formatsettings.h>

#include <QDateTime>
#include <QLocale>

#include <functional>
#include <memory>

namespace kv::grid {

class TdmViewCellImages;

struct TCellRenderContext {
    TCellRenderContext();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    FormatSettings format; // the process's locale settings unless a caller sets others
    QLocale locale;
    const TdmViewCellImages *images = nullptr; // null: dmViewCellImages()
};
using TCellRenderContextPtr = std::shared_ptr<const TCellRenderContext>;

class TCellRenderBase {
public:
    explicit TCellRenderBase(TCellRenderContextPtr context);

protected:
    const TCellRenderContext &ctx() const { return *m_context; }
    const TdmViewCellImages &images() const;
    // Left edge of a 16-pixel picture centred in the cell (the cell's left
    // when the cell is not wider than 16), top at the cell's top.
    static QPoint centred(const QRect &cell);
    static bool isSet(const data::TPDField &f) { return !f.IsUnassigned() && !f.IsNull(); }

private:
    TCellRenderContextPtr m_context;
};

class TStringRender : public TCellRenderBase, public ICellTextRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void GetText(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const override;
};

class TDateRender : public TCellRenderBase, public ICellTextRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void GetText(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const override;
};

class TDateTimeRender : public TCellRenderBase, public ICellTextRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void GetText(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const override;
};

class TDateDetailsRender : public TCellRenderBase, public ICellTextRender, public ICellHintRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void GetText(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const override;
    void GetHint(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const override;
};

class TInquiryWhen : public TCellRenderBase, public ICellPaintRender, public ICellTextRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
               const QRect &cellRect) const override;
    void GetText(const data::TPDField &field, const data::IInterfacePtr &row, QString &text) const override;
    // The picture Paint draws (-1: none).
    int PictureOf(const data::TPDField &field, const data::IInterfacePtr &row) const;
};

class TInquirySysFlag : public TCellRenderBase, public ICellPaintRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
               const QRect &cellRect) const override;
};

class TUserFlag : public TCellRenderBase, public ICellPaintRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
               const QRect &cellRect) const override;
};

class TBooleanCheckRender : public TCellRenderBase, public ICellPaintRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
               const QRect &cellRect) const override;
};

class TInquiryRequired : public TCellRenderBase, public ICellPaintRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
               const QRect &cellRect) const override;
};

class TBugTypeFlag : public TCellRenderBase, public ICellPaintRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
               const QRect &cellRect) const override;
};

class TEMailAttachments : public TCellRenderBase, public ICellPaintRender {
public:
    using TCellRenderBase::TCellRenderBase;
    void Paint(const data::TPDField &field, const data::IInterfacePtr &row, QPainter &canvas,
               const QRect &cellRect) const override;
};

// The overdue text of a moment that is past: "OverDue:" and its parts.
QString overdueText(const QDateTime &when, const QDateTime &now);

// Makes the picture module (registering its widths), then registers the
// twelve renderers under their names, in the program's order:
// String, LongString, Date, InquirySysFlag, DateDetails, InquiryWhen,
// DateTime, UserFlag, BooleanCheckRender, InquiryRequired, BugTypeFlag,
// EMailAttachments.
void RegisterStandardCellRenders(TCellRenderContextPtr context = {});

} // namespace kv::grid
