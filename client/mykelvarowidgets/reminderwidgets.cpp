/*
 * Draws reminders as cards and lets the user add, change and delete them. The editor is filled by
 * prepareNew or prepareEdit before it runs, holds the reminder in m_reminder, and on OK copies the
 * fields over it and saves it through RemindersData. The list opens that editor on its own data
 * and prompter and reloads once the editor was accepted. A card only shows what it is given and
 * reports a click on its edit button with the reminder's id. Both dialogs keep references to the
 * data and the prompter, so these must outlive them.
 */
#include "reminderwidgets.h"

#include <client/mykelvaro/mykelvaromodels.h>
#include <prompter/prompter.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::mykelvaro {

namespace {
const QString kCaption = QStringLiteral("Quenlix Kelvaro");
}

// Draws the icon from its index alone, so the stored number is enough to draw it again. Index 5:
// the hue is 5 * 360 / 32 = 56 plus 200, so 256; 5 % 4 = 1 picks the rounded square; the number on
// it is 6.
QIcon reminderIcon(int index)
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = QColor::fromHsv((index * 360 / 32 + 200) % 360, 160, 200);
    p.setBrush(c);
    p.setPen(c.darker(150));
    switch (index % 4) {
    case 0: p.drawEllipse(3, 3, 22, 22); break;
    case 1: p.drawRoundedRect(3, 3, 22, 22, 5, 5); break;
    case 2: p.drawPolygon(QPolygon({QPoint(14, 2), QPoint(26, 25), QPoint(2, 25)})); break;
    default: p.drawPolygon(QPolygon({QPoint(14, 2), QPoint(26, 14), QPoint(14, 26), QPoint(2, 14)})); break;
    }
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 28, 28), Qt::AlignCenter, QString::number(index + 1));
    return QIcon(pm);
}

QIcon reminderSwatch(int style)
{
    QPixmap pm(28, 28);
    const ReminderColors c = reminderColors(style);
    pm.fill(c.fill);
    QPainter p(&pm);
    p.setPen(QPen(c.border, 3));
    // The pen is 3 wide and centred on the line, so a rectangle from 1 to 26 covers pixels 0 to 2
    // and 25 to 27, a frame flush with the edges of the 28 pixel image.
    p.drawRect(1, 1, 25, 25);
    return QIcon(pm);
}

// --- card -------------------------------------------------------------------

