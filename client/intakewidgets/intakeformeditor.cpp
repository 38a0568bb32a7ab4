/*
 * Shows one intake form as an HTML page to fill in and passes the answers to a model. An Open
 * method loads the model, and render() then copies its state into the labels, buttons and page. Ok
 * does not store anything itself: it asks the page to submit, the page's posted signal brings the
 * values to formSubmit(), and that closes the window. Cancelling goes through reject(), which can
 * turn into the same submission.
 */
#include "intakeformeditor.h"

#include "intakeweb.h"

#include <prompter/prompter.h>

#include <core/exception.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace kv::intake {

// The services are copied into m_services before they are moved into the model. This rests on the
// order in which the header declares the two members; the other way round the copy would be taken
// from a moved-from object.
TfrmIntakeFormEditor::TfrmIntakeFormEditor(IntakeServices services, QWidget *parent)
    : QDialog(parent), m_services(services), m_model(std::move(services))
{
    setObjectName(QStringLiteral("TfrmIntakeFormEditor"));
    setWindowTitle(QStringLiteral("Intake Form"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    lblCreated = new QLabel(this);
    lblModified = new QLabel(this);
    top->addWidget(lblName, 1);
    top->addWidget(lblCreated);
    top->addWidget(lblModified);
    layout->addLayout(top);
    m_page = new IntakePageView(this);
    layout->addWidget(m_page->view(), 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a QDialog otherwise react to Enter, which here belongs to the page.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmIntakeFormEditor::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmIntakeFormEditor::btnCancelClick);
    connect(m_page, &IntakePageView::posted, this, &TfrmIntakeFormEditor::formSubmit);
    connect(m_page->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("&Copy HTML source to clipboard"), this, &TfrmIntakeFormEditor::copySource);
        menu.exec(m_page->view()->mapToGlobal(at));
    });
    // The full height of the work area, at its top edge.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Width and height are set first because the centring uses width(). In a work area 1920
        // wide the window is 760 wide and starts at 580; in one of 700 it fills the width and
        // starts at 0.
        resize(qMin(760, area.width()), area.height());
        move(area.left() + (area.width() - width()) / 2, area.top());
    }
}

TfrmIntakeFormEditor::~TfrmIntakeFormEditor() = default;

// The one path from model to widgets, so it has to follow each load.
void TfrmIntakeFormEditor::render()
{
    lblName->setText(m_model.namePanel());
    lblCreated->setText(QStringLiteral("Creation Date: ") + m_model.creationDate());
    lblModified->setText(QStringLiteral("Last Modified Date: ") + m_model.modifiedDate());
    lblCreated->setVisible(m_model.datesVisible());
    lblModified->setVisible(m_model.datesVisible());
    btnOk->setVisible(m_model.okVisible());
    btnCancel->setText(m_model.cancelCaption());
    m_page->showPage(m_model.pageHtml());
}

// If loading throws, render() is not reached and the exception goes on to the caller. The other
// two Open methods work the same way.
void TfrmIntakeFormEditor::OpenNewForm(int inquiryId, int intakeFormId, const QString &contactId)
{
    m_model.OpenNewForm(inquiryId, intakeFormId, contactId);
    render();
}

void TfrmIntakeFormEditor::OpenFilledForm(int inquiryId, int intakeFormId, int inquiryIntakeFormId, const QString &contactId)
{
    m_model.OpenFilledForm(inquiryId, intakeFormId, inquiryIntakeFormId, contactId);
    render();
}

void TfrmIntakeFormEditor::OpenPreview(int intakeFormId)
{
    m_model.OpenPreview(intakeFormId);
    render();
}

void TfrmIntakeFormEditor::btnOkClick()
{
    // The outcome arrives in a callback. Success needs nothing here, because the values come
    // separately through posted.
    m_page->submit([this](bool found) {
        if (!found)
            m_services.prompter->error(intakeCaption(), QStringLiteral("Index is less than zero"));
    });
}

void TfrmIntakeFormEditor::formSubmit(const QStringList &values)
{
    try {
        if (m_model.Submit(values) == IntakeFormEditorModel::SubmitResult::Preview) {
            // A preview ends as rejected, so the caller does not take it for a filled form. The
            // base method is called to get past the question in this class's reject().
            QDialog::reject();
            return;
        }
    } catch (const std::exception &e) {
        // The window stays open with what was typed.
        m_services.prompter->error(intakeCaption(), QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

void TfrmIntakeFormEditor::btnCancelClick()
{
    reject();
}

// A Yes does not close the window at once: it stays open until the values have arrived and been
// accepted, and a failed submission leaves it open. A No closes it and drops what was typed.
void TfrmIntakeFormEditor::reject()
{
    if (!m_model.asksOnCancel()) {
        QDialog::reject();
        return;
    }
    if (m_services.prompter->confirm(intakeCaption(), IntakeFormEditorModel::cancelQuestion()))
        btnOkClick(); // the submission closes the window with OK
    else
        QDialog::reject();
}

void TfrmIntakeFormEditor::copySource()
{
    // The HTML comes through a callback that captures nothing, so it does not depend on this
    // window still being there.
    m_page->source([](const QString &html) { QGuiApplication::clipboard()->setText(html); });
}

} // namespace kv::intake
