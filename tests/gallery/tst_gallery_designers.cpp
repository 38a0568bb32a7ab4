// Gallery pictures of the layout designers of the configuration utility: the
// inquiry tab designer with a custom tab laid out and one item selected, its
// item and tab-kind dialogs, the view tab's options with one of its fields,
// and the script editor after a failed test run.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <config/designers/tabdocument.h>
#include <config/designerswidgets/contactformdesigner.h>
#include <config/designerswidgets/itemeditors.h>
#include <config/designerswidgets/scripteditdialog.h>
#include <config/designerswidgets/stretchhandlewidget.h>
#include <config/designerswidgets/tabdesigner.h>
#include <config/designerswidgets/tabdialogs.h>
#include <prompter/scriptedprompter.h>

#include <QFile>
#include <QTabBar>

#include <gtest/gtest.h>

namespace kvtest {

using namespace kv::config;

namespace {

// The function returns the text of a prepared tab layout, or an empty string when its file cannot
// be opened, and the test stores that text in the settings before the tab designer loads it. The
// item dialogs are then filled from elements of the document the designer holds, so the designer
// has to stay alive while they are used. The script editor needs no layout, while the contact form
// designer and the view dialogs follow with their own settings and FieldMap rows. In each case the
// data is written first, then the window is built or loaded, then the picture is saved.
QString layoutText()
{
    QFile file(QStringLiteral(KV_DESIGNER_DATA "/customtab.xml"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(GalleryDesigners, TheTabDesignerItsDialogsAndTheScriptEditor)
{
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    folders.setGroup(QStringLiteral("INQUIRYTABS"), layoutText());
    kv::prompt::ScriptedPrompter prompter;

    TInquiryTabDesignerDlg designer(folders.data().Settings(), prompter);
    ASSERT_TRUE(designer.load());
    // Tab indexes start at 0, so this is the second tab, the same one that is read from the
    // document below as tabs().at(1).
    designer.tabBar()->setCurrentIndex(1);
    designer.resize(720, 480);
    designer.show();
    // Without items the loop below would select nothing and the picture would miss its purpose, so
    // the test ends here.
    ASSERT_FALSE(designer.items().empty());
    // The loop does not stop at the first match, so with several edit items the last call is for
    // the last of them.
    for (auto *item : designer.items())
        if (item->element().tagName() == QLatin1String("edit"))
            designer.selectItem(item, false);
    save(designer, QStringLiteral("TInquiryTabDesignerDlg"), QSize(720, 480));

    // A DOM element is a handle to shared data and not a copy, so the dialogs below are prepared
    // from the designer's own document.
    QDomElement tab = designer.document().tabs().at(1).element;
    TInquiryTabCustomFieldEdit field;
    field.prepare(tab.firstChildElement(QStringLiteral("edit")));
    save(field, QStringLiteral("TInquiryTabCustomFieldEdit"), QSize(380, 360));
    TInquiryTabCustomButtonEdit button;
    // The prompter is handed over before prepare(), so it is already in place when the button's
    // data is filled in.
    button.setPrompter(&prompter);
    button.prepare(tab.firstChildElement(QStringLiteral("button")), false);
    save(button, QStringLiteral("TInquiryTabCustomButtonEdit"), QSize(380, 260));
    TInquiryTabCustomFieldType type;
    save(type, QStringLiteral("TInquiryTabCustomFieldType"), QSize(420, 320));
    TabFeatures features;
    TSelectCustomTabDlg select(features);
    // The flags come from the loaded layout, so the dialog reflects the tabs of this document.
    select.load(designer.document().tabFlags());
    save(select, QStringLiteral("TSelectCustomTabDlg"), QSize(380, 360));

    TScriptEditDialog editor(nullptr, &prompter);
    // The script is broken on purpose: in "3 +;" the plus sign has no right operand, so the code
    // cannot be compiled and the test run ends in an error.
    editor.setScriptCode(QStringLiteral("function getpriority: Integer;\nbegin\n  if CMFieldAsString('CONTACT1.KEY1', '') = 'VIP' then\n"
                                        "    Result := 1\n  else\n    Result := 3 +;\nend;\n"));
    // The function name matches the one declared in the script and is set before the run, so that
    // the syntax error is what makes the run fail.
    editor.setScriptFunctionName(QStringLiteral("getpriority"));
    // Calls the handler directly, without a mouse click, and before the picture is saved so that
    // the outcome of the run is in the window.
    editor.TestScriptClick();
    save(editor, QStringLiteral("TScriptEditDialog"), QSize(640, 440));

    // The contact form designer on its contract tracking tab.
    folders.setGroup(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking=-1"));
    // Built after the contract tracking setting is written, as the picture is of the tab that
    // belongs to it.
    TCMCustomFormLayout form(folders.data(), prompter);
    ASSERT_TRUE(form.load());
    // Picks the last tab whatever their number: with three tabs the index is 2.
    form.tabBar()->setCurrentIndex(form.tabBar()->count() - 1);
    form.resize(640, 440);
    form.show();
    if (!form.items().empty())
        form.selectItem(form.items().at(1), false);
    save(form, QStringLiteral("TCMCustomFormLayout"), QSize(640, 440));
    TInquiryTabStatusFields status(folders.data().Settings());
    save(status, QStringLiteral("TInquiryTabStatusFields"), QSize(380, 340));
    int position = 0;
    qint64 since = 0;
    // The insert runs in the initialiser of the if, so it happens for each row, while the
    // condition only decides whether the id is kept. That is the case for the SINCE row. The
    // position is raised before use, so the rows get 1, 2 and 3.
    for (const auto &row : {QStringList{"Serial number", "INQUIRY", "SERIALNO", "STRING"}, QStringList{"Customer since", "CONTACT1", "SINCE", "DATE"},
                            QStringList{"Region", "CONTACT1", "KEY1", "STRING"}})
        if (auto id = folders.database()->insert(QStringLiteral("FieldMap"), QStringLiteral("FIELDMAP_ID"),
                                                 {{QStringLiteral("VIEWID"), 1}, {QStringLiteral("MAP_POSITION"), ++position},
                                                  {QStringLiteral("CAPTION"), row.at(0)}, {QStringLiteral("TABLENAME"), row.at(1)},
                                                  {QStringLiteral("FIELDNAME"), row.at(2)}, {QStringLiteral("FIELDVALIDATOR"), row.at(3)},
                                                  {QStringLiteral("CANMODIFY"), 1}});
            id.ok() && row.at(2) == QLatin1String("SINCE"))
            since = id.value();
    // Opened once the rows exist, and given view id 1, the VIEWID they were stored with.
    TInquiryTabViewOptions view(folders.data(), prompter);
    view.setTabCaption(QStringLiteral("View 1"));
    view.setViewId(1);
    view.selectRow(1);
    save(view, QStringLiteral("TInquiryTabViewOptions"), QSize(620, 380));
    // One of its fields, as Edit Selected Field opens it.
    folders.data().SetSession(QStringLiteral("CMInquiryTabFields.SelectedFieldId"), QString::number(since));
    // The dialog takes the id from the session while it is constructed, so the value has to be set
    // first. The check on loaded() directly afterwards reports an id that could not be read.
    TInquiryTabViewFieldDetails details(folders.data(), prompter);
    ASSERT_TRUE(details.loaded().ok()) << details.loaded().error().toStdString();
    save(details, QStringLiteral("TInquiryTabViewFieldDetails"), QSize(440, 260));
    TCMCustomFieldLayoutAddEdit choose(folders.data());
    save(choose, QStringLiteral("TCMCustomFieldLayoutAddEdit"), QSize(320, 360));
}

} // namespace kvtest
