/*
 * Moves the values of a return between RmaEditModel and the controls of the dialog. The
 * constructor builds the controls, connects them and calls showValues; OK and Print both call
 * readValues first, so the model works on what is on screen. Category and product are the
 * exception, as their changes go to the model at once because the product list depends on the
 * category. m_filling keeps those handlers quiet while code, not the operator, fills the boxes.
 */
#include "rmaeditform.h"

#include <launch/widgets/listeditrights.h>
#include <maindata/globaldata.h>
#include <picklist/widgets/orvlistedit.h>
#include <prompter/prompter.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::rma {

QDate emptyDate() { return QDate(1900, 1, 1); }

namespace {
// The two helpers are a pair: an invalid date is shown as 1 January 1900, and that date is read
// back as an invalid one. A field left blank therefore stays without a date.
QDate fromEdit(const QDateEdit *edit) { return edit->date() == emptyDate() ? QDate() : edit->date(); }
void toEdit(QDateEdit *edit, const QDate &date) { edit->setDate(date.isValid() ? date : emptyDate()); }
} // namespace

QDateEdit *TfrmRMAEdit::dateEdit(const QString &name)
{
    auto *edit = new QDateEdit(this);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setMinimumDate(emptyDate());
    // Qt shows this text in place of the date when the edit stands at its minimum. With the
    // minimum set to emptyDate(), an empty field looks blank. The text is a space because an empty
    // string would switch the feature off.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(emptyDate());
    return edit;
}

