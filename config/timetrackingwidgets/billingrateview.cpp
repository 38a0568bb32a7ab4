/*
 * Builds the tabbed page on which one billing rate is edited and keeps it in step with a
 * TBillingRateDetails object, which holds the values. A Binder makes the bound controls, sends the
 * user's edits to the page under the field's name, and stores refreshers that copy the page's
 * values and enabled states back. The page's changed signal reruns the whole list, so an edit
 * travels from a control to the page and back to the controls. The text, radio and code-table
 * refreshers block signals while they write, so that a refresh is not taken for an edit.
 */
#include "timetrackingview.h"

#include "ratesubratedialog.h"

#include <timetracking/billingrates.h>
#include <config/widgets/pageviews.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace kv::config {

namespace {

// The code entries with the default entry's picture in the "Code" column.
class DefaultMarkModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The test for the default entry asks the same proxy index for RateCodeDefaultRole, which
    // comes back into this method, fails the decoration test and goes on to the base class, so the
    // recursion ends after one step.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == 0)
            return index.data(RateCodeDefaultRole).toBool() ? QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton)
                                                             : QVariant();
        return QIdentityProxyModel::data(index, role);
    }
};

// The controls of the page, each following the page's value, enabling and
// visibility after every change, and telling the page what the user did.
struct Binder {
    // The lambdas below capture this Binder's address, so a Binder must not be copied or moved
    // once a control has been made with it.
    TBillingRateDetails &page;
    QList<std::function<void()>> refreshers;

    // ruleName lets a control follow another field's enabled state, as the "Default:" label does
    // with edDefaultRate; left empty, the control's own name is the rule. An object name set
    // earlier is kept.
    void common(QWidget *w, const QString &name, const QString &ruleName = {})
    {
        if (w->objectName().isEmpty())
            w->setObjectName(name);
        const QString rule = ruleName.isEmpty() ? name : ruleName;
        refreshers << [this, w, rule] {
            w->setEnabled(page.isEnabled(rule));
        };
    }
    QLineEdit *line(const QString &name, QWidget *parent)
    {
        auto *edit = new QLineEdit(parent);
        common(edit, name);
        refreshers << [this, edit, name] {
            // Writing only on a difference matters while the user types: setText moves the cursor
            // to the end, so setting equal text after each key would spoil editing in the middle
            // of a line.
            if (edit->text() != page.text(name)) {
                QSignalBlocker block(edit);
                edit->setText(page.text(name));
            }
        };
        QObject::connect(edit, &QLineEdit::textEdited, &page, [this, name](const QString &t) { page.setText(name, t); });
        return edit;
    }
    QPlainTextEdit *memo(const QString &name, QWidget *parent)
    {
        auto *edit = new QPlainTextEdit(parent);
        common(edit, name);
        refreshers << [this, edit, name] {
            if (edit->toPlainText() != page.text(name)) {
                // QPlainTextEdit has no signal for user edits alone; textChanged also follows
                // setPlainText, so without the blocker a refresh would send the page its own text
                // as an edit.
                QSignalBlocker block(edit);
                edit->setPlainText(page.text(name));
            }
        };
        QObject::connect(edit, &QPlainTextEdit::textChanged, &page, [this, edit, name] { page.setText(name, edit->toPlainText()); });
        return edit;
    }
    QComboBox *combo(const QString &name, QWidget *parent)
    {
        auto *box = new QComboBox(parent);
        common(box, name);
        refreshers << [this, box, name] { showChoices(*box, page.items(name), page.index(name)); };
        // activated reports the user's choice only, so moving the index from code does not reach
        // setValue.
        QObject::connect(box, &QComboBox::activated, &page, [this, name](int i) { page.setValue(name, i); });
        return box;
    }
    // The radio buttons of a Radio field, each placed by the caller.
    QList<QRadioButton *> radios(const QString &name, QWidget *parent)
    {
        auto *group = new QButtonGroup(parent);
        // An exclusive group refuses to uncheck its checked button. With this off, the refresher
        // can clear every button when page.index(name) matches none of them, for example -1.
        group->setExclusive(false);
        QList<QRadioButton *> buttons;
        // The captions are read once, here: the number of buttons is fixed for the life of the
        // view, and callers that use at(i) need the page to have that many items already.
        const QStringList items = page.items(name);
        for (int i = 0; i < items.size(); ++i) {
            auto *b = new QRadioButton(items.at(i), parent);
            b->setObjectName(name + QLatin1Char('#') + QString::number(i));
            group->addButton(b, i);
            buttons << b;
        }
        refreshers << [this, buttons, name] {
            for (int i = 0; i < buttons.size(); ++i) {
                QSignalBlocker block(buttons.at(i));
                buttons.at(i)->setChecked(page.index(name) == i);
                buttons.at(i)->setEnabled(page.isEnabled(name));
            }
        };
        QObject::connect(group, &QButtonGroup::idClicked, &page, [this, name](int i) { page.setValue(name, i); });
        return buttons;
    }
    QPushButton *button(const QString &action, const QString &caption, QWidget *parent)
    {
        auto *b = new QPushButton(caption, parent);
        common(b, action);
        QObject::connect(b, &QPushButton::clicked, &page, [this, action] { page.trigger(action); });
        return b;
    }
    // The unit label ("/ Hour" or "/ Unit").
    QLabel *unit(const QString &objectName, const QString &rule, QWidget *parent)
    {
        auto *label = new QLabel(parent);
        label->setObjectName(objectName);
        refreshers << [this, label, rule] {
            label->setText(page.text(QStringLiteral("lblUnit")));
            label->setEnabled(page.isEnabled(rule));
        };
        return label;
    }
    void refresh()
    {
        for (const auto &r : refreshers)
            r();
    }
};

