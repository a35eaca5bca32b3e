/*
 * Fetches a page of a device profile's packages with one GET and turns the body into typed records
 * through ThingsboardClient::compute.
 */
#include "platform/ota_package_service.h"

#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QCoro::Task<PageData<OtaPackageInfo>> OtaPackageService::getOtaPackagesByDeviceProfileId(
    QString deviceProfileId, PageLink pageLink)
{
    // The type is a fixed path segment, so software packages are not asked for.
    const QString path = QStringLiteral("/api/otaPackages/") + encodePathSegment(deviceProfileId) + QLatin1Char('/')
        + toShortString(OtaPackageType::FIRMWARE);
    HttpResponse response = co_await m_client.get(path, defaultHttpOptions(), pageLink.toQueryParameters());
    Json body = takeJsonBody(response, "PageData<OtaPackageInfo>");
    // The body is moved, so a large page is handed over without a copy.
    co_return co_await ThingsboardClient::compute(parseOtaPackageInfoPageData, std::move(body));
}

} // namespace brenmor_client