TMyKelvaroCenterReminderFrame::TMyKelvaroCenterReminderFrame(QWidget *parent) : QFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 0, 20, 1);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("pnlReminder"));
    outer->addWidget(m_panel);
    auto *grid = new QGridLayout(m_panel);
    grid->setContentsMargins(6, 4, 6, 4);
    m_icon = new QLabel(m_panel);
    m_icon->setFixedSize(28, 28);
    grid->addWidget(m_icon, 0, 0, 2, 1, Qt::AlignTop);
    lblTitle = new QLabel(m_panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setStyleSheet(QStringLiteral("font-family:Verdana;font-size:12px;font-weight:bold;"));
    grid->addWidget(lblTitle, 0, 1);
    imgAlarm = new QLabel(m_panel);
    imgAlarm->setFixedSize(16, 16);
    // The alarm parts start hidden and appear with the first SetAlarm, so a reminder without an
    // alarm shows none.
    imgAlarm->hide();
    grid->addWidget(imgAlarm, 0, 2, Qt::AlignTop | Qt::AlignRight);
    lblBody = new QLabel(m_panel);
    lblBody->setObjectName(QStringLiteral("lblBody"));
    lblBody->setWordWrap(true);
    grid->addWidget(lblBody, 1, 1, 1, 2);
    auto *strip = new QHBoxLayout;
    lblAlarmCaption = new QLabel(QStringLiteral("Alarm"), m_panel);
    lblAlarm = new QLabel(m_panel);
    lblAlarm->setObjectName(QStringLiteral("lblAlarm"));
    lblAlarmCaption->hide();
    lblAlarm->hide();
    btnEdit = new QToolButton(m_panel);
    btnEdit->setText(QStringLiteral("edit"));
    btnEdit->setObjectName(QStringLiteral("btnEditLinks"));
    strip->addWidget(lblAlarmCaption);
    strip->addWidget(lblAlarm);
    strip->addStretch();
    strip->addWidget(btnEdit);
    grid->addLayout(strip, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    // ReminderId is read at the click, not now, so the signal carries the id from the latest
    // SetReminder.
    connect(btnEdit, &QToolButton::clicked, this, [this] { Q_EMIT editRequested(ReminderId); });
}

void TMyKelvaroCenterReminderFrame::SetReminder(const QString &title, const QString &body, const QColor &border, const QColor &fill,
                                                int iconIndex, int reminderId)
{
    lblTitle->setText(title);
    lblBody->setText(body);
    lblBody->setVisible(!body.isEmpty());
    ReminderId = reminderId;
    m_icon->setPixmap(reminderIcon(iconIndex).pixmap(28, 28));
    // The selector names the panel because QLabel is itself a QFrame; a plain QFrame rule would
    // draw the border and fill on the labels inside too.
    m_panel->setStyleSheet(QStringLiteral("QFrame#pnlReminder{background:%1;border:1px solid %2;border-radius:6px;}").arg(fill.name(), border.name()));
}

// Reveals the alarm row, with a red clock and red bold text once the alarm has expired. The caller
// passes the current time, so the colours and the text are judged against the same moment.
void TMyKelvaroCenterReminderFrame::SetAlarm(const QDateTime &alarmTime, const QDateTime &now)
{
    const bool expired = alarmExpired(alarmTime, now);
    QPixmap clock(16, 16);
    clock.fill(Qt::transparent);
    QPainter p(&clock);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(expired ? QColor(0xFF, 0, 0) : QColor(0xF0, 0xF0, 0xF0));
    p.setPen(Qt::black);
    p.drawEllipse(1, 1, 14, 14);
    p.drawLine(8, 8, 8, 4);
    p.drawLine(8, 8, 11, 8);
    p.end();
    imgAlarm->setPixmap(clock);
    imgAlarm->setProperty("expired", expired);
    lblAlarm->setText(alarmText(alarmTime, now));
    lblAlarm->setStyleSheet(expired ? QStringLiteral("color:#FF0000;font-weight:bold;") : QStringLiteral("color:palette(shadow);"));
    lblAlarmCaption->show();
    imgAlarm->show();
    lblAlarm->show();
}

// --- edit dialog --------------------------------------------------------------

TEditReminderDlg::TEditReminderDlg(RemindersData &data, int usersId, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_data(data), m_usersId(usersId), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TEditReminderDlg"));
    setWindowTitle(remindertexts::editCaption());
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edSubject = new QLineEdit(this);
    edSubject->setObjectName(QStringLiteral("edSubject"));
    form->addRow(QStringLiteral("Subject:"), edSubject);
    layout->addLayout(form);

    auto *banner = new QGroupBox(QStringLiteral("Banner Options"), this);
    auto *bl = new QGridLayout(banner);
    cbIcon = new QComboBox(banner);
    cbIcon->setObjectName(QStringLiteral("cbIcon"));
    cbIcon->setIconSize(QSize(28, 28));
    for (int i = 0; i < 32; ++i)
        cbIcon->addItem(reminderIcon(i), QString());
    cbColor = new QComboBox(banner);
    cbColor->setObjectName(QStringLiteral("cbColor"));
    cbColor->setIconSize(QSize(28, 28));
    // Styles count from 1: position 0 is style 1 and position 6 is style 7. save adds the 1 and
    // prepareEdit takes it off again. For icons the position is the stored number itself.
    for (int i = 0; i < 7; ++i)
        cbColor->addItem(reminderSwatch(i + 1), QString());
    cbIcon->setCurrentIndex(0);
    cbColor->setCurrentIndex(0);
    cbShowOn = new QCheckBox(QStringLiteral("Don't Show Until "), banner);
    cbShowOn->setObjectName(QStringLiteral("cbShowOn"));
    edShowOn = new QDateEdit(banner);
    edShowOn->setCalendarPopup(true);
    bl->addWidget(new QLabel(QStringLiteral("Icon"), banner), 0, 0);
    bl->addWidget(cbIcon, 0, 1);
    bl->addWidget(new QLabel(QStringLiteral("Color"), banner), 0, 2);
    bl->addWidget(cbColor, 0, 3);
    bl->addWidget(cbShowOn, 1, 0, 1, 2);
    bl->addWidget(edShowOn, 1, 2, 1, 2);
    layout->addWidget(banner);

    auto *alarm = new QHBoxLayout;
    cbUseAlarm = new QCheckBox(QStringLiteral("Use Alarm"), this);
    cbUseAlarm->setObjectName(QStringLiteral("cbUseAlarm"));
    edAlarmDate = new QDateEdit(this);
    edAlarmDate->setCalendarPopup(true);
    edAlarmTime = new QTimeEdit(this);
    alarm->addWidget(cbUseAlarm);
    alarm->addWidget(edAlarmDate);
    alarm->addWidget(new QLabel(QStringLiteral("Time"), this));
    alarm->addWidget(edAlarmTime);
    layout->addLayout(alarm);
    layout->addWidget(new QLabel(QStringLiteral("Reminder Notes:"), this));
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    layout->addWidget(memNotes);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // The help role neither accepts nor rejects, so the dialog stays open while the user is asked
    // to confirm.
    btnDelete = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::HelpRole);
    btnOK->setEnabled(false);
    layout->addWidget(buttons);
    // OK is wired to its own click and the box's accepted signal is left unconnected, so a failed
    // save keeps the dialog open with the input in place.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnDelete, &QPushButton::clicked, this, &TEditReminderDlg::RzDialogButtons1ClickHelp);
    connect(edSubject, &QLineEdit::textChanged, this, &TEditReminderDlg::edSubjectChange);
    connect(cbShowOn, &QCheckBox::toggled, this, &TEditReminderDlg::cbShowOnClick);
    connect(cbUseAlarm, &QCheckBox::toggled, this, &TEditReminderDlg::cbUseAlarmClick);
    resize(420, 380);
}

