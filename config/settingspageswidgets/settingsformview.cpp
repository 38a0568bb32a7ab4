/*
 * Builds the widgets of a settings page from the fields and actions it declares, and registers the
 * views of the settings pages with the main window. Each control gets a refresher that copies the
 * page's state into it and, where the user can change it, a connection that hands the change to
 * the page. The page holds the values and rules; the widgets hold none of their own. When the page
 * signals a change, the refreshers run again in the order they were added, so the page and its
 * view must be built in full before the first refresh.
 */
#include "settingsviews.h"

#include <settingspages/featurepages.h>
#include <settingspages/schedulerpages.h>
#include <settingspages/settingsform.h>
#include <settingspages/settingsnames.h>
#include <config/widgets/mainform.h>
#include <config/widgets/pageviews.h>
#include <itemmodels/checklistmodel.h>
#include <itemviews/roledelegate.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace kv::config {

// Turns a stored colour number into a colour. A top byte of 0xFF marks a system colour, whose
// number is in the low byte: 0xFF000005, as an int -16777211, gives white. Otherwise red is the
// low byte and blue the third, so 0x00FF8000 gives red 0, green 128, blue 255. System colours map
// to fixed values here and do not follow the desktop's theme.
QColor storedColor(int value)
{
    const quint32 v = quint32(value);
    if ((v >> 24) == 0xFF) {
        switch (v & 0xFF) {
        case 5: return QColor(Qt::white);         // window
        case 8: return QColor(Qt::black);         // window text
        case 13: return QColor(0, 120, 215);      // highlight
        case 14: return QColor(Qt::white);        // highlight text
        case 18: return QColor(Qt::black);        // button text
        default: return QColor(240, 240, 240);    // button face and the rest
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

namespace {

QColor toColor(int value) { return storedColor(value); }

// Names only the six system colours that the menu offers, matched by the whole number. Others show
// as hex text: 0x00FF8000 gives "#0080ff", and a system number not listed here gives the hex text
// of its storedColor value.
QString colourName(int value)
{
    switch (quint32(value)) {
    case 0xFF000005u: return QStringLiteral("Window");
    case 0xFF000008u: return QStringLiteral("Window Text");
    case 0xFF00000Du: return QStringLiteral("Highlight");
    case 0xFF00000Eu: return QStringLiteral("Highlight Text");
    case 0xFF00000Fu: return QStringLiteral("Button Face");
    case 0xFF000012u: return QStringLiteral("Button Text");
    default: return storedColor(value).name();
    }
}

// The reverse of storedColor for plain colours: red 255, green 128, blue 0 gives 0x000080FF, or
// 33023. The top byte stays zero, so the result can never be taken for a system colour.
int fromColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Only doubled ampersands change, "A && B" becoming "A & B"; a single one is left as it is.
QString stripAccel(QString caption) { return caption.replace(QStringLiteral("&&"), QStringLiteral("&")); }

// Holds what the refreshers and connections of one view need while the view exists. The content
// layout must be set before fields or actions are added, since controls outside a section go
// there.
struct View {
    View(SettingsFormPage &p, QWidget *r) : page(p), root(r) {}
    SettingsFormPage &page;
    QWidget *root = nullptr;
    QVBoxLayout *content = nullptr;
    QMap<QString, QGroupBox *> sections;
    // Run in the order added, so where two of them set the same property of a widget, the later
    // one wins. They capture plain widget pointers, so these widgets must live as long as the
    // view.
    QList<std::function<void()>> refreshers;

    // Finds or makes the group box of a section. Boxes appear in the order in which fields and
    // actions first name them. The section's text is also the key by which the page hides or
    // disables the whole box.
    QLayout *containerFor(const QString &section)
    {
        if (section.isEmpty())
            return content;
        QGroupBox *box = sections.value(section);
        if (!box) {
            box = new QGroupBox(stripAccel(section), root);
            // The spaces are taken out for the object name, so a section "Time Tracking" gives
            // "gbTimeTracking".
            box->setObjectName(QStringLiteral("gb") + QString(section).remove(QLatin1Char(' ')));
            new QVBoxLayout(box);
            content->addWidget(box);
            sections.insert(section, box);
            refreshers << [this, box, section] {
                box->setVisible(page.isVisible(section));
                box->setEnabled(page.isEnabled(section));
            };
        }
        return box->layout();
    }

    // Puts a control beside its caption. The refresher here deals with the caption and the row
    // around it, so that hiding a field leaves no empty line; the control itself is left to
    // common(). Without a caption there is no row and the control goes straight into the layout.
    void addRow(QLayout *layout, const QString &caption, QWidget *w, const QString &name)
    {
        if (caption.isEmpty()) {
            layout->addWidget(w);
            return;
        }
        auto *row = new QWidget(root);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(stripAccel(caption), row);
        label->setWordWrap(true);
        h->addWidget(label, 1);
        h->addWidget(w, 1);
        layout->addWidget(row);
        refreshers << [this, row, label, name] {
            row->setVisible(page.isVisible(name));
            label->setEnabled(page.isEnabled(name));
        };
    }

    // Ties a widget to the page's enabled, visible and flagged state under its name. Call it
    // before adding a refresher that sets a style sheet of its own, because that one has to run
    // later to take effect.
    void common(QWidget *w, const QString &name)
    {
        w->setObjectName(name);
        refreshers << [this, w, name] {
            w->setEnabled(page.isEnabled(name));
            w->setVisible(page.isVisible(name));
            // The empty sheet takes the red away again once the page clears the flag.
            w->setStyleSheet(page.isFlagged(name) ? QStringLiteral("color: red; border: 1px solid red;") : QString());
        };
    }

    // Each kind of control is built, placed, given to common(), and then tied to the page in both
    // directions. Signals that Qt sends only for the user's actions need no guard; where a signal
    // also fires when code sets the value, the refresher blocks it, or a refresh would count as an
    // edit.
    void addField(const FormField &f)
    {
        QLayout *layout = containerFor(f.section);
        const QString name = f.name;
        switch (f.type) {
        case FieldType::Note: {
            auto *label = new QLabel(root);
            label->setWordWrap(true);
            layout->addWidget(label);
            common(label, name);
            // The page's text comes first and the declared caption is used while that text is
            // empty. The field is captured by value, as the lambda outlives this call.
            refreshers << [this, label, f] {
                const QString text = page.text(f.name);
                label->setText(stripAccel(text.isEmpty() ? f.caption : text));
                const QString colour = page.colour(f.name);
                label->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
            };
            break;
        }
        case FieldType::Check: {
            auto *box = new QCheckBox(stripAccel(f.caption), root);
            box->setTristate(false);
            layout->addWidget(box);
            common(box, name);
            refreshers << [this, box, name] {
                QSignalBlocker block(box);
                // An index below zero is not a valid check state and is shown as unchecked.
                box->setCheckState(Qt::CheckState(page.index(name) < 0 ? 0 : page.index(name)));
            };
            // A click writes 2 or 0 through setChecked, so the grayed state 1 never comes from the
            // user here.
            QObject::connect(box, &QCheckBox::clicked, &page, [this, name](bool on) { page.setChecked(name, on); });
            break;
        }
        case FieldType::Choice: {
            auto *combo = new QComboBox(root);
            addRow(layout, f.caption, combo, name);
            common(combo, name);
            // The items are fetched on each refresh, so a page may change its list while it is
            // shown.
            refreshers << [this, combo, name] { showChoices(*combo, page.items(name), page.index(name)); };
            // activated is sent for the user's choice only, not when the refresher fills the list.
            QObject::connect(combo, &QComboBox::activated, &page, [this, name](int i) { page.setValue(name, i); });
            break;
        }
        case FieldType::Radio: {
            auto *box = new QWidget(root);
            auto *v = new QVBoxLayout(box);
            v->setContentsMargins(0, 0, 0, 0);
            if (!f.caption.isEmpty())
                v->addWidget(new QLabel(stripAccel(f.caption), box));
            auto *group = new QButtonGroup(box);
            // An exclusive group would not let its checked button be unchecked, so an index of -1
            // could not be shown. The refresher keeps at most one button checked instead, by
            // comparing each number with the value.
            group->setExclusive(false);
            // Read once, so the page needs its radio items before the view is built; items set
            // later add no buttons.
            const QStringList items = page.items(name);
            QList<QRadioButton *> buttons;
            for (int i = 0; i < items.size(); ++i) {
                auto *b = new QRadioButton(stripAccel(items.at(i)), box);
                // The name with "#" and the position is also the key by which a page can disable a
                // single button: the second button of "rgMode" would be "rgMode#1".
                b->setObjectName(name + QLatin1Char('#') + QString::number(i));
                group->addButton(b, i);
                v->addWidget(b);
                buttons << b;
            }
            layout->addWidget(box);
            common(box, name);
            refreshers << [this, buttons, name] {
                for (int i = 0; i < buttons.size(); ++i) {
                    QSignalBlocker block(buttons.at(i));
                    buttons.at(i)->setChecked(page.index(name) == i);
                    buttons.at(i)->setEnabled(page.isEnabled(name + QLatin1Char('#') + QString::number(i)));
                }
            };
            QObject::connect(group, &QButtonGroup::idClicked, &page, [this, name](int i) { page.setValue(name, i); });
            break;
        }
        case FieldType::CheckList: {
            auto *list = new QListView(root);
            list->setMinimumHeight(90);
            // The model passes a check to setItemChecked and keeps no answer of its own to store;
            // the rows come back from the page through checkRows at the next refresh.
            auto *model = new models::CheckListModel([this, name](int item, bool on) { page.setItemChecked(name, item, on); }, list);
            list->setModel(model);
            models::RoleDelegate::Look look;
            // Items that head a group are drawn bold through the model's heading role.
            look.boldRole = models::CheckHeadingRole;
            list->setItemDelegate(new models::RoleDelegate(look, list));
            addRow(layout, QString(), list, name);
            common(list, name);
            refreshers << [this, model, name] { model->setRows(page.checkRows(name)); };
            break;
        }
        case FieldType::Color: {
            auto *button = new QPushButton(root);
            addRow(layout, f.caption, button, name);
            common(button, name);
            refreshers << [this, button, name] {
                const int value = page.value(name).toInt();
                const QColor c = toColor(value);
                button->setText(colourName(value));
                // The caption must stay readable on its own colour: white has lightness 255 and
                // gets black text, while the highlight (0, 120, 215) has 107 and gets white.
                button->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(c.name(), c.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
            };
            // System colours by their numbers, the field's default, or a colour of one's own.
            auto *menu = new QMenu(button);
            const std::pair<const char *, quint32> system[] = {{"Window", 0xFF000005u},        {"Window Text", 0xFF000008u},
                                                               {"Highlight", 0xFF00000Du},     {"Highlight Text", 0xFF00000Eu},
                                                               {"Button Face", 0xFF00000Fu},   {"Button Text", 0xFF000012u}};
            for (const auto &[caption, number] : system) {
                // The cast keeps the bits, so these numbers become negative ints; storedColor and
                // colourName turn them back into unsigned before looking at them.
                const int value = int(number);
                menu->addAction(QString::fromLatin1(caption), &page, [this, name, value] { page.setValue(name, value); });
            }
            const QVariant def = f.defaultValue;
            if (def.isValid())
                menu->addAction(QStringLiteral("Default"), &page, [this, name, def] { page.setValue(name, def.toInt()); });
            menu->addSeparator();
            menu->addAction(QStringLiteral("Custom..."), &page, [this, name] {
                // Cancelling the dialog returns an invalid colour and the value stays. Accepting
                // it stores a plain colour even if nothing was changed: "Window" becomes
                // 0x00FFFFFF and is then shown as "#ffffff".
                const QColor c = QColorDialog::getColor(toColor(page.value(name).toInt()), root);
                if (c.isValid())
                    page.setValue(name, fromColor(c));
            });
            button->setMenu(menu);
            break;
        }
        case FieldType::Memo: {
            auto *edit = new QPlainTextEdit(root);
            edit->setMinimumHeight(60);
            addRow(layout, f.caption, edit, name);
            common(edit, name);
            refreshers << [this, edit, name] {
                // Setting the text moves the cursor to the start and drops the undo history, so it
                // is done only when the page's text differs from what is typed.
                if (edit->toPlainText() != page.text(name)) {
                    QSignalBlocker block(edit);
                    edit->setPlainText(page.text(name));
                }
            };
            QObject::connect(edit, &QPlainTextEdit::textChanged, &page, [this, edit, name] { page.setText(name, edit->toPlainText()); });
            break;
        }
        // Takes the text, number, secret and folder fields. A number gets no validator, so the
        // page receives it as typed.
        default: {
            // The choice between a list and a plain edit is made once, so the page must have set
            // the items before its view is built.
            if (f.type == FieldType::Text && !page.items(name).isEmpty()) {
                // A list to choose from that also takes what is typed.
                auto *combo = new QComboBox(root);
                combo->setEditable(true);
                combo->addItems(page.items(name));
                addRow(layout, f.caption, combo, name);
                common(combo, name);
                refreshers << [this, combo, name] {
                    if (combo->currentText() != page.text(name)) {
                        QSignalBlocker block(combo);
                        combo->setCurrentText(page.text(name));
                    }
                };
                // Connected after the items were added, because filling the empty list selects its
                // first item and would write that into the page. The signal covers both typing and
                // choosing.
                QObject::connect(combo, &QComboBox::currentTextChanged, &page, [this, name](const QString &t) { page.setText(name, t); });
                break;
            }
            auto *edit = new QLineEdit(root);
            if (f.maxLength > 0)
                edit->setMaxLength(f.maxLength);
            if (f.type == FieldType::Secret)
                edit->setEchoMode(QLineEdit::Password);
            // For a folder field the widget placed in the row is a wrapper around edit and button,
            // while common() still gets the edit, so the page's rules and the object name apply to
            // the edit.
            QWidget *w = edit;
            if (f.type == FieldType::Folder) {
                w = new QWidget(root);
                auto *h = new QHBoxLayout(w);
                h->setContentsMargins(0, 0, 0, 0);
                edit->setParent(w);
                h->addWidget(edit, 1);
                auto *browse = new QPushButton(QStringLiteral("..."), w);
                browse->setObjectName(name + QStringLiteral("Button"));
                browse->setMaximumWidth(28);
                h->addWidget(browse);
                QObject::connect(browse, &QPushButton::clicked, &page, [this, name] {
                    const QString dir = QFileDialog::getExistingDirectory(root, QString(), page.text(name));
                    // An empty result means the dialog was cancelled and the old folder stays.
                    // Otherwise the value always ends in one slash: "/data/mail" is stored as
                    // "/data/mail/". It is written to the page, and the edit shows it at the next
                    // refresh.
                    if (!dir.isEmpty())
                        page.setText(name, dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
                });
            }
            addRow(layout, f.caption, w, name);
            common(edit, name);
            refreshers << [this, edit, name] {
                if (edit->text() != page.text(name)) {
                    QSignalBlocker block(edit);
                    edit->setText(page.text(name));
                }
            };
            // textEdited is not sent when code calls setText, so a refresh never looks like
            // typing.
            QObject::connect(edit, &QLineEdit::textEdited, &page, [this, name](const QString &t) { page.setText(name, t); });
        }
        }
    }

    // An action without a section goes to the fallback, which is the column beside the rows on a
    // list page and the end of the form on others.
    void addAction(const FormAction &a, QLayout *fallback)
    {
        QLayout *layout = a.section.isEmpty() ? fallback : containerFor(a.section);
        auto *button = new QPushButton(a.caption, root);
        layout->addWidget(button);
        common(button, a.name);
        const QString name = a.name;
        QObject::connect(button, &QPushButton::clicked, &page, [this, name] { page.trigger(name); });
    }

    void addList(ListPage &list, QHBoxLayout *body)
    {
        QTreeView *tree = createRowsView(list, root);
        // Inserted at the front with all the stretch, so the rows stay left of the button column
        // and take the width it leaves.
        body->insertWidget(0, tree, 1);
    }

    void refresh()
    {
        for (const auto &r : refreshers)
            r();
    }
};

} // namespace

// Assembles the page: header first, then the scrolling form, with the rows and their buttons above
// it on a list page. The page must outlive the returned widget's use of it, since the view keeps a
// reference to the page.
QWidget *createSettingsFormView(SettingsFormPage &page, QWidget *parent)
{
    auto *root = new QWidget(parent);
    root->setObjectName(page.className());
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(createPageHeader(page.title(), root));
    auto *view = new View(page, root);
    // The view is no QObject and has no parent to delete it. A widget deletes its children before
    // destroyed is sent, so the view outlives the controls whose lambdas point to it.
    QObject::connect(root, &QObject::destroyed, [view] { delete view; });

    auto *body = new QHBoxLayout;
    auto *side = new QVBoxLayout;
    auto *scroll = new QScrollArea(root);
    scroll->setObjectName(QStringLiteral("scrollBox"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    view->content = new QVBoxLayout(inner);
    scroll->setWidget(inner);
    auto *list = qobject_cast<ListPage *>(&page);
    if (list) {
        auto *left = new QVBoxLayout;
        body->addLayout(left, 3);
        auto *holder = new QHBoxLayout;
        left->addLayout(holder, 2);
        view->addList(*list, holder);
        holder->addLayout(side);
        left->addWidget(scroll, 1);
    } else {
        body->addWidget(scroll, 1);
    }
    outer->addLayout(body, 1);
    // Fields come before actions, so in a group box that both share, the buttons stand below the
    // controls.
    for (const FormField &f : page.fields())
        view->addField(f);
    for (const FormAction &a : page.actions())
        view->addAction(a, list ? static_cast<QLayout *>(side) : static_cast<QLayout *>(view->content));
    if (list) {
        side->addStretch(1);
        // A list page without fields has nothing to scroll, and hiding the area gives its space to
        // the rows.
        if (page.fields().isEmpty())
            scroll->hide();
    }
    view->content->addStretch(1);
    // The first fill; until it runs, the controls show neither values nor the page's rules.
    view->refresh();
    QObject::connect(&page, &WizardPage::changed, root, [view] { view->refresh(); });
    if (auto *features = qobject_cast<TOptionalFeaturesMenu *>(&page)) {
        QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, features, &TOptionalFeaturesMenu::setScroll);
        const int position = features->initialScroll();
        // The bar has no range before the form is laid out and would cut the position down to it.
        // The timer waits for the event loop, and with the scroll area as its context it is
        // dropped if the view is closed first.
        QTimer::singleShot(0, scroll, [scroll, position] { scroll->verticalScrollBar()->setValue(position); });
    }
    return root;
}

// Gives each page name its view builder. The names in the list share the general form view; the
// week plan and the holidays have views of their own. A new page of controls or rows needs only
// its name in the list.
void registerSettingsPageViews(TfrmMainForm &window)
{
    const QStringList forms = {pages::scheduleMain(),  pages::servicesMenu(), pages::servicesNotInstalled(), pages::escalation(),
                               pages::inbound(),       pages::outbound(),     pages::outboundAccounts(),     pages::priorities(),
                               pages::priorityDetails(), pages::categories(), pages::productDetails(),       pages::optionalFeatures(),
                               pages::ctChooseMode(),  pages::ctMappings(),   pages::ctWarnings(),           pages::advanced()};
    for (const QString &name : forms)
        window.registerPageView(name, [](WizardPage &page, QWidget *parent) -> QWidget * {
            auto *form = qobject_cast<SettingsFormPage *>(&page);
            // A page of another type under one of these names gets no view from here, as the cast
            // then gives null.
            return form ? createSettingsFormView(*form, parent) : nullptr;
        });
    window.registerPageView(pages::scheduleAdvanced(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        // The cast is not checked at run time, so this name must be registered with
        // TScheduleAdvancedForm; the same holds for the holidays page and its class below.
        return createScheduleGridView(static_cast<TScheduleAdvancedForm &>(page), parent);
    });
    window.registerPageView(pages::scheduleHolidays(), [](WizardPage &page, QWidget *parent) -> QWidget * {
        return createHolidaysView(static_cast<TScheduleHolidaysForm &>(page), parent);
    });
}

} // namespace kv::config
