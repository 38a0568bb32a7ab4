// The saved-filter editors in the window gallery: the list of a set's
// filters, the editor of one filter with its criteria, and the criterion
// editor on its pick-list page.
#include <filters/filterdata.h>
#include <filterswidgets/editfilterdialog.h>
#include <filterswidgets/editfilteritemdialog.h>
#include <filterswidgets/listfiltersdlg.h>
#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {

using namespace kv::filters;

// Makes sure a QApplication exists before any widget is built. Qt allows one per process, so an
// instance that is already there is reused.
void application()
{
    // These are static because QApplication keeps referring to argc and argv for as long as it
    // lives. Plain locals would dangle once this function returns.
    static int argc = 1;
    static char name[] = "tst_gallery";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Each line describes one field, with its parts separated by bars. The last number of the plain
// part is the one sampleFilter uses as FieldType: 3 for ISSUETYPE and 11 for DATEOPENED. ISSUETYPE
// also carries a LOOKUP list of key=text pairs.
const QString Fields = QStringLiteral(
    "BUGNAME=25|Issue #|BUGNAME|1\r\n"
    "ISSUETYPE=8|Issue Type|ISSUETYPE|3|LOOKUP|0=Bugs/Defects,1=Wish Items,2=Enhancements,3=Documentation,4=Information,5=Other/Unknown\r\n"
    "DATEOPENED=10|Date Opened|DATEOPENED|11\r\n");

// Builds a filter with two bracketed ISSUETYPE criteria followed by one on DATEOPENED. By the
// lookup list in Fields, the values 1 and 2 are Wish Items and Enhancements. Each call returns a
// new filter, so callers can change theirs freely.
TFilterItem sampleFilter()
{
    TFilterItem f;
    f.FilterName = QStringLiteral("Recent wishes");
    TCriteriaItem a;
    a.FieldName = QStringLiteral("ISSUETYPE");
    a.FieldType = 3;
    a.Operation = 1;
    a.ValueString = QStringLiteral("1");
    // The bracket opened here is closed by the second criterion, so the two must stay together and
    // in this order.
    a.OpenParen = true;
    a.JoinType = 1;
    TCriteriaItem b;
    b.FieldName = QStringLiteral("ISSUETYPE");
    b.FieldType = 3;
    b.Operation = 1;
    b.ValueString = QStringLiteral("2");
    b.CloseParen = true;
    TCriteriaItem c;
    c.FieldName = QStringLiteral("DATEOPENED");
    c.FieldType = 11;
    c.Operation = 5;
    // This criterion names its value by index, so ValueString is left unset.
    c.UseValueIndex = true;
    c.ValueIndex = 6;
    f.AddCriteria(a);
    f.AddCriteria(b);
    f.AddCriteria(c);
    return f;
}

TEST(Gallery, FilterEditors)
{
    application();
    // Declared before the filter data that works in it, so the folder is removed only after the
    // data object is gone.
    QTemporaryDir dir;
    kv::prompt::ScriptedPrompter prompter;
    TFilterData data(dir.path(), QStringLiteral("demo"), &prompter);
    // The filter set is chosen first, so the filters appended below go into it.
    data.SetFilterSet(QStringLiteral("BUGSFILT"));
    data.AppendFilter(sampleFilter());
    TFilterItem other;
    other.FilterName = QStringLiteral("Open defects");
    data.AppendFilter(other);

    TListFiltersDlg list(&prompter);
    list.LoadFilters(QStringLiteral("Bugs"), Fields, data);
    list.SetKind(FilterKind::KnownIssues);
    list.model().setCurrent(1);
    save(list, QStringLiteral("TListFiltersDlg"), QSize(460, 320));

    // A separate copy from the one stored above. It is a named local declared before the editor,
    // so it stays alive for as long as the editor may work on it.
    TFilterItem filter = sampleFilter();
    TEditFilterDialog editor(&prompter);
    editor.SetKind(FilterKind::Contacts);
    editor.SetFields(QStringLiteral("Bugs"), Fields);
    editor.begin(filter);
    editor.model().setCurrent(0);
    save(editor, QStringLiteral("TEditFilterDialog"), QSize(640, 360));

    TEditFilterItemDialog item(&prompter);
    item.SetFields(QStringLiteral("Bugs"), Fields);
    // Criterion 0 is on ISSUETYPE, the one field with a LOOKUP list, and that list is what the
    // pick-list page needs.
    item.load(sampleFilter().GetCriteria(0));
    save(item, QStringLiteral("TEditFilterItemDialog"), QSize(440, 260));
}

} // namespace
} // namespace kvtest
