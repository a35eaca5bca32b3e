#pragma once

#include "platform/asset.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace brenmor_client {

class ThingsboardClient;

class AssetService {
public:
    explicit AssetService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // Nothing when the platform does not find the asset or answers without a body.
    QCoro::Task<std::optional<Asset>> getAsset(QString assetId);
    // Creates (no id) or updates the asset; gives the stored asset.
    QCoro::Task<Asset> saveAsset(Asset asset);
    QCoro::Task<> deleteAsset(QString assetId);

private:
    ThingsboardClient& m_client;
};

} // namespace brenmor_client
