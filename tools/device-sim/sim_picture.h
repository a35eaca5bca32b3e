#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>

#include <cstdint>

namespace devicesim {

// A small real JPEG picture of one camera, 640 by 480: a sky-and-ground backdrop that
// differs per camera, with a round target mark drawn in each rectangle (given in the
// 640 by 480 picture space). `ts` shifts the light a little, so that two pictures
// taken apart differ.
QByteArray simulatedPictureJpeg(int cameraId, const QList<QRectF>& marks, std::int64_t ts);

} // namespace devicesim
