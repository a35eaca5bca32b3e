/*
 * Turns each work-order operation into a call on the shared NopService and reads the reply into
 * the records of workorder.h. Most operations build a parameter object and go through
 * callForObject, which throws unless the reply is an object, before a fromJson reader sees it.
 * Creating and commenting take another path because they may carry a large attachment:
 * takeAttachment swaps the content for a marker, the request becomes JSON, and callWithAttachment
 * cuts the serialised body at the marker and sends the content in between. Downloading first asks
 * for an address, then fetches it with a network manager of its own.
 */
#include "platform/workorder_service.h"

#include "core/log.h"
#include "core/path_component.h"
#include "platform/thingsboard_error.h"

#include <QNetworkAccessManager>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

// An absent text, an empty one and one of spaces only all count as blank, so none of them adds a
// filter condition.
bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

const Json& requireObject(const Json& result, const char* operation)
{
    // Checked before any reader runs: the readers are lenient, so a reply of the wrong kind has to
    // be stopped here. The returned reference is to the argument itself.
    if (!result.is_object()) {
        throw ThingsboardError(QStringLiteral("%1: the reply is not an object").arg(QLatin1String(operation)),
            ThingsBoardErrorCode::general);
    }
    return result;
}

// A file name from the platform becomes one path component as it is when the path
// check accepts it, otherwise sanitised.
std::optional<QString> safeFileName(const std::optional<QString>& name)
{
    // An absent name stays absent. The test for it comes first because the path check needs a
    // value.
    if (!name || isSafePathComponent(*name)) {
        return name;
    }
    const QString safe = sanitizePathComponent(*name);
    debugLog(QStringLiteral("Attachment file name sanitised: ") + safe);
    return safe;
}

} // namespace

// Only a reference is kept, so `nop` must outlive the service and its running calls.
WorkorderService::WorkorderService(NopService& nop)
    : m_nop(nop)
{
}

// Defined here, where QNetworkAccessManager is a complete type: the header only declares it, and
// the unique_ptr needs the full type to delete it.
WorkorderService::~WorkorderService() = default;

// For example, search "pump" with statuses {"OPEN", " "} and offset 20 gives an "and" of two
// conditions: the "or" of three "contains", and a bare "eq" on OPEN, since combine leaves a single
// expression unwrapped. The limit is 20, so offset 20 is the second page.
Json WorkorderService::buildFindQuery(const std::optional<QString>& search, int offset,
    const std::optional<QString>& status, const std::optional<QStringList>& statuses,
    const std::optional<QString>& workorderType)
{
    using namespace workorderfilter;
    std::vector<Json> conditions;
    // Only the blank test trims; the text goes into the conditions with its surrounding spaces.
    if (!isBlank(search)) {
        conditions.push_back(combine("or",
            {contains(QStringLiteral("title"), *search), contains(QStringLiteral("description"), *search),
                contains(QStringLiteral("id"), *search)}));
    }
    std::vector<Json> statusConditions;
    if (statuses) {
        for (const QString& s : *statuses) {
            if (!s.trimmed().isEmpty()) {
                statusConditions.push_back(eq(QStringLiteral("status"), s));
            }
        }
    }
    // Usable entries of `statuses` win over `status`. A list that is empty or holds only blanks
    // counts as not given, and `status` is used.
    if (!statusConditions.empty()) {
        conditions.push_back(combine("or", std::move(statusConditions)));
    } else if (!isBlank(status)) {
        conditions.push_back(eq(QStringLiteral("status"), *status));
    }
    if (!isBlank(workorderType)) {
        conditions.push_back(eq(QStringLiteral("workorderType"), *workorderType));
    }
    Json filter = combine("and", std::move(conditions));

    Json query = Json::object();
    query["offset"] = offset;
    query["limit"] = kPageSize;
    // With no conditions combine gives null, and the "filter" key is then left out rather than
    // sent as null.
    if (!filter.is_null()) {
        query["filter"] = std::move(filter);
    }
    Json order = Json::object();
    order["name"] = "createTime";
    order["desc"] = true;
    query["orderBy"] = Json::array({order});
    return query;
}

