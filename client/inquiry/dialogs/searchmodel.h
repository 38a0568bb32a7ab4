#pragma once

// The search window (TFrmSearch) without its window: a text searched in the
// notes of every inquiry, in the known issues and in the published hot tips.
// Hits are listed once per caption, inquiries newest first, tips and known
// issues after them in the order found. The search runs in small steps (one
// query, or a bounded number of rows), so a window that drives it from its
// event loop stays responsive and Stop takes effect at the next step. The
// typed text is a bound parameter with the LIKE wildcards escaped, so it
// matches literally.

#include "dialogservices.h"
#include "dialogroles.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kv::db {
class Connection;
class RecordSet;
}

namespace kv::inquiry {

enum class SearchKind : int { OpenInquiry = 0, FinishedInquiry = 1, HotTip = 2, KnownIssue = 3 };

struct ResultEntry {
    SearchKind kind = SearchKind::OpenInquiry;
    int key = 0;
    QDateTime date; // invalid: none (sorts as the oldest)
    QString caption;
    qint64 order = 0; // the date as a number for ordering (the minimum when there is none)
};

// `text` as HTML: CR becomes "<br>", LF is dropped, "&", "<" and ">" are
// escaped; every occurrence of `searchText` in the text (ignoring case) is
// shown in upper case inside <font color="red">. Matches are found in the
// text itself, never in the markup written for it.
QString HtmlEscapeHighlight(const QString &text, const QString &searchText);

// `text` for "LIKE ... ESCAPE '!'": "%", "_" and "!" are escaped with "!".
QString EscapeLikeText(const QString &text);

// What a hit's caption says: the key between the first "(" and the ")"
// after it, and the kind for the caller (0 inquiry, 2 hot tip, 3 known
// issue; -1 for none of them).
QString FoundKeyOfCaption(const QString &caption);
int FoundKindOfCaption(const QString &caption);

// What the preview shows of a hit.
struct SearchPreview {
    bool html = false; // inquiries and known issues: an HTML page; hot tips: TIPMEMO as stored (rich or plain text)
    QString title;     // the group caption
    QString text;
};

class SearchModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct What {
        bool inquiries = true;
        bool knownIssues = true;
        bool hotTips = true;
    };

    explicit SearchModel(DialogServices services, QObject *parent = nullptr);
    // Over a connection alone (what the search and its preview need).
    SearchModel(std::shared_ptr<db::Connection> connection, FormatSettings formats, QObject *parent = nullptr);
    ~SearchModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Clears the list and prepares the search; nothing for an empty text.
    // Returns whether a search is now running.
    bool start(const QString &text, What what);
    bool start(const QString &text);
    // One step of the running search: runs the next query or lists up to
    // `rowsPerStep` rows. False when the search is over (finished or stopped).
    bool step();
    // Runs every remaining step.
    void runToEnd();
    // Ends the running search after the current step; the hits stay.
    void stop();
    bool searching() const { return m_searching; }
    QString searchText() const { return m_text; }
    // "%d Instances found."
    QString countText() const;

    const ResultEntry &entry(int row) const { return m_store.at(m_order.at(row)); }
    // The preview of hit `row`. Raises when its record is gone.
    SearchPreview preview(int row) const { return preview(row, m_text); }
    // The same with `markText` marked instead of the searched text.
    SearchPreview preview(int row, const QString &markText) const;
    // The position a hit of `date` goes to among the listed hits (ordered by
    // date, newest first); -1: appended.
    int FindInsertPosition(const QDateTime &date) const;

    int rowsPerStep = 200;

Q_SIGNALS:
    void searchFinished();

private:
    struct Source {
        QString table;
        QString column;
    };
    static qint64 orderOf(const QDateTime &date);
    int findInsertPosition(qint64 order) const;
    void addResult(SearchKind kind, const QString &text, const QDateTime &date, int key);
    void finish();
    bool postgres() const;

    std::shared_ptr<db::Connection> m_connection;
    FormatSettings m_formats;
    // The list order of the hits: positions into m_store, kept in blocks of a
    // few hundred so that a hit inserted among thousands moves one block's
    // numbers, not the whole list's.
    class OrderList {
    public:
        int size() const { return m_size; }
        int at(int row) const;
        void insert(int row, int value);
        void clear();

    private:
        std::vector<std::vector<int>> m_blocks;
        std::vector<int> m_starts; // the row of each block's first entry
        int m_size = 0;
    };

    struct CaptionHash {
        size_t operator()(const std::pair<int, QString> &c) const noexcept { return qHash(c.second, size_t(c.first)); }
    };
    // The hits as found, and their list order.
    QList<ResultEntry> m_store;
    OrderList m_order;
    // The captions listed so far, as kind and caption text (a caption is
    // its kind's words around the text).
    std::unordered_set<std::pair<int, QString>, CaptionHash> m_captions;
    QList<Source> m_sources;
    int m_next = 0;
    std::unique_ptr<db::RecordSet> m_rows;
    QString m_rowsTable;
    QString m_text;
    bool m_searching = false;
};

} // namespace kv::inquiry
