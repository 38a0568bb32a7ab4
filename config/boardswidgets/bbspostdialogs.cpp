/*
 * Provides the dialog that edits one post and the dialog that picks what to purge. For an edit,
 * the caller runs setValues, then Execute, and reads values only if Execute returned true. Widget
 * signals feed a single modified flag through touch, and that flag decides whether pressing OK
 * counts as a change. Neither dialog touches the database or the post list; the caller applies the
 * result.
 */
#include "bbspostdialogs.h"

#include <data/boards/hls.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::config {

namespace {
// A QDateEdit always holds a date, so this one stands for "no expiry". It is also the field's
// minimum, and setValues and values translate it to and from a null date.
const QDate kNoDate(1900, 1, 1);
} // namespace

TBBSPostEditDlg::TBBSPostEditDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBBSPostEditDlg"));
    setWindowTitle(QStringLiteral("Edit Bulletin Board Post"));
    resize(560, 440);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edSubject = new QLineEdit(this);
    edSubject->setMaxLength(50);
    form->addRow(QStringLiteral("Post Subject:"), edSubject);
    cbPriority = new QComboBox(this);
    // The order matters: an item's index is the stored priority, 0 for Low up to 3 for Special
    // Alert.
    cbPriority->addItems({QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High"), QStringLiteral("Special Alert")});
    form->addRow(QStringLiteral("Priority:"), cbPriority);
    btnColor = new QPushButton(this);
    form->addRow(QStringLiteral("Note Color:"), btnColor);
    deExpires = new QDateEdit(this);
    deExpires->setCalendarPopup(true);
    deExpires->setMinimumDate(kNoDate);
    // Shown in place of the date while the field is at its minimum, so "no expiry" looks blank
    // rather than like 1900.
    deExpires->setSpecialValueText(QStringLiteral(" "));
    form->addRow(QStringLiteral("Expires On:"), deExpires);
    cbDeleted = new QCheckBox(QStringLiteral("Deleted"), this);
    form->addRow(QString(), cbDeleted);
    layout->addLayout(form);

    reMessage = new QTextEdit(this);
    auto *tools = new QToolBar(this);
    // Adds one toolbar action. The handler is moved into the connection, so it outlives this local
    // helper and the constructor.
    auto act = [&](const QString &text, const QKeySequence &key, std::function<void()> f) {
        QAction *a = tools->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
    };
    act(QStringLiteral("Cu&t"), QKeySequence::Cut, [this] { reMessage->cut(); });
    act(QStringLiteral("&Copy"), QKeySequence::Copy, [this] { reMessage->copy(); });
    act(QStringLiteral("&Paste"), QKeySequence::Paste, [this] { reMessage->paste(); });
    act(QStringLiteral("Select &All"), QKeySequence::SelectAll, [this] { reMessage->selectAll(); });
    act(QStringLiteral("&Bold"), QKeySequence::Bold,
        [this] { reMessage->setFontWeight(reMessage->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold); });
    act(QStringLiteral("&Italic"), QKeySequence::Italic, [this] { reMessage->setFontItalic(!reMessage->fontItalic()); });
    act(QStringLiteral("&Underline"), QKeySequence::Underline, [this] { reMessage->setFontUnderline(!reMessage->fontUnderline()); });
    act(QStringLiteral("&Bullets"), {}, [this] {
        // Works as a toggle: a paragraph already in a list is taken out of it, any other starts a
        // new disc list.
        QTextCursor c = reMessage->textCursor();
        if (QTextList *list = c.currentList())
            list->remove(c.block());
        else
            c.createList(QTextListFormat::ListDisc);
    });
    act(QStringLiteral("Align &Left"), {}, [this] { reMessage->setAlignment(Qt::AlignLeft); });
    act(QStringLiteral("Align &Right"), {}, [this] { reMessage->setAlignment(Qt::AlignRight); });
    act(QStringLiteral("&Center"), {}, [this] { reMessage->setAlignment(Qt::AlignHCenter); });
    act(QStringLiteral("Select &Font..."), {}, [this] {
        bool ok = false;
        const QTextCharFormat current = reMessage->currentCharFormat();
        const QFont font = QFontDialog::getFont(&ok, current.font(), this);
        if (!ok)
            return;
        // A QFont carries no colour, so the current foreground is set beside it. Merging, unlike
        // replacing, leaves properties not named here as they were, such as a text background.
        QTextCharFormat f;
        f.setFont(font);
        f.setForeground(current.foreground());
        reMessage->mergeCurrentCharFormat(f);
    });
    layout->addWidget(tools);
    layout->addWidget(reMessage, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // These signals also fire when code sets a widget, not just when the user does, which is why
    // setValues resets the flag as its last step.
    connect(edSubject, &QLineEdit::textChanged, this, [this] { touch(); });
    connect(cbPriority, &QComboBox::currentIndexChanged, this, [this] { touch(); });
    connect(deExpires, &QDateEdit::dateChanged, this, [this] { touch(); });
    connect(cbDeleted, &QCheckBox::toggled, this, [this] { touch(); });
    connect(reMessage, &QTextEdit::textChanged, this, [this] { touch(); });
    connect(btnColor, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(boards::fromWindowsColor(m_color), this);
        // Cancelling the colour dialog returns an invalid colour, which is ignored. setColor does
        // not set the modified flag, since setValues uses it too, so touch is called here.
        if (c.isValid()) {
            setColor(boards::toWindowsColor(c));
            touch();
        }
    });
}

// Keeps the number in the form it is stored in and shows it twice: as the button's caption and
// background, and as the background of the message editor, so the text is edited on the colour
// chosen.
void TBBSPostEditDlg::setColor(int color)
{
    m_color = color;
    const QString name = boards::fromWindowsColor(color).name();
    btnColor->setText(name);
    btnColor->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(name));
    QPalette p = reMessage->palette();
    p.setColor(QPalette::Base, boards::fromWindowsColor(color));
    reMessage->setPalette(p);
}

