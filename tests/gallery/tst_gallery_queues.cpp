// The queue pages in the window gallery: the current queue, the history and
// the tasks page of the client over the demo help desk, and the change-line
// dialog.
#include <clientprogramfixture.h>

#include <gridwidgets/gridview.h>
#include <mainform/mainform.h>
#include <queues/changeline.h>
#include <queueswidgets/changelinedialog.h>
#include <queueswidgets/currentqueueform.h>
#include <queueswidgets/historyqueueform.h>
#include <queueswidgets/tasksform.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "gallery.h"

using namespace kv::client;
using namespace kv::queueswidgets;

namespace kvtest {
namespace {

// Takes pictures of three pages of a started client and then of the change-line dialog. The client
// runs over a demo SQLite server with one user logged in. The pages are filled while they still
// sit in the main form, then detached and saved one after another. The dialog borrows its
// connection from the queue page, so that page must live until the last picture is taken. The test
// frees the detached pages itself.
TEST(Gallery, QueuePages)
{
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    TMainForm *form = client.program->mainForm();

    auto *queue = qobject_cast<TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // The entry is looked up by its text; findText gives -1 for an unknown text, which would leave
    // the box without a selection.
    queue->cboInqDisplay->setCurrentIndex(queue->cboInqDisplay->findText(QStringLiteral("All Inquiries")));
    queue->vstCurrent->setCurrentIndex(queue->vstCurrent->model()->index(1, 0));

    form->pgMain->setCurrentIndex(form->tabIndex(Page::History));
    auto *history = qobject_cast<TfrmMainQueueHistory *>(form->pageForm(Page::History));
    ASSERT_NE(history, nullptr);
    // The date has to be set before the click on refresh, which then loads the rows that the next
    // step selects from.
    history->dteFromDate->setDate(QDate::currentDate().addDays(-60));
    QTest::mouseClick(history->rzbtnRefresh, Qt::LeftButton);
    history->vstHistory->setCurrentIndex(history->vstHistory->model()->index(0, 0));

    form->pgMain->setCurrentIndex(form->tabIndex(Page::Tasks));
    auto *tasks = qobject_cast<TFrmMainTasks *>(form->pageForm(Page::Tasks));
    ASSERT_NE(tasks, nullptr);
    tasks->cboInqDisplay->setCurrentIndex(tasks->cboInqDisplay->findText(QStringLiteral("All Tasks")));

    // Each page on its own, at the size of the main window's page area.
    for (QWidget *page : std::initializer_list<QWidget *>{queue, history, tasks})
        page->setParent(nullptr);
    // The pictures start at the first column.
    for (kv::gridwidgets::TGridView *grid : {queue->vstCurrent, history->vstHistory, tasks->vstTasks})
        grid->horizontalScrollBar()->setValue(0);
    save(*queue, QStringLiteral("TfrmMainCurrentQueue"), QSize(1240, 700));
    save(*history, QStringLiteral("TfrmMainQueueHistory"), QSize(1240, 700));
    save(*tasks, QStringLiteral("TFrmMainTasks"), QSize(1240, 600));

    kv::queues::ChangeLineController controller(queue->page().context().connection, 0, &client.prompter);
    Tfrm_ChangeLine dialog(controller, nullptr, &client.prompter);
    dialog.ORVledLine->setText(QStringLiteral("L2"));
    save(dialog, QStringLiteral("Tfrm_ChangeLine"), dialog.size());
    // setParent(nullptr) took the three pages away from the main form, so nothing else deletes
    // them.
    delete queue;
    delete history;
    delete tasks;
}

} // namespace
} // namespace kvtest
