#pragma once

#include "platform/ota_package_info.h"
#include "platform/page_data.h"

#include <QCoroTask>
#include <QString>

namespace brenmor_client {

class ThingsboardClient;

class OtaPackageService {
public:
    explicit OtaPackageService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // One page of the FIRMWARE packages of a device profile.
    QCoro::Task<PageData<OtaPackageInfo>> getOtaPackagesByDeviceProfileId(QString deviceProfileId, PageLink pageLink);

private:
    ThingsboardClient& m_client;
};

} // namespace brenmor_client