// Puts up to three widgets side by side at the left, leaving out null ones. The layout has no
// parent yet, so the caller must add it to another layout.
QHBoxLayout *row(QWidget *a, QWidget *b = nullptr, QWidget *c = nullptr)
{
    auto *h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {a, b, c})
        if (w)
            h->addWidget(w);
    h->addStretch(1);
    return h;
}

} // namespace

// The order at the end counts: all controls are registered before the one refresh that fills them,
// and changed is connected after it.
QWidget *createBillingRateDetailsView(TBillingRateDetails &page, QWidget *parent)
{
    auto *root = new QWidget(parent);
    root->setObjectName(page.className());
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(createPageHeader(page.title(), root));
    // Allocated on the heap because the controls' lambdas go on using it after this function
    // returns. It has no QObject parent; root's destroyed signal frees it, and a QWidget has
    // deleted its child controls before that signal comes.
    auto *binder = new Binder{page, {}};
    QObject::connect(root, &QObject::destroyed, [binder] { delete binder; });
    auto *tabs = new QTabWidget(root);
    tabs->setObjectName(QStringLiteral("pcRate"));
    outer->addWidget(tabs, 1);

    // "General"
    auto *general = new QWidget(tabs);
    general->setObjectName(QStringLiteral("tsGeneral"));
    auto *generalForm = new QFormLayout(general);
    generalForm->addRow(QStringLiteral("Rate Name:"), binder->line(QStringLiteral("edRateName"), general));
    generalForm->addRow(QStringLiteral("Description:"), binder->memo(QStringLiteral("edDescription"), general));
    generalForm->addRow(QStringLiteral("Category:"), binder->combo(QStringLiteral("edCategory"), general));
    generalForm->addRow(QStringLiteral("Product:"), binder->combo(QStringLiteral("edProduct"), general));
    tabs->addTab(general, QStringLiteral("General"));

    // "Rate": the type, the account, and one of two panels chosen by the type.
    auto *rate = new QWidget(tabs);
    rate->setObjectName(QStringLiteral("tsRate"));
    auto *rateLayout = new QVBoxLayout(rate);
    auto *rateForm = new QFormLayout;
    rateForm->addRow(QStringLiteral("Rate based on:"), binder->combo(QStringLiteral("edRateType"), rate));
    rateForm->addRow(QStringLiteral("Accounting Code:"), binder->line(QStringLiteral("edAcctCode"), rate));
    rateLayout->addLayout(rateForm);
    auto *panels = new QStackedWidget(rate);
    panels->setObjectName(QStringLiteral("pcRateType"));
    rateLayout->addWidget(panels, 1);

    auto *fixed = new QWidget(panels);
    fixed->setObjectName(QStringLiteral("tsFixedRate"));
    auto *fixedForm = new QFormLayout(fixed);
    QLineEdit *fixedRate = binder->line(QStringLiteral("edRate"), fixed);
    installRateKeyFilter(fixedRate);
    fixedForm->addRow(QStringLiteral("Rate:"), row(fixedRate, binder->unit(QStringLiteral("lblUnit"), QStringLiteral("lblUnit"), fixed)));
    panels->addWidget(fixed);

    auto *mapped = new QWidget(panels);
    mapped->setObjectName(QStringLiteral("tsMappedRate"));
    auto *mappedLayout = new QVBoxLayout(mapped);
    auto *mappingForm = new QFormLayout;
    QLineEdit *mapping = binder->line(QStringLiteral("edMapping"), mapped);
    QPushButton *pick = binder->button(QStringLiteral("btnMapping"), QStringLiteral("..."), mapped);
    pick->setMaximumWidth(28);
    auto *mappingRow = new QHBoxLayout;
    mappingRow->addWidget(mapping, 1);
    mappingRow->addWidget(pick);
    mappingForm->addRow(QStringLiteral("Value Mapping:"), mappingRow);
    mappedLayout->addLayout(mappingForm);
    const QList<QRadioButton *> variable = binder->radios(QStringLiteral("rbVariable"), mapped);
    // The two choices are placed apart so that each stands over its own controls: the default rate
    // under the first, the code table under the second. The page must supply both items.
    mappedLayout->addWidget(variable.at(0));
    auto *defaultLabel = new QLabel(QStringLiteral("Default:"), mapped);
    binder->common(defaultLabel, QStringLiteral("lblDefault"), QStringLiteral("edDefaultRate"));
    QLineEdit *defaultRate = binder->line(QStringLiteral("edDefaultRate"), mapped);
    auto *defaultRow = row(defaultLabel, defaultRate, binder->unit(QStringLiteral("lblDefaultUnit"), QStringLiteral("edDefaultRate"), mapped));
    defaultRow->setContentsMargins(20, 0, 0, 0);
    mappedLayout->addLayout(defaultRow);
    mappedLayout->addWidget(variable.at(1));
    auto *codePanel = new QWidget(mapped);
    codePanel->setObjectName(QStringLiteral("pnlCodes"));
    // Disabling a parent widget disables its children, so the three buttons on this panel can be
    // used only when both the panel's rule and their own allow it.
    binder->common(codePanel, QStringLiteral("pnlCodes"), QStringLiteral("lvVariableCodeRates"));
    auto *codeLayout = new QHBoxLayout(codePanel);
    codeLayout->setContentsMargins(20, 0, 0, 0);
    auto *codes = new QTreeView(codePanel);
    codes->setObjectName(QStringLiteral("lvVariableCodeRates"));
    codes->setRootIsDecorated(false);
    codes->setSelectionBehavior(QAbstractItemView::SelectRows);
    codes->setSelectionMode(QAbstractItemView::SingleSelection);
    codes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its model; as a child of the tree, the proxy is freed with it.
    auto *marked = new DefaultMarkModel(codes);
    marked->setSourceModel(page.codesModel());
    codes->setModel(marked);
    codeLayout->addWidget(codes, 1);
    auto *codeButtons = new QVBoxLayout;
    codeButtons->addWidget(binder->button(QStringLiteral("btnAddCode"), QStringLiteral("Add Rate"), codePanel));
    codeButtons->addWidget(binder->button(QStringLiteral("btnEditCode"), QStringLiteral("Edit Rate"), codePanel));
    codeButtons->addWidget(binder->button(QStringLiteral("btnDeleteCode"), QStringLiteral("Delete Rate"), codePanel));
    codeButtons->addStretch(1);
    codeLayout->addLayout(codeButtons);
    mappedLayout->addWidget(codePanel, 1);
    panels->addWidget(mapped);
    // This has to follow setModel, which gives the tree a new selection model. The proxy keeps the
    // source's row order, so the row number goes to the page unmapped; -1 stands for no row.
    QObject::connect(codes->selectionModel(), &QItemSelectionModel::currentRowChanged, &page,
                     [&page](const QModelIndex &current) { page.selectCode(current.isValid() ? current.row() : -1); });
    QObject::connect(codes, &QTreeView::doubleClicked, &page, [&page](const QModelIndex &index) {
        if (index.isValid())
            page.trigger(QStringLiteral("btnEditCode"));
    });
    binder->refreshers << [&page, panels, codes] {
        // The visibility of edRate decides the panel; 0 and 1 are the order in which the fixed and
        // mapped panels were added.
        panels->setCurrentIndex(page.isVisible(QStringLiteral("edRate")) ? 0 : 1);
        const int current = codes->currentIndex().isValid() ? codes->currentIndex().row() : -1;
        if (current != page.selectedCode()) {
            // Without the blocker this move would come back to the page as a selectCode call. With
            // the tree on row 0 and the page on row 2, the tree moves to row 2; a negative page
            // row clears it.
            QSignalBlocker block(codes->selectionModel());
            if (page.selectedCode() < 0)
                codes->selectionModel()->clearCurrentIndex();
            else
                codes->setCurrentIndex(codes->model()->index(page.selectedCode(), 0));
        }
    };
    tabs->addTab(rate, QStringLiteral("Rate"));

    // "Restrictions"
    auto *restrictions = new QWidget(tabs);
    restrictions->setObjectName(QStringLiteral("tsRestrictions"));
    auto *restrictionLayout = new QVBoxLayout(restrictions);
    // Four items are needed at build time: the third is followed by the department list and the
    // fourth by the user list.
    const QList<QRadioButton *> choices = binder->radios(QStringLiteral("rgRestrictions"), restrictions);
    restrictionLayout->addWidget(choices.at(0));
    restrictionLayout->addWidget(choices.at(1));
    restrictionLayout->addWidget(choices.at(2));
    QComboBox *department = binder->combo(QStringLiteral("cbDepartment"), restrictions);
    department->setMinimumWidth(220);
    auto *departmentRow = row(department);
    departmentRow->setContentsMargins(20, 0, 0, 0);
    restrictionLayout->addLayout(departmentRow);
    restrictionLayout->addWidget(choices.at(3));
    QComboBox *user = binder->combo(QStringLiteral("cbUser"), restrictions);
    user->setMinimumWidth(220);
    auto *userRow = row(user);
    userRow->setContentsMargins(20, 0, 0, 0);
    restrictionLayout->addLayout(userRow);
    restrictionLayout->addStretch(1);
    tabs->addTab(restrictions, QStringLiteral("Restrictions"));

    // "User Defaults"
    auto *defaults = new QWidget(tabs);
    defaults->setObjectName(QStringLiteral("tsUserDefaults"));
    auto *defaultsLayout = new QVBoxLayout(defaults);
    auto *note = new QLabel(page.field(QStringLiteral("lblDefaults"))->caption, defaults);
    note->setObjectName(QStringLiteral("lblDefaults"));
    note->setWordWrap(true);
    defaultsLayout->addWidget(note);
    auto *users = new QListView(defaults);
    users->setObjectName(QStringLiteral("clbUsers"));
    users->setModel(page.userDefaultsModel());
    defaultsLayout->addWidget(users, 1);
    tabs->addTab(defaults, QStringLiteral("User Defaults"));

    // A refused Save shows its tab with the focus on the control it names.
    QObject::connect(&page, &TBillingRateDetails::saveRefused, root, [tabs](const QString &section, const QString &control) {
        // Tabs are matched by their caption, so renaming one means changing the section the page
        // sends. The tab is brought forward before its control gets the focus. Radio buttons are
        // found only with their number, as in rgRestrictions#0.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == section)
                tabs->setCurrentIndex(i);
        if (auto *w = tabs->findChild<QWidget *>(control))
            w->setFocus();
    });
    page.setSubRateDialog(subRateDialogOver(root));
    binder->refresh();
    // root as the context ends this connection with the view, so no later refresh reaches the
    // deleted binder.
    QObject::connect(&page, &WizardPage::changed, root, [binder] { binder->refresh(); });
    return root;
}

} // namespace kv::config
