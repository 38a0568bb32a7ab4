/*
 * Builds the page for a layout defined by data: each entry of Controls() becomes a label, edit,
 * memo, pick list or button at its stored position. The entry's index is the link between widget
 * and model, since the handlers pass it to SetText(), Text() and Click(). Text flows to the model
 * as it changes; the way back is taken after a button click, when the memos are compared with the
 * model and refreshed.
 */
#include "tabpagewidgets.h"

#include <rules/reporterrors.h>

#include <picklist/widgets/orvlistedit.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kv::inquiry {

// Runs before the model base is destroyed, so the handlers, which capture the page, are gone by
// then. If a parent has already deleted the widget, the QPointer is null and the delete does
// nothing.
TInqTab_Custom::~TInqTab_Custom() { delete m_widget; }

QWidget *TInqTab_Custom::PageWidget()
{
    if (m_widget)
        return m_widget;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("InqTab_Custom"));
    m_widget = w;
    int bottom = 0, right = 0;
    // Indexed like Controls(), with null for entries that are not memos. It is shared because the
    // button handlers use it after this method has returned, and a button may be built before a
    // memo that follows it.
    auto memos = std::make_shared<std::vector<QPlainTextEdit *>>(Controls().size(), nullptr);
    for (int i = 0; i < int(Controls().size()); ++i) {
        const Control &c = Controls()[i];
        QWidget *control = nullptr;
        switch (c.layout.kind) {
        case CustomKind::Label:
            control = new QLabel(c.layout.caption, w);
            break;
        case CustomKind::Edit: {
            auto *e = new QLineEdit(c.text, w);
            e->setReadOnly(c.readOnly);
            QObject::connect(e, &QLineEdit::textEdited, w, [this, i](const QString &text) { SetText(i, text); });
            control = e;
            break;
        }
        case CustomKind::Memo: {
            auto *m = new QPlainTextEdit(c.text, w);
            m->setReadOnly(c.readOnly);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            QObject::connect(m, &QPlainTextEdit::textChanged, w, [this, i, m] {
                // textChanged also fires when code sets the text, so the check keeps a read-only
                // memo from writing to the model.
                if (!m->isReadOnly())
                    SetText(i, m->toPlainText());
            });
            (*memos)[i] = m;
            control = m;
            break;
        }
        case CustomKind::PickList: {
            auto *e = new picklist::TorvListEdit(PickLists(), *Services().dialog().prompter, w);
            // "Colors.Name" gives the table "Colors" and the field "Name"; without a dot the whole
            // name is the table and the field stays empty.
            const qsizetype dot = c.layout.listName.indexOf(QLatin1Char('.'));
            e->setListTable(dot < 0 ? c.layout.listName : c.layout.listName.left(dot));
            e->setListField(dot < 0 ? QString() : c.layout.listName.mid(dot + 1));
            e->setText(c.text);
            e->setReadOnly(c.readOnly);
            // Listens to textChanged, not textEdited, so that text set by code counts as well as
            // typing. It is connected after setText(), which keeps the initial fill from being
            // reported as a change.
            QObject::connect(e, &QLineEdit::textChanged, w, [this, i](const QString &text) { SetText(i, text); });
            control = e;
            break;
        }
        case CustomKind::Button: {
            auto *b = new QPushButton(c.layout.caption, w);
            QObject::connect(b, &QPushButton::clicked, w, [this, i, memos] {
                RunReportingErrors(Services().dialog().prompter, [this, i, &memos] {
                    if (!Click(i))
                        return;
                    // A note went into one of the memos: show its new text.
                    for (int m = 0; m < int(memos->size()); ++m)
                        if (QPlainTextEdit *memo = (*memos)[m]; memo && memo->toPlainText() != Text(m)) {
                            // Without the blocker setPlainText() would fire textChanged and send
                            // the model's own text back to it through SetText().
                            const QSignalBlocker block(memo);
                            memo->setPlainText(Text(m));
                        }
                });
            });
            control = b;
            break;
        }
        }
        control->setObjectName(QStringLiteral("CustomControl%1").arg(i + 1));
        control->setGeometry(c.layout.geometry);
        bottom = qMax(bottom, c.layout.geometry.bottom());
        right = qMax(right, c.layout.geometry.right());
    }
    // The controls are placed by geometry without a layout, so the page has to state its own size.
    // A lowest control with y 20 and height 25 has bottom 44, which makes the minimum height 54.
    w->setMinimumSize(right + 10, bottom + 10);
    return w;
}

} // namespace kv::inquiry
