#include "tabdialogs.h"

#include <db/connection.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::config {

namespace {

const QString kPrompts = QStringLiteral("PROMPTS");

QPushButton *okCancel(QDialog *dialog, QBoxLayout *layout, const QString &okText = QString())
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    if (!okText.isEmpty())
        buttons->button(QDialogButtonBox::Ok)->setText(okText);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons->button(QDialogButtonBox::Ok);
}

} // namespace

// ---------------------------------------------------------------------------

QStringList TInquiryTabStatusFields::keys()
{
    return {QStringLiteral("InquiryUserTab"),     QStringLiteral("InquiryUserMemo"),    QStringLiteral("InquiryUserString1"),
            QStringLiteral("InquiryUserString2"), QStringLiteral("InquiryUserString3"), QStringLiteral("InquiryUserString4"),
            QStringLiteral("InquiryUserString5"), QStringLiteral("InquiryUserString6")};
}

QStringList TInquiryTabStatusFields::defaults()
{
    return {QStringLiteral("User Fields"), QStringLiteral("Memo"),    QStringLiteral("Field 1"), QStringLiteral("Field 2"),
            QStringLiteral("Field 3"),     QStringLiteral("Field 4"), QStringLiteral("Field 5"), QStringLiteral("Field 6")};
}

TInquiryTabStatusFields::TInquiryTabStatusFields(TConfigureKelvaroSettings &settings, QWidget *parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("TInquiryTabStatusFields"));
    setWindowTitle(QStringLiteral("User Defined Inquiry Status Fields"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const QStringList labels = {QStringLiteral("Tab Caption:"),     QStringLiteral("Memo Field:"),      QStringLiteral("String Field 1:"),
                                QStringLiteral("String Field 2:"), QStringLiteral("String Field 3:"), QStringLiteral("String Field 4:"),
                                QStringLiteral("String Field 5:"), QStringLiteral("String Field 6:")};
    for (int i = 0; i < 8; ++i) {
        m_edits[i] = new QLineEdit(m_settings.GetSettingDef(kPrompts, keys().at(i), defaults().at(i)), this);
        m_edits[i]->setObjectName(keys().at(i));
        form->addRow(labels.at(i), m_edits[i]);
    }
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Note:  Blank captions will set that field to not be used."), this));
    m_ok = okCancel(this, layout);
    const auto update = [this] { m_ok->setEnabled(!TabCaption().trimmed().isEmpty()); };
    connect(m_edits[0], &QLineEdit::textChanged, this, update);
    update();
}

QString TInquiryTabStatusFields::TabCaption() const
{
    return m_edits[0]->text();
}

void TInquiryTabStatusFields::accept()
{
    for (int i = 0; i < 8; ++i)
        m_settings.SetSetting(kPrompts, keys().at(i), m_edits[i]->text());
    QDialog::accept();
}

// ---------------------------------------------------------------------------

QString TInquiryTabViewOptions::validatorText(const QString &code)
{
    static const QList<QPair<QString, QString>> codes = {
        {QStringLiteral("DATE"), QStringLiteral("Date")},
        {QStringLiteral("DATETIME"), QStringLiteral("Date & Time")},
        {QStringLiteral("INTEGER"), QStringLiteral("Number (Integers only)")},
        {QStringLiteral("DECIMALS"), QStringLiteral("Number (Allow Decimals)")},
        {QStringLiteral("STRING"), QStringLiteral("String (no validation)")},
        {QStringLiteral("YESNO"), QStringLiteral("YES or NO")},
        {QStringLiteral("BOOLEAN"), QStringLiteral("TRUE or FALSE")},
    };
    for (const auto &c : codes)
        if (c.first.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return c.second;
    return QStringLiteral(" ");
}

TInquiryTabViewOptions::TInquiryTabViewOptions(db::Connection &connection, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TInquiryTabViewOptions"));
    setWindowTitle(QStringLiteral("System Inquiry View Options"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("edTabCaption"));
    form->addRow(QStringLiteral("Tab Caption:"), m_caption);
    layout->addLayout(form);
    m_fields = new QTreeWidget(this);
    m_fields->setRootIsDecorated(false);
    m_fields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fields->setHeaderLabels({QStringLiteral("Field #"), QStringLiteral("Prompt"), QStringLiteral("Field Name"), QStringLiteral("Table Name"),
                               QStringLiteral("Field Type"), QStringLiteral("Can Modify")});
    layout->addWidget(m_fields, 1);
    auto *row = new QHBoxLayout;
    m_clear = new QPushButton(QStringLiteral("&Clear Selected Field(s)"), this);
    m_clear->setEnabled(false);
    row->addWidget(m_clear);
    row->addStretch(1);
    layout->addLayout(row);
    m_ok = okCancel(this, layout, QStringLiteral("Ok"));
    connect(m_caption, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(!TabCaption().trimmed().isEmpty()); });
    connect(m_fields, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_fields->selectedItems().isEmpty())
            m_clear->setEnabled(true);
    });
    connect(m_clear, &QPushButton::clicked, this, &TInquiryTabViewOptions::ClearSelectedClick);
    m_ok->setEnabled(false);
    resize(620, 380);
}

void TInquiryTabViewOptions::setViewId(int id)
{
    m_viewId = id;
    LoadFields();
}

QString TInquiryTabViewOptions::TabCaption() const
{
    return m_caption->text();
}

void TInquiryTabViewOptions::setTabCaption(const QString &caption)
{
    m_caption->setText(caption);
    m_ok->setEnabled(!caption.trimmed().isEmpty());
}

void TInquiryTabViewOptions::LoadFields()
{
    m_fields->clear();
    auto rs = m_connection.query(QStringLiteral("SELECT * FROM FIELDMAP WHERE VIEWID = :v ORDER BY MAP_POSITION"), {{QStringLiteral(":v"), m_viewId}});
    if (!rs) {
        m_prompter.error(windowTitle(), rs.error());
        return;
    }
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        auto *item = new QTreeWidgetItem(m_fields);
        const QString prompt = (*rs)->value(QStringLiteral("CAPTION")).toString();
        item->setText(0, (*rs)->value(QStringLiteral("MAP_POSITION")).toString());
        item->setText(1, prompt);
        item->setText(2, (*rs)->value(QStringLiteral("FIELDNAME")).toString());
        item->setText(3, (*rs)->value(QStringLiteral("TABLENAME")).toString());
        item->setText(4, validatorText((*rs)->value(QStringLiteral("FIELDVALIDATOR")).toString()));
        if (!prompt.isEmpty())
            item->setText(5, (*rs)->value(QStringLiteral("CANMODIFY")).toBool() ? QStringLiteral("Yes") : QStringLiteral("No"));
        item->setData(0, Qt::UserRole, (*rs)->value(QStringLiteral("FIELDMAP_ID")));
    }
}

void TInquiryTabViewOptions::ClearSelectedClick()
{
    const auto selected = m_fields->selectedItems();
    if (selected.isEmpty())
        return;
    if (m_prompter.message(prompt::Kind::Confirmation, windowTitle(), QStringLiteral("Clear the selected field(s)?"), prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    for (QTreeWidgetItem *item : selected) {
        const auto done = m_connection.execute(QStringLiteral("UPDATE FieldMap SET TableName = NULL, FieldName = NULL, Caption = NULL, "
                                                              "CanModify = 0, FieldValidator = NULL WHERE FieldMap_ID = :id"),
                                               {{QStringLiteral(":id"), item->data(0, Qt::UserRole)}});
        if (!done) {
            m_prompter.error(windowTitle(), done.error());
            break;
        }
    }
    LoadFields();
}

} // namespace kv::config
