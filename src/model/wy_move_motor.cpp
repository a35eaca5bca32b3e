#include "model/wy_move_motor.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

#include <cmath>

Json WyMoveMotor::toJson() const
{
    Json j = Json::object();
    j["motorId"] = motorId;
    j["angle"] = angle;
    j["vel"] = vel;
    return j;
}

QString WyMoveMotor::toString() const
{
    return RecordText("WyMoveMotor").add("motorId", motorId).add("angle", angle).add("vel", vel).str();
}

WyMoveMotor WyMoveMotor::copyWith(std::optional<double> newAngle) const
{
    return WyMoveMotor {motorId, newAngle.value_or(angle), vel};
}

double WyMoveMotor::normalizeAngle(double angle)
{
    // One remainder step instead of adding 360 again and again, which never ends
    // for a huge negative angle.
    double a = std::fmod(angle, 360.0);
    if (a < 0) {
        a += 360.0;
    }
    if (a >= 360.0) {
        a = std::fmod(a, 360.0);
    }
    return a;
}