TfrmRMAEdit::TfrmRMAEdit(RmaEditModel &model, prompt::Prompter &prompter, maindata::TMainData *mainData, QWidget *parent)
    : QDialog(parent), m_model(model), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmRMAEdit"));
    auto *root = new QVBoxLayout(this);
    // A maxLength of 0 leaves Qt's own limit in place.
    auto line = [this](const QString &name, int maxLength = 0) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    lblInqNo = new QLabel(this);
    lblInqNo->setObjectName(QStringLiteral("lblInqNo"));
    root->addWidget(lblInqNo);

    // One edit for each entry of pickFields(), stored under its PickField value, so later code
    // finds it by field and not by creation order. The object name comes from the same entry and
    // is what btnOkClick searches for.
    for (const PickFieldInfo &p : pickFields()) {
        auto *edit = new picklist::TorvListEdit(m_model.PickLists(), m_prompter, this);
        edit->setObjectName(QLatin1String(p.control));
        edit->setListTable(QStringLiteral("RMA"));
        edit->setListField(QLatin1String(p.listField));
        edit->setMaxLength(p.maxLength);
        // Main data may be null here; the edits then keep the rights they were made with.
        if (mainData)
            maindata::ApplyListEditRights(mainData->User(), *edit);
        m_picks[size_t(p.field)] = edit;
    }
    edRmaNo = line(QStringLiteral("edRmaNo"));
    edRmaNo->setReadOnly(true);
    edCreated = line(QStringLiteral("edCreated"));
    edCreated->setReadOnly(true);
    edCustName = line(QStringLiteral("edCustName"), 30);
    edCustCom = line(QStringLiteral("edCustCom"), 30);
    edSerialNo = line(QStringLiteral("edSerialNo"), 20);
    // The user strings are 20 characters wide in the database.
    edUser1 = line(QStringLiteral("edUserFld01"), 20);
    edUser2 = line(QStringLiteral("edUserFld02"), 20);
    cbxCategory = new QComboBox(this);
    cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
    cbxProduct = new QComboBox(this);
    cbxProduct->setObjectName(QStringLiteral("cbxProduct"));
    ckComplete = new QCheckBox(QStringLiteral("Co&mpleted"), this);
    ckComplete->setObjectName(QStringLiteral("ckComplete"));
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memShipNotes = new QPlainTextEdit(this);
    memShipNotes->setObjectName(QStringLiteral("memShipNotes"));
    dtReceived = dateEdit(QStringLiteral("dtReceived"));
    dtShipped = dateEdit(QStringLiteral("dtShipped"));
    dtUser1 = dateEdit(QStringLiteral("dtUserFld03"));
    dtUser2 = dateEdit(QStringLiteral("dtUserFld04"));

    auto *grid = new QGridLayout;
    int row = 0;
    // Puts two labelled controls on one grid row and moves on to the next. The buddy makes the
    // label's & shortcut focus its control. A null w2 leaves the right half empty.
    auto pair = [&](const QString &l1, QWidget *w1, const QString &l2, QWidget *w2) {
        auto *a = new QLabel(l1, this);
        a->setBuddy(w1);
        grid->addWidget(a, row, 0);
        grid->addWidget(w1, row, 1);
        if (w2) {
            auto *b = new QLabel(l2, this);
            b->setBuddy(w2);
            grid->addWidget(b, row, 2);
            grid->addWidget(w2, row, 3);
        }
        ++row;
    };
    auto pick = [this](PickField f) -> QWidget * { return m_picks[size_t(f)]; };
    pair(QStringLiteral("RMA #"), edRmaNo, QStringLiteral("&Created"), edCreated);
    pair(QStringLiteral("O&wner"), pick(PickField::Owner), QStringLiteral("&Authorized By"), pick(PickField::Authorized));
    pair(QStringLiteral("RMA &Type"), pick(PickField::RmaType), QStringLiteral("&Status"), pick(PickField::Status));
    pair(QStringLiteral("&Cust. Name"), edCustName, QStringLiteral("Cust. Compan&y"), edCustCom);
    pair(QStringLiteral("Category"), cbxCategory, QStringLiteral("Product"), cbxProduct);
    pair(QStringLiteral("Seria&l No."), edSerialNo, QStringLiteral("&Description"), pick(PickField::Description));
    pair(QStringLiteral("Date Recei&ved"), dtReceived, QStringLiteral("&Received by"), pick(PickField::RecBy));
    pair(QStringLiteral("&Date Shipped"), dtShipped, QStringLiteral("&Shipped By"), pick(PickField::ShipBy));
    for (int i = 0; i < 4; ++i) {
        // The model counts user fields from 1 and the array from 0, so lblUser[0] carries the
        // label of field 1.
        lblUser[i] = new QLabel(m_model.UserLabel(i + 1), this);
        lblUser[i]->setObjectName(QStringLiteral("lblUser%1").arg(i + 1));
    }
    lblUser[0]->setBuddy(edUser1);
    lblUser[1]->setBuddy(edUser2);
    lblUser[2]->setBuddy(dtUser1);
    lblUser[3]->setBuddy(dtUser2);
    // User fields 1 and 3 share a row, as do 2 and 4, with texts on the left and dates on the
    // right. The row number goes up only in the last call of each pair.
    grid->addWidget(lblUser[0], row, 0);
    grid->addWidget(edUser1, row, 1);
    grid->addWidget(lblUser[2], row, 2);
    grid->addWidget(dtUser1, row++, 3);
    grid->addWidget(lblUser[1], row, 0);
    grid->addWidget(edUser2, row, 1);
    grid->addWidget(lblUser[3], row, 2);
    grid->addWidget(dtUser2, row++, 3);
    grid->addWidget(ckComplete, row++, 1);
    root->addLayout(grid);
    auto *memos = new QHBoxLayout;
    auto memo = [&](const QString &caption, QPlainTextEdit *edit) {
        auto *box = new QGroupBox(caption, this);
        auto *l = new QVBoxLayout(box);
        l->addWidget(edit);
        memos->addWidget(box);
    };
    memo(QStringLiteral("RMA &Notes"), memNotes);
    memo(QStringLiteral("Shipping &Notes"), memShipNotes);
    // The stretch of 1 gives the notes the spare height when the dialog grows.
    root->addLayout(memos, 1);

    auto *buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("&Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnPrint);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmRMAEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmRMAEdit::btnPrintClick);
    // The order matters. The product index belongs to the list still shown, so it is passed on
    // before SelectCategory changes the category; only then is the box filled from the model's new
    // list.
    connect(cbxCategory, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_model.SelectProduct(cbxProduct->currentIndex());
        m_model.SelectCategory(index);
        fillProducts();
    });
    connect(cbxProduct, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_model.SelectProduct(index);
    });
    // Comes last because it touches nearly every control, down to the OK button.
    showValues();
}

void TfrmRMAEdit::fillProducts()
{
    // clear() and the first addItem() each change the current index. Unguarded, the handler would
    // pass -1 and then 0 to SelectProduct, and the productIndex read below could already be
    // overwritten.
    m_filling = true;
    cbxProduct->clear();
    for (const IdText &p : m_model.Products())
        cbxProduct->addItem(p.text, p.id);
    // An index of -1 leaves the box with nothing selected.
    cbxProduct->setCurrentIndex(m_model.Values().productIndex);
    m_filling = false;
}