void TBBSPostEditDlg::setValues(const PostEditValues &v)
{
    edSubject->setText(v.subject);
    // A stored priority out of range is pulled to the nearest item, 7 to 3 and -1 to 0. Without
    // this the box could end up with no selection and values would return -1.
    cbPriority->setCurrentIndex(std::clamp(v.priority, 0, 3));
    setColor(v.color);
    deExpires->setDate(v.expires.isValid() ? v.expires : kNoDate);
    cbDeleted->setChecked(v.deleted);
    // An empty message skips the reader below, so this is what removes the text of a post shown
    // before.
    reMessage->document()->clear();
    if (!v.message.isEmpty())
        richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(v.message), *reMessage->document());
    // Must stay last: the setters above have triggered touch, and the flag would otherwise report
    // a change the user never made.
    m_modified = false;
}

// Reads the widgets back into a fresh record. The date standing for "no expiry" leaves expires
// null, and the message is written as RTF even if it was loaded as plain text.
PostEditValues TBBSPostEditDlg::values() const
{
    PostEditValues v;
    v.subject = edSubject->text();
    v.priority = cbPriority->currentIndex();
    v.color = m_color;
    if (deExpires->date() != kNoDate)
        v.expires = deExpires->date();
    v.deleted = cbDeleted->isChecked();
    v.message = QString::fromLatin1(richtext::writeRtf(*reMessage->document()));
    return v;
}

bool TBBSPostEditDlg::Execute()
{
    m_modified = false;
    // Pressing OK without a change returns false, just like Cancel, so the caller leaves the post
    // alone and does not mark it modified.
    return exec() == QDialog::Accepted && m_modified;
}

// Only collects the two choices, both ticked at first. The caller reads the check boxes after the
// dialog was accepted and runs the purge itself.
TBBSPostPurgeDlg::TBBSPostPurgeDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBBSPostPurgeDlg"));
    setWindowTitle(QStringLiteral("Purge Old Messages"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("NOTE: Purging messages will have an \nimmediate effect and can not be undone."), this);
    note->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    layout->addWidget(note);
    layout->addWidget(new QLabel(QStringLiteral("What would you like to purge?"), this));
    cbDeleted = new QCheckBox(QStringLiteral("Purge Deleted Messages"), this);
    cbExpired = new QCheckBox(QStringLiteral("Purge Expired Messages"), this);
    cbDeleted->setChecked(true);
    cbExpired->setChecked(true);
    layout->addWidget(cbDeleted);
    layout->addWidget(cbExpired);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

} // namespace kv::config
