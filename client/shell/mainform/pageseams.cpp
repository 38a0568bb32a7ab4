#include "pageseams.h"

#include <db/connection.h>
#include <db/recordset.h>

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::client {

TSplashForm::TSplashForm() : QLabel(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    QPixmap picture(420, 180);
    picture.fill(QColor(0x2b, 0x4c, 0x7e));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Quenlix Kelvaro"));
    p.end();
    setPixmap(picture);
    resize(picture.size());
}

TfrmMainCurrentQueue::TfrmMainCurrentQueue(std::shared_ptr<db::Connection> connection, QWidget *parent)
    : QWidget(parent), m_connection(std::move(connection))
{
    setObjectName(QStringLiteral("frmMainCurrentQueue"));
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("pnlInfo"));
    grdQueue = new QTableWidget(this);
    grdQueue->setObjectName(QStringLiteral("grdQueue"));
    grdQueue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdQueue->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdQueue->verticalHeader()->hide();
    grdQueue->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addWidget(grdQueue, 1);
    actRefreshExecute();
}

void TfrmMainCurrentQueue::actRefreshExecute()
{
    const QStringList headers{QStringLiteral("Inquiry"), QStringLiteral("Owner"), QStringLiteral("Priority"),
                              QStringLiteral("State"), QStringLiteral("Contact"), QStringLiteral("Description")};
    grdQueue->clear();
    grdQueue->setColumnCount(int(headers.size()));
    grdQueue->setHorizontalHeaderLabels(headers);
    grdQueue->setRowCount(0);
    auto rows = m_connection->query(QStringLiteral(
        "SELECT I.INQNO, I.NOPER, P.ESCDESC, I.STATE, I.CONNAME, I.DESCR FROM INQUIRY I "
        "LEFT JOIN PRIORITY P ON P.PRIORITY_ID = I.PRIORITY_ID WHERE I.FINISHED = 0 "
        "ORDER BY P.IMPORTANCE, I.INQNO LIMIT 500"));
    if (!rows) {
        m_info->setText(rows.error());
        return;
    }
    int count = 0;
    for (auto &rs = *rows; !rs->eof(); rs->next()) {
        grdQueue->insertRow(count);
        for (int c = 0; c < headers.size(); ++c)
            grdQueue->setItem(count, c, new QTableWidgetItem(rs->value(c).toString()));
        ++count;
    }
    m_info->setText(QStringLiteral("%1 open inquiries").arg(count));
    grdQueue->resizeColumnsToContents();
}

bool TfrmMainCurrentQueue::hasFocusedRow() const { return grdQueue->currentRow() >= 0 && grdQueue->rowCount() > 0; }

TPageSeam::TPageSeam(const QString &formName, QWidget *parent) : QWidget(parent)
{
    setObjectName(formName);
    auto *label = new QLabel(QStringLiteral("%1 is not built yet.").arg(formName), this);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

} // namespace kv::client