void TEditReminderDlg::edSubjectChange() { btnOK->setEnabled(!edSubject->text().isEmpty()); }
void TEditReminderDlg::cbShowOnClick() { edShowOn->setEnabled(cbShowOn->isChecked()); }
void TEditReminderDlg::cbUseAlarmClick()
{
    edAlarmDate->setEnabled(cbUseAlarm->isChecked());
    edAlarmTime->setEnabled(cbUseAlarm->isChecked());
}

// Sets up the dialog for a new reminder. Subject, notes, icon and colour are not reset here, so it
// counts on a newly built dialog, as btnNewClick makes one.
void TEditReminderDlg::prepareNew()
{
    setWindowTitle(remindertexts::newCaption());
    m_reminder = Reminder{};
    m_reminder.usersId = m_usersId;
    const QDateTime now = m_data.now();
    edShowOn->setDate(now.date());
    edAlarmDate->setDate(now.date());
    edAlarmTime->setTime(QTime(now.time().hour(), now.time().minute()));
    cbShowOn->setChecked(false);
    cbUseAlarm->setChecked(false);
    // Unchecking a box that is already unchecked emits no toggled signal, so the handlers are
    // called by hand; otherwise the date and time fields would stay enabled.
    cbShowOnClick();
    cbUseAlarmClick();
    btnDelete->hide();
    edSubjectChange();
}

// Reads the reminder from the data by id, as it may have been removed since the caller learned of
// it. On false the fields are untouched, and EditReminder does not show the dialog.
bool TEditReminderDlg::prepareEdit(int id)
{
    const auto r = m_data.openReminder(id);
    if (!r) {
        m_prompter.message(prompt::Kind::Warning, kCaption, remindertexts::noLongerExists());
        return false;
    }
    // The whole record is kept, so the id and any field without a control survive into save.
    m_reminder = *r;
    // Values outside the lists are pulled to the nearest entry: icon 40 selects 31, style 0
    // selects position 0 and style 9 position 6. Saving stores what is selected, so style 9
    // becomes 7.
    cbIcon->setCurrentIndex(std::clamp(r->icon, 0, 31));
    cbColor->setCurrentIndex(std::clamp(r->style - 1, 0, 6));
    edSubject->setText(r->subject);
    cbShowOn->setChecked(r->starts.isValid());
    // A date that is not set still needs a starting value: today here and for the alarm, with 9:00
    // as the alarm time. These fields stay disabled until their box is ticked.
    edShowOn->setDate(r->starts.isValid() ? r->starts.date() : m_data.now().date());
    cbUseAlarm->setChecked(r->alarm.isValid());
    edAlarmDate->setDate(r->alarm.isValid() ? r->alarm.date() : m_data.now().date());
    edAlarmTime->setTime(r->alarm.isValid() ? r->alarm.time() : QTime(9, 0));
    memNotes->setPlainText(r->body);
    cbShowOnClick();
    cbUseAlarmClick();
    btnDelete->show();
    edSubjectChange();
    return true;
}