void TfrmRMAEdit::showValues()
{
    // Filling the category box would otherwise look like a choice by the operator and change the
    // model while its values are being read.
    m_filling = true;
    const RmaValues &v = m_model.Values();
    setWindowTitle(m_model.Caption());
    lblInqNo->setText(QStringLiteral("Inquiry # ") + v.inqNo);
    edRmaNo->setText(v.rmaNo);
    edCreated->setText(v.created);
    for (const PickFieldInfo &p : pickFields())
        m_picks[size_t(p.field)]->setText(v.pick(p.field));
    edCustName->setText(v.custName);
    edCustCom->setText(v.custCom);
    edSerialNo->setText(v.serialNo);
    edUser1->setText(v.userFld01);
    edUser2->setText(v.userFld02);
    memNotes->setPlainText(v.notepad);
    memShipNotes->setPlainText(v.shipNote);
    ckComplete->setChecked(v.complete);
    toEdit(dtReceived, v.dateReceived);
    toEdit(dtShipped, v.shipDate);
    toEdit(dtUser1, v.userDate1);
    toEdit(dtUser2, v.userDate2);
    cbxCategory->clear();
    for (const IdText &c : m_model.Categories())
        cbxCategory->addItem(c.text, c.id);
    cbxCategory->setCurrentIndex(v.categoryIndex);
    // Cleared before fillProducts, which sets and clears the flag itself. It is a plain bool, not
    // a counter, so a nested call would end the guard early.
    m_filling = false;
    fillProducts();

    const bool ro = m_model.ReadOnly();
    for (auto *e : m_picks)
        e->setReadOnly(ro);
    for (QLineEdit *e : {edCustName, edCustCom, edSerialNo, edUser1, edUser2})
        e->setReadOnly(ro);
    for (QDateEdit *e : {dtReceived, dtShipped, dtUser1, dtUser2})
        e->setReadOnly(ro);
    memNotes->setReadOnly(ro);
    memShipNotes->setReadOnly(ro);
    // Combo boxes and check boxes have no read-only state in Qt, so they are disabled instead.
    // Print and Cancel stay usable on a read-only return.
    cbxCategory->setEnabled(!ro);
    cbxProduct->setEnabled(!ro);
    ckComplete->setEnabled(!ro);
    btnOk->setEnabled(!ro);
}

void TfrmRMAEdit::readValues()
{
    // A reference, so the assignments write straight into the model. The RMA number and creation
    // date are display only and are not read back.
    RmaValues &v = m_model.Values();
    for (const PickFieldInfo &p : pickFields())
        v.pick(p.field) = m_picks[size_t(p.field)]->text();
    v.custName = edCustName->text();
    v.custCom = edCustCom->text();
    v.serialNo = edSerialNo->text();
    v.userFld01 = edUser1->text();
    v.userFld02 = edUser2->text();
    v.notepad = memNotes->toPlainText();
    v.shipNote = memShipNotes->toPlainText();
    v.complete = ckComplete->isChecked();
    v.dateReceived = fromEdit(dtReceived);
    v.shipDate = fromEdit(dtShipped);
    v.userDate1 = fromEdit(dtUser1);
    v.userDate2 = fromEdit(dtUser2);
    // The category needs no such call, since its change handler has already told the model.
    m_model.SelectProduct(cbxProduct->currentIndex());
}

void TfrmRMAEdit::btnOkClick()
{
    readValues();
    // On failure the dialog stays open with the entries as typed, and the focus goes to the
    // control the model names. An unknown name finds no widget and leaves the focus where it is.
    if (m_model.Ok()) {
        accept();
        return;
    }
    if (auto *w = findChild<QWidget *>(m_model.FocusControl()))
        w->setFocus();
}

void TfrmRMAEdit::btnPrintClick()
{
    // Print uses the entries on screen, including those not yet confirmed with OK.
    readValues();
    auto pages = m_model.PrintReport();
    if (!pages) {
        m_prompter.error(QStringLiteral("Error"), pages.error());
        return;
    }
    // show() returns at once, so the preview lives on the heap and deletes itself when closed. As
    // a child of the dialog it also goes if the dialog is destroyed first.
    auto *preview = new report::ReportPreviewWindow(m_prompter, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowModality(Qt::ApplicationModal);
    preview->setWindowTitle(QStringLiteral("RMA ") + m_model.Values().rmaNo);
    preview->setReport(std::move(*pages), {QStringLiteral("RMA ") + m_model.Values().rmaNo, QStringLiteral("Kelvaro"), {}});
    preview->show();
}

} // namespace kv::rma
