#include "ui/targets/cruise_common.h"

#include <QWidget>

void cruisePictureLater(const DeviceScope&, std::int64_t, std::chrono::milliseconds)
{
}

QWidget* createCruiseManagementCard(QWidget* parent, std::function<void()>)
{
    return new QWidget(parent);
}