QCoro::Task<Json> WorkorderService::callForObject(QString operation, Json params)
{
    // Copied before `operation` is moved into the call, because the error text needs the name
    // after the wait.
    const QByteArray name = operation.toLatin1();
    const Json result = co_await m_nop.call(std::move(operation), std::move(params));
    requireObject(result, name.constData());
    co_return result;
}

// Shared by the operations that send an "id" with a "data" object and get the changed work order
// back. The parameters are taken by value so that they live in the coroutine across the wait.
QCoro::Task<Workorder> WorkorderService::callForWorkorder(QString operation, QString id, Json data)
{
    Json params = Json::object();
    params["id"] = id.toStdString();
    params["data"] = std::move(data);
    const Json result = co_await callForObject(std::move(operation), std::move(params));
    co_return Workorder::fromJson(result);
}

QCoro::Task<NopPageData<WorkorderView>> WorkorderService::findWorkorders(std::optional<QString> search, int offset,
    std::optional<QString> status, std::optional<QStringList> statuses, std::optional<QString> workorderType)
{
    Json params = Json::object();
    params["query"] = buildFindQuery(search, offset, status, statuses, workorderType);
    const Json result = co_await callForObject(QStringLiteral("QorWorkorder__findPageWithUsers"), std::move(params));
    co_return NopPageData<WorkorderView>::fromJson(result, &WorkorderView::fromJson);
}

QCoro::Task<WorkorderView> WorkorderService::getWorkorderDetail(QString id)
{
    Json params = Json::object();
    params["id"] = id.toStdString();
    const Json result = co_await callForObject(QStringLiteral("QorWorkorder__getDetail"), std::move(params));
    co_return WorkorderView::fromJson(result);
}

// Returns the marker, or an empty array when there is no attachment, which tells
// callWithAttachment to send the body whole. It must run before the request's toJson, or the JSON
// would hold the content itself.
QByteArray WorkorderService::takeAttachment(std::optional<WorkorderAttachmentRequest>& attachment, QByteArray& content)
{
    if (!attachment) {
        return QByteArray();
    }
    // New for every call, so no text of the request can hold it.
    QByteArray marker = "wy-attachment-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // Moved out before the marker overwrites the field; the other order would lose the content.
    content = std::move(attachment->contentBase64);
    attachment->contentBase64 = marker;
    return marker;
}

QCoro::Task<Workorder> WorkorderService::callWithAttachment(
    QString operation, Json params, QByteArray marker, QByteArray content)
{
    QByteArray body = dumpJsonBytes(params);
    // Frees the JSON tree, which is no longer needed once serialised, before the wait for the
    // reply.
    params = Json();
    QList<QByteArray> parts;
    if (marker.isEmpty()) {
        parts.append(std::move(body));
    } else {
        // The marker holds only letters, digits and hyphens, so JSON escaping leaves it unchanged
        // and a plain byte search finds it. Base64 text needs no escaping either, so it can stand
        // in the same place. With marker M, the body {"x":"M"} becomes the parts {"x":" then the
        // content then "}, and the quotes around it stay in the outer parts.
        const qsizetype at = body.indexOf(marker);
        // Thrown before anything is sent, so a request never goes out with a marker in place of
        // its file.
        if (at < 0) {
            throw ThingsboardError(QStringLiteral("The attachment could not be added to the request"));
        }
        // The content is sent where the marker stands, as it is: never copied.
        parts.append(body.left(at));
        parts.append(std::move(content));
        parts.append(body.mid(at + marker.size()));
        body = QByteArray();
    }
    const QByteArray name = operation.toLatin1();
    QCoro::Task<Json> calling = m_nop.callWithBodyParts(std::move(operation), std::move(parts));
    const Json result = co_await std::move(calling);
    requireObject(result, name.constData());
    co_return Workorder::fromJson(result);
}

