#pragma once

#include "platform/nop_service.h"
#include "platform/plain_download.h"
#include "platform/workorder.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace brenmor_client {

// The operations of "QorWorkorder". Every operation fails with the errors of
// NopService::call; those that read a reply object fail when the result is not one.
class WorkorderService {
public:
    static constexpr int kPageSize = 20;

    explicit WorkorderService(NopService& nop);
    ~WorkorderService();

    // A page of 20 work orders from `offset`, newest first. The filter is the "and" of:
    // the "or" of "contains" on title, description and id (a non-blank search text);
    // the "or" of "eq" on status for each non-blank entry of `statuses`, else "eq" on
    // the single `status` when it is not blank; "eq" on workorderType.
    QCoro::Task<NopPageData<WorkorderView>> findWorkorders(std::optional<QString> search, int offset,
        std::optional<QString> status = std::nullopt, std::optional<QStringList> statuses = std::nullopt,
        std::optional<QString> workorderType = std::nullopt);
    QCoro::Task<WorkorderView> getWorkorderDetail(QString id);
    QCoro::Task<Workorder> createWorkorder(WorkorderCreateRequest request);
    QCoro::Task<Workorder> updateWorkorder(QString id, WorkorderUpdateRequest request);
    QCoro::Task<> deleteWorkorder(QString id);
    QCoro::Task<Workorder> setStatus(QString id, WorkorderStatusActionRequest request);
    QCoro::Task<Workorder> addComment(QString id, WorkorderCommentRequest request);
    QCoro::Task<Workorder> applyRefAction(QString id, WorkorderRefActionRequest request);
    // Asks for the attachment's address, then downloads it without platform credentials:
    // http or https only, at most 200 MB, failing when nothing arrives for 30 s.
    QCoro::Task<WorkorderAttachmentFile> downloadAttachment(QString workorderId, QString eventId);
    // The first 20 users of the departments matching the search text.
    QCoro::Task<NopPageData<WorkorderUserInfo>> findDeptUsers(std::optional<QString> search);

    // The list query's "query" parameter (exposed for tests).
    static Json buildFindQuery(const std::optional<QString>& search, int offset, const std::optional<QString>& status,
        const std::optional<QStringList>& statuses, const std::optional<QString>& workorderType);

    const DownloadLimits& downloadLimits() const { return m_downloadLimits; }
    void setDownloadLimits(DownloadLimits limits) { m_downloadLimits = std::move(limits); }

private:
    QCoro::Task<Json> callForObject(QString operation, Json params);
    QCoro::Task<Workorder> callForWorkorder(QString operation, QString id, Json data);
    // The call of an operation whose data may carry an attachment: its Base64 text is
    // sent as one part of the request body, never copied.
    // `params` holds `marker` in place of the content (no marker: no attachment).
    QCoro::Task<Workorder> callWithAttachment(QString operation, Json params, QByteArray marker, QByteArray content);
    // Moves the attachment's content out of the request's data, leaving a new marker.
    static QByteArray takeAttachment(std::optional<WorkorderAttachmentRequest>& attachment, QByteArray& content);

    NopService& m_nop;
    std::unique_ptr<QNetworkAccessManager> m_downloads;
    DownloadLimits m_downloadLimits;
};

} // namespace brenmor_client
