/*
 * Builds the widgets for the RMA settings page and connects them to it. User edits and button
 * clicks call the page's setters and Add methods directly. In the other direction, the page's
 * changed signal updates the mask edit and the example label. The check box and the prompt edits
 * read the page once, while the view is built, and afterwards only write to it.
 */
#include "rmasettingsview.h"

#include <config/widgets/mainform.h>
#include <config/widgets/pageviews.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kv::config {

QWidget *createRmaSettingsView(TRMASettings &page, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(page.className());
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(createPageHeader(page.title(), view));

    auto *body = new QWidget(view);
    auto *bodyLayout = new QVBoxLayout(body);
    layout->addWidget(body, 1);

    auto *use = new QCheckBox(QStringLiteral("Use RMA System"), body);
    use->setObjectName(QStringLiteral("ckRmaSystem"));
    use->setChecked(page.useRma());
    // Connected after setChecked, so showing the stored state does not call back into the page.
    QObject::connect(use, &QCheckBox::toggled, &page, [&page](bool on) { page.setUseRma(on); });
    bodyLayout->addWidget(use);

    auto note = [body](const QString &text) {
        auto *label = new QLabel(text, body);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("QLabel { color: #006400; }"));
        return label;
    };
    bodyLayout->addWidget(note(TRMASettings::maskNote()));
    auto *maskForm = new QFormLayout;
    auto *mask = new QLineEdit(page.mask(), body);
    mask->setObjectName(QStringLiteral("RzEdtMask"));
    maskForm->addRow(QStringLiteral("RMA Number Mask:"), mask);
    auto *example = new QLabel(page.example(), body);
    example->setObjectName(QStringLiteral("lblExample"));
    example->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    maskForm->addRow(QStringLiteral("Example RMA Number:"), example);
    bodyLayout->addLayout(maskForm);
    // textEdited fires for user input but not for setText, so the update in the changed handler
    // below cannot loop back into setMask.
    QObject::connect(mask, &QLineEdit::textEdited, &page, [&page](const QString &text) { page.setMask(text); });
    // The mask edit is the context object, so the connection ends with the view even if the page
    // lives on.
    QObject::connect(&page, &WizardPage::changed, mask, [&page, mask, example] {
        // While the user types, the page already holds the same text and the edit is left alone;
        // setText would move the cursor to the end and disturb typing in the middle. After a
        // button such as Add Day turns "R-" into "R-<DAY2>", the texts differ and the edit is
        // updated.
        if (mask->text() != page.mask()) {
            const QSignalBlocker block(mask);
            mask->setText(page.mask());
        }
        example->setText(page.example());
    });

    auto *groups = new QGridLayout;
    // Makes one titled box of buttons and puts it in the grid. Each entry holds a caption, an
    // object name and the page method that a click runs.
    auto group = [&](int row, int column, int span, const QString &title, std::initializer_list<std::tuple<const char *, const char *, void (TRMASettings::*)()>> buttons) {
        auto *box = new QGroupBox(title, body);
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(6, 2, 6, 4);
        for (const auto &[caption, name, slot] : buttons) {
            auto *b = new QPushButton(QLatin1String(caption), box);
            b->setObjectName(QLatin1String(name));
            // The slot is copied by an init capture, because the loop's binding is gone by the
            // time a click arrives and a plain capture of a structured binding is not accepted by
            // older language standards.
            QObject::connect(b, &QPushButton::clicked, &page, [&page, slot = slot] { (page.*slot)(); });
            boxLayout->addWidget(b);
        }
        groups->addWidget(box, row, column, 1, span);
    };
    group(0, 0, 1, QStringLiteral("Date Issued Components"), {{"Add &Day", "btnAddDay", &TRMASettings::AddDay},
                                                      {"Add Mo&nth", "btnAddMonth", &TRMASettings::AddMonth},
                                                      {"Add &Year", "btnAddYear", &TRMASettings::AddYear}});
    // Spans both columns below the two boxes of row 0. Boxes are placed by their arguments, while
    // the order of these calls sets the default tab order, so this row comes before the Misc. box.
    group(1, 0, 2, QStringLiteral("Inquiry Components"), {{"Add &Inquiry #", "btnAddInquiry", &TRMASettings::AddInquiry},
                                                  {"Add &Contact", "btnAddContact", &TRMASettings::AddContact},
                                                  {"Add C&ompany", "btnAddCompany", &TRMASettings::AddCompany},
                                                  {"Add &Product Code", "btnAddProduct", &TRMASettings::AddProduct}});
    group(0, 1, 1, QStringLiteral("Misc. Components"), {{"Add &RMA #", "btnAddRma", &TRMASettings::AddRmaNumber},
                                                {"Add &Text", "btnAddText", &TRMASettings::AddText}});
    bodyLayout->addLayout(groups);

    bodyLayout->addWidget(note(TRMASettings::fieldsNote()));
    auto *prompts = new QFormLayout;
    // Captions and object names run parallel to the page's prompt indexes 0 to 3, so the three
    // orders must change together.
    const char *captions[] = {"String Prompt 1:", "String Prompt 2:", "Date Prompt 1:", "Date Prompt 2:"};
    const char *names[] = {"edString1", "edString2", "edDate1", "edDate2"};
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit(page.prompt(i), body);
        edit->setObjectName(QLatin1String(names[i]));
        // The index is captured by value, since the loop variable no longer exists when the user
        // types.
        QObject::connect(edit, &QLineEdit::textEdited, &page, [&page, i](const QString &text) { page.setPrompt(i, text); });
        prompts->addRow(QLatin1String(captions[i]), edit);
    }
    bodyLayout->addLayout(prompts);
    return view;
}

void registerRmaViews(TfrmMainForm &window)
{
    window.registerPageView(pages::rmaSettings(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        // The cast has no runtime check. It relies on the page registered under this name being a
        // TRMASettings, as registerRmaPages arranges.
        return createRmaSettingsView(static_cast<TRMASettings &>(page), parent);
    });
}

} // namespace kv::config