QCoro::Task<Workorder> WorkorderService::createWorkorder(WorkorderCreateRequest request)
{
    QByteArray content;
    QByteArray marker = takeAttachment(request.attachment, content);
    Json params = Json::object();
    params["data"] = request.toJson();
    // Drops the request's texts, which are now in `params`, so they are not held during the call.
    request = WorkorderCreateRequest();
    QCoro::Task<Workorder> calling = callWithAttachment(
        QStringLiteral("QorWorkorder__createWorkorder"), std::move(params), std::move(marker), std::move(content));
    co_return co_await std::move(calling);
}

QCoro::Task<Workorder> WorkorderService::updateWorkorder(QString id, WorkorderUpdateRequest request)
{
    // This is not a coroutine: the JSON is built before the task is returned, so the task does not
    // depend on `request`. setStatus and applyRefAction work the same way.
    return callForWorkorder(QStringLiteral("QorWorkorder__updateWorkorder"), std::move(id), request.toJson());
}

QCoro::Task<> WorkorderService::deleteWorkorder(QString id)
{
    Json params = Json::object();
    params["id"] = id.toStdString();
    // Calls the service directly and ignores the result, so a reply that is not an object is no
    // error here.
    co_await m_nop.call(QStringLiteral("QorWorkorder__deleteWorkorder"), std::move(params));
}

QCoro::Task<Workorder> WorkorderService::setStatus(QString id, WorkorderStatusActionRequest request)
{
    return callForWorkorder(QStringLiteral("QorWorkorder__setStatus"), std::move(id), request.toJson());
}

QCoro::Task<Workorder> WorkorderService::addComment(QString id, WorkorderCommentRequest request)
{
    // Same order as in createWorkorder: take the content out, build the JSON, then clear the
    // request. The reply is read as the work order, not as the new event.
    QByteArray content;
    QByteArray marker = takeAttachment(request.attachment, content);
    Json params = Json::object();
    params["id"] = id.toStdString();
    params["data"] = request.toJson();
    request = WorkorderCommentRequest();
    QCoro::Task<Workorder> calling = callWithAttachment(
        QStringLiteral("QorWorkorder__addComment"), std::move(params), std::move(marker), std::move(content));
    co_return co_await std::move(calling);
}

QCoro::Task<Workorder> WorkorderService::applyRefAction(QString id, WorkorderRefActionRequest request)
{
    return callForWorkorder(QStringLiteral("QorWorkorder__applyRefAction"), std::move(id), request.toJson());
}

QCoro::Task<WorkorderAttachmentFile> WorkorderService::downloadAttachment(QString workorderId, QString eventId)
{
    Json params = Json::object();
    params["id"] = workorderId.toStdString();
    params["eventId"] = eventId.toStdString();
    const Json result
        = co_await callForObject(QStringLiteral("QorWorkorder__getAttachmentDownloadUrl"), std::move(params));
    const WorkorderAttachmentDownloadUrl address = WorkorderAttachmentDownloadUrl::fromJson(result);
    // Created at the first download and kept for later ones.
    if (!m_downloads) {
        m_downloads = std::make_unique<QNetworkAccessManager>();
    }
    WorkorderAttachmentFile file;
    file.bytes = co_await downloadWithLimits(m_downloads.get(), address.downloadUrl, m_downloadLimits);
    // The name is checked only once the bytes have arrived; a failed download throws before this
    // and returns no file.
    file.fileName = safeFileName(address.fileName);
    co_return file;
}

QCoro::Task<NopPageData<WorkorderUserInfo>> WorkorderService::findDeptUsers(std::optional<QString> search)
{
    Json params = Json::object();
    // Pages count from 1 here, unlike the row offset of findWorkorders, and the keyword is sent
    // trimmed.
    params["pageNo"] = 1;
    params["pageSize"] = kPageSize;
    if (!isBlank(search)) {
        params["keyword"] = search->trimmed().toStdString();
    }
    const Json result = co_await callForObject(QStringLiteral("QorWorkorder__findDeptUsers"), std::move(params));
    co_return NopPageData<WorkorderUserInfo>::fromJson(result, &WorkorderUserInfo::fromJson);
}

} // namespace brenmor_client
