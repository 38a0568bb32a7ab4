#pragma once

// The main window's inquiry services as the start-up tests need them: every
// request is recorded and nothing is shown; a new inquiry counts as
// cancelled and a relink as refused unless a test says otherwise.

#include <client/shell/start/neighbours.h>

#include <QList>

namespace kvtest {

class RecordingFrameworkEvents : public kv::client::IFrameworkEvents {
public:
    struct NewInquiryRequest {
        QString caption;
        QByteArray contactId;
    };
    struct OpenRequest {
        std::shared_ptr<kv::data::IINQUIRY> inquiry;
        int taskId = 0;
    };

    std::shared_ptr<kv::data::IINQUIRY> ShowNewInquiryDialog(const QString &caption, const QString &, const QByteArray &contactId, bool,
                                                              const QString &) override
    {
        m_requests.append({caption, contactId});
        return nullptr;
    }
    int OpenInquiry(const std::shared_ptr<kv::data::IINQUIRY> &inquiry, bool) override
    {
        m_opened.append({inquiry, 0});
        return 0;
    }
    int OpenInquiryTask(const std::shared_ptr<kv::data::IINQUIRY> &inquiry, int taskId, bool) override
    {
        m_opened.append({inquiry, taskId});
        return 0;
    }
    bool RelinkInquiry(const std::shared_ptr<kv::data::IINQUIRY> &) override { return false; }

    const QList<NewInquiryRequest> &requests() const { return m_requests; }
    // The inquiries asked to open, with the task when opened at one.
    const QList<OpenRequest> &opened() const { return m_opened; }

private:
    QList<NewInquiryRequest> m_requests;
    QList<OpenRequest> m_opened;
};

} // namespace kvtest