// Copies the controls into m_reminder and stores it. If storing throws, the user sees the message
// and false is returned; the next try copies the fields again, corrections included.
bool TEditReminderDlg::save()
{
    if (edSubject->text().isEmpty())
        return false;
    m_reminder.icon = cbIcon->currentIndex();
    m_reminder.style = cbColor->currentIndex() + 1;
    m_reminder.subject = edSubject->text();
    // An unticked box becomes an invalid QDateTime, which prepareEdit reads back as unticked. A
    // show date counts from midnight: 5 March is stored as 5 March 0:00.
    m_reminder.starts = cbShowOn->isChecked() ? QDateTime(edShowOn->date(), QTime(0, 0)) : QDateTime();
    m_reminder.alarm = cbUseAlarm->isChecked() ? QDateTime(edAlarmDate->date(), edAlarmTime->time()) : QDateTime();
    m_reminder.body = memNotes->toPlainText();
    try {
        m_reminder = m_data.save(m_reminder);
    } catch (const std::exception &e) {
        m_prompter.message(prompt::Kind::Warning, kCaption, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool TEditReminderDlg::deleteCurrent()
{
    if (m_reminder.id < 0)
        return false;
    m_data.remove(m_reminder.id);
    m_deleted = true;
    return true;
}

// Closing with accept after a delete makes EditReminder return true, just as after a save, so the
// list reloads; m_deleted tells the two apart.
void TEditReminderDlg::RzDialogButtons1ClickHelp()
{
    if (m_prompter.message(prompt::Kind::Confirmation, kCaption, remindertexts::deleteCurrent(), prompt::Buttons::YesNo) != prompt::Answer::Yes)
        return;
    if (deleteCurrent())
        accept();
}

bool TEditReminderDlg::ShowEditor() { return exec() == QDialog::Accepted; }

bool TEditReminderDlg::NewReminder()
{
    prepareNew();
    return ShowEditor();
}

bool TEditReminderDlg::EditReminder(int id)
{
    if (!prepareEdit(id))
        return false;
    return ShowEditor();
}

// --- list dialog ----------------------------------------------------------------

TRemindersListDlg::TRemindersListDlg(RemindersData &data, int usersId, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_data(data), m_usersId(usersId), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TRemindersListDlg"));
    setWindowTitle(remindertexts::listCaption());
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnNew = new QPushButton(QStringLiteral("New Reminder"), this);
    btnEdit = new QPushButton(QStringLiteral("Edit Reminder"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete Reminder"), this);
    bar->addWidget(btnNew);
    bar->addWidget(btnEdit);
    bar->addWidget(btnDelete);
    bar->addStretch();
    layout->addLayout(bar);
    vstReminders = new QTableView(this);
    vstReminders->setObjectName(QStringLiteral("vstReminders"));
    m_model = new RemindersModel(vstReminders);
    // The model goes in before the selection is connected below, because setModel gives the view a
    // new selection model and a connection to an earlier one would miss the changes.
    vstReminders->setModel(m_model);
    vstReminders->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstReminders->setSelectionMode(QAbstractItemView::SingleSelection);
    vstReminders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstReminders->verticalHeader()->hide();
    vstReminders->setColumnWidth(0, 250);
    vstReminders->setColumnWidth(1, 125);
    layout->addWidget(vstReminders);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // New, edit and delete write to the data at once, so OK and Cancel differ only in the dialog's
    // result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnNew, &QPushButton::clicked, this, &TRemindersListDlg::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TRemindersListDlg::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TRemindersListDlg::BtnDeleteClick);
    connect(vstReminders->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TRemindersListDlg::vstRemindersFocusChanged);
    // btnEditClick passes selectedId on without a test. The button is disabled when nothing is
    // selected, but a double click is not, hence the test here.
    connect(vstReminders, &QTableView::doubleClicked, this, [this] {
        if (selectedId() != -1)
            btnEditClick();
    });
    resize(700, 360);
    load();
}

// A model reset drops the selection without a selectionChanged signal, so the buttons are updated
// by hand after the rows are replaced.
void TRemindersListDlg::load()
{
    m_model->setReminders(m_data.allReminders(m_usersId));
    vstRemindersFocusChanged();
}

int TRemindersListDlg::selectedId() const
{
    const auto rows = vstReminders->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return m_model->reminderIdAt(rows.first());
}

void TRemindersListDlg::vstRemindersFocusChanged()
{
    const bool any = selectedId() != -1;
    btnEdit->setEnabled(any);
    btnDelete->setEnabled(any);
}

void TRemindersListDlg::btnNewClick()
{
    TEditReminderDlg dlg(m_data, m_usersId, m_prompter, this);
    if (dlg.NewReminder())
        load();
}

void TRemindersListDlg::btnEditClick()
{
    TEditReminderDlg dlg(m_data, m_usersId, m_prompter, this);
    if (dlg.EditReminder(selectedId()))
        load();
}

void TRemindersListDlg::BtnDeleteClick()
{
    // The id is taken before the question, so the answer applies to the row that was selected at
    // the click.
    const int id = selectedId();
    if (id == -1)
        return;
    if (m_prompter.message(prompt::Kind::Confirmation, kCaption, remindertexts::deleteSelected(), prompt::Buttons::YesNo) != prompt::Answer::Yes)
        return;
    m_data.remove(id);
    load();
}

} // namespace kv::mykelvaro
