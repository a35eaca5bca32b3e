#include "platform/asset_service.h"

#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QCoro::Task<std::optional<Asset>> AssetService::getAsset(QString assetId)
{
    // GCC 12 destroys the captures of a lambda twice when it stands in a co_await
    // expression: the call is made in a statement of its own.
    auto call = getWithConfig(&m_client, QStringLiteral("/api/asset/") + encodePathSegment(assetId));
    const std::optional<HttpResponse> response = co_await nullIfNotFound(std::move(call));
    // An empty reply is no asset; one that does not read fails.
    const Json* body = response ? optionalJsonBody(*response, "Asset") : nullptr;
    if (!body) {
        co_return std::nullopt;
    }
    co_return Asset::fromJson(*body);
}

QCoro::Task<Asset> AssetService::saveAsset(Asset asset)
{
    const HttpResponse response
        = co_await m_client.post(QStringLiteral("/api/asset"), dumpJsonBytes(asset.toJson()), defaultHttpOptions());
    co_return Asset::fromJson(requireJsonBody(response, "Asset"));
}

QCoro::Task<> AssetService::deleteAsset(QString assetId)
{
    co_await m_client.deleteRequest(QStringLiteral("/api/asset/") + encodePathSegment(assetId), defaultHttpOptions());
}

} // namespace brenmor_client
