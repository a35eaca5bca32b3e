/*
 * Builds targets from JSON or from a rectangle drawn in the view, edits them as copies, and writes
 * them as JSON or text. View rectangles become device pixels through roiFromRect, and roi2rect
 * goes the other way; a ROI read from JSON skips both and is kept as it came. Both directions use
 * the picture size that ScaleConverter holds for the process, so that size has to be set before a
 * target is created or is read without a ROI. A ROI already made is not rescaled when the size
 * changes.
 */
#include "model/target.h"

#include "core/json_read.h"
#include "core/log.h"
#include "model/record_json.h"
#include "model/record_text.h"
#include "model/scale_converter.h"

namespace {

// Exact comparison of the four edges, which a default QRectF meets. An empty rectangle elsewhere,
// say at (10, 10), does not count and converts to a ROI of zero size.
bool isAllZero(const QRectF& rect)
{
    return rect.left() == 0 && rect.top() == 0 && rect.right() == 0 && rect.bottom() == 0;
}

// The default square in device pixels, as reals.
struct DefaultSquare {
    double x, y, width, height;
};

// Scales the view square at (245, 165) with side 150. For 2560 by 1440 that gives x 980, y 495,
// width 600 and height 450; for 3840 by 2160 y is 742.5, and the caller decides whether to
// truncate it.
DefaultSquare defaultSquare()
{
    const QSizeF size = ScaleConverter::deviceResolution();
    return {245.0 * size.width() / ScaleConverter::kViewWidth, 165.0 * size.height() / ScaleConverter::kViewHeight,
        size.width() * 150.0 / ScaleConverter::kViewWidth, size.height() * 150.0 / ScaleConverter::kViewHeight};
}

ROI roiFromRect(const QRectF& rect)
{
    ROI roi;
    if (isAllZero(rect)) {
        const DefaultSquare d = defaultSquare();
        roi.x = ScaleConverter::truncateToPixels(d.x);
        roi.y = ScaleConverter::truncateToPixels(d.y);
        roi.width = ScaleConverter::truncateToPixels(d.width);
        roi.height = ScaleConverter::truncateToPixels(d.height);
        return roi;
    }
    const QRectF scaled = ScaleConverter::scaleRectToOriginal(rect, ScaleConverter::deviceResolution());
    roi.x = ScaleConverter::truncateToPixels(scaled.left());
    roi.y = ScaleConverter::truncateToPixels(scaled.top());
    // Sizes are truncated from the real differences, not taken between truncated edges. With a
    // height factor of 4.5, top 1 and bottom 2 scale to 4.5 and 9, giving y 4 and height 4, where
    // truncated edges would give 5.
    roi.width = ScaleConverter::truncateToPixels(scaled.right() - scaled.left());
    roi.height = ScaleConverter::truncateToPixels(scaled.bottom() - scaled.top());
    return roi;
}

// The same square as in defaultSquare, given by its corners: 245 + 150 is 395 and 165 + 150 is
// 315. Change the two together, or a target read without a ROI starts elsewhere than one created
// from an all-zero rectangle.
const QRectF& defaultViewSquare()
{
    static const QRectF square(QPointF(245, 165), QPointF(395, 315));
    return square;
}

// The last two numbers are the right and bottom edges, not width and height.
QString rectText(const QRectF& r)
{
    return QStringLiteral("Rect(") + formatNumber(r.left()) + QStringLiteral(", ") + formatNumber(r.top())
        + QStringLiteral(", ") + formatNumber(r.right()) + QStringLiteral(", ") + formatNumber(r.bottom())
        + QLatin1Char(')');
}

// The first of the keys that is present and not null, in its text form.
std::optional<QString> firstText(const JsonObjectReader& r, const char* key, const char* fallbackKey)
{
    // An empty text under the first key still wins; the second key is tried just when the first is
    // missing or null.
    if (const Json* v = r.find(key)) {
        return jsonread::textForm(*v);
    }
    if (fallbackKey) {
        if (const Json* v = r.find(fallbackKey)) {
            return jsonread::textForm(*v);
        }
    }
    return std::nullopt;
}

// Strict on type: the number 1 and the text "true" read as false, as does a missing key.
bool isTrue(const JsonObjectReader& r, const char* key)
{
    const Json* v = r.find(key);
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

// Matching is exact and case-sensitive, so "base" gives "MP" with a log line, while an absent role
// gives "MP" silently.
QString normalizeTargetRole(const std::optional<QString>& role)
{
    if (!role) {
        return QStringLiteral("MP");
    }
    if (*role == QLatin1String("Base") || *role == QLatin1String("RP")) {
        return QStringLiteral("RP");
    }
    if (*role == QLatin1String("Correction") || *role == QLatin1String("CP")) {
        return QStringLiteral("CP");
    }
    if (*role == QLatin1String("Measure") || *role == QLatin1String("MP")) {
        return QStringLiteral("MP");
    }
    debugLog(QStringLiteral("normalizeTargetRole-未知标靶角色: ") + *role);
    return QStringLiteral("MP");
}

Json buildRoiFromReact(const QRectF& rect)
{
    Json j = Json::object();
    // Tested here and not left to roiFromRect, which would truncate: at 3840 by 2160 y is written
    // as 742.5, against 742 in a Target.
    if (isAllZero(rect)) {
        const DefaultSquare d = defaultSquare();
        j["x"] = d.x;
        j["y"] = d.y;
        j["width"] = d.width;
        j["height"] = d.height;
    } else {
        const ROI roi = roiFromRect(rect);
        j["x"] = roi.x;
        j["y"] = roi.y;
        j["width"] = roi.width;
        j["height"] = roi.height;
    }
    j["factorX"] = 1;
    j["factorY"] = 1;
    return j;
}

// Undoes the view to pixel scaling except for what truncation dropped: at 3840 by 2160 a top of 1
// is stored as 4 and comes back as 4 / 4.5, about 0.89. Converting the result to pixels again can
// therefore shift the ROI, so keep the stored one.
QRectF roi2rect(const ROI& roi)
{
    const QSizeF size = ScaleConverter::deviceResolution();
    const double sx = size.width() / ScaleConverter::kViewWidth;
    const double sy = size.height() / ScaleConverter::kViewHeight;
    const double left = static_cast<double>(roi.x) / sx;
    const double top = static_cast<double>(roi.y) / sy;
    const double right = static_cast<double>(roi.width) / sx + static_cast<double>(roi.x) / sx;
    const double bottom = static_cast<double>(roi.height) / sy + static_cast<double>(roi.y) / sy;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

Target Target::create(const QString& name, const QRectF& rect, const QString& targetId)
{
    Target t;
    t.name = name;
    t.targetId = targetId;
    t.roi = roiFromRect(rect);
    return t;
}

Target Target::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    Target t;
    t.targetId = firstText(r, "targetId", "id").value_or(QString());
    t.targetModel = firstText(r, "targetModel", "model").value_or(QString());
    t.role = normalizeTargetRole(r.string("role"));
    t.name = firstText(r, "name", nullptr).value_or(QString());
    // A missing or non-object "roi" falls back to the default square at the current picture size,
    // while an object that cannot be read throws.
    if (const Json* roi = r.find("roi"); roi && roi->is_object()) {
        t.roi = ROI::fromJson(*roi, r.pathOf("roi"));
    } else {
        t.roi = roiFromRect(defaultViewSquare());
    }
    t.basePoint = isTrue(r, "basePoint");
    t.skipMeasurement = isTrue(r, "skipMeasurement");
    t.selfAdaption = isTrue(r, "selfAdaption");
    t.heightDiff = r.lenientReal("heightDiff");
    t.actualMeasureDistance = r.lenientReal("actualMeasureDistance");
    if (const Json* ref = r.find("refPoint"); ref && ref->is_object()) {
        t.refPoint = PixelPosition::fromJson(*ref, r.pathOf("refPoint"));
    }
    t.cameraId = r.lenientInteger("cameraId").value_or(0);
    t.initTs = r.lenientInteger("initTs").value_or(0);
    t.wyCameraExposure = firstText(r, "wyCameraExposure", nullptr).value_or(QStringLiteral("Middle"));
    t.cruisingPath = r.lenientInteger("cruisingPath");
    t.cruisingPoint = r.lenientInteger("cruisingPoint");
    if (const Json* tra = r.find("traRoi"); tra && tra->is_object()) {
        t.traRoi = ROI::fromJson(*tra, r.pathOf("traRoi"));
    }
    // Anything but an array leaves the field unset, but inside an array one unreadable entry fails
    // the whole read.
    if (const Json* rel = r.find("transitionRelation"); rel && rel->is_array()) {
        t.transitionRelation = recordjson::readList<std::int64_t>(*rel, r.pathOf("transitionRelation"),
            [](const Json& v, const std::string& p) { return jsonread::int64(v, p, RealToInt::Reject); });
    }
    if (const Json* policy = r.find("irAutoPolicy"); policy && policy->is_object()) {
        t.irAutoPolicy = IrAutoPolicy::fromJson(*policy, r.pathOf("irAutoPolicy"));
    }
    // Kept optional, unlike targetId and name, so an absent linkId stays distinct from an empty
    // one.
    t.linkId = firstText(r, "linkId", nullptr);
    return t;
}

// A target passed through this form and back through fromJson loses its refPoint, and its initTs
// becomes 0.
Json Target::convertToJson() const
{
    using recordjson::opt;
    using recordjson::text;
    Json j = Json::object();
    j["targetId"] = text(targetId);
    j["name"] = text(name);
    j["cameraId"] = cameraId;
    j["targetModel"] = text(targetModel);
    j["actualMeasureDistance"] = opt(actualMeasureDistance);
    j["heightDiff"] = opt(heightDiff);
    j["skipMeasurement"] = skipMeasurement;
    j["basePoint"] = basePoint;
    j["selfAdaption"] = selfAdaption;
    j["wyCameraExposure"] = text(wyCameraExposure);
    // These two are constants, not fields: fromJson does not keep what it finds under their keys.
    j["wyBrightnessThr"] = 225;
    j["pwm"] = 5000;
    j["roi"] = roi.toJson();
    j["cruisingPath"] = opt(cruisingPath);
    j["cruisingPoint"] = opt(cruisingPoint);
    j["traRoi"] = opt(traRoi);
    j["transitionRelation"] = transitionRelation ? recordjson::integers(*transitionRelation) : Json(nullptr);
    j["irAutoPolicy"] = opt(irAutoPolicy);
    j["role"] = text(role);
    j["linkId"] = recordjson::optText(linkId);
    return j;
}

QRectF Target::rect() const
{
    return roi2rect(roi);
}

// Starts from a full copy, so fields with no entry in Changes, such as name, cameraId and initTs,
// carry over.
Target Target::copyWith(const Changes& c) const
{
    Target t = *this;
    t.targetId = c.targetId.value_or(targetId);
    if (c.rect) {
        t.roi = roiFromRect(*c.rect);
    }
    t.basePoint = c.basePoint.value_or(basePoint);
    t.skipMeasurement = c.skipMeasurement.value_or(skipMeasurement);
    // The test is needed because assigning an unset change would erase the stored value; value_or
    // does the same job for the plain fields.
    if (c.heightDiff) {
        t.heightDiff = c.heightDiff;
    }
    if (c.actualMeasureDistance) {
        t.actualMeasureDistance = c.actualMeasureDistance;
    }
    t.targetModel = c.targetModel.value_or(targetModel);
    t.selfAdaption = c.selfAdaption.value_or(selfAdaption);
    if (c.traRoi) {
        t.traRoi = c.traRoi;
    }
    if (c.clearIrAutoPolicy) {
        t.irAutoPolicy.reset();
    } else if (c.irAutoPolicy) {
        t.irAutoPolicy = c.irAutoPolicy;
    }
    // Taken as given, without normalizeTargetRole, so it has to be a canonical code already.
    t.role = c.role.value_or(role);
    if (c.linkId) {
        t.linkId = c.linkId;
    }
    return t;
}

// The rect is worked out from the ROI during the call, so the same target prints another rect
// after the device picture size changes, while roi shows the stored pixels. wyCameraExposure and
// initTs are not printed.
QString Target::toString() const
{
    return QStringLiteral("Target{id: ") + targetId + QStringLiteral(", name: ") + name + QStringLiteral(", rect: ")
        + rectText(rect()) + QStringLiteral(", isBasePoint: ") + textOf(basePoint)
        + QStringLiteral(", skipMeasurement: ") + textOf(skipMeasurement) + QStringLiteral(", heightDiff: ")
        + textOf(heightDiff) + QStringLiteral(", actualMeasureDistance: ") + textOf(actualMeasureDistance)
        + QStringLiteral(", refPoint: ") + textOf(refPoint) + QStringLiteral(",model: ") + targetModel
        + QStringLiteral(",cameraId: ") + textOf(cameraId) + QStringLiteral(",roi: ") + roi.toString()
        + QStringLiteral(",selfAdaption: ") + textOf(selfAdaption) + QStringLiteral(",cruisingPath: ")
        + textOf(cruisingPath) + QStringLiteral(",cruisingPoint: ") + textOf(cruisingPoint)
        + QStringLiteral(",traRoi: ") + textOf(traRoi) + QStringLiteral(",transitionRelation: ")
        + textOf(transitionRelation) + QStringLiteral(",irAutoPolicy: ") + textOf(irAutoPolicy)
        + QStringLiteral(",role: ") + role + QStringLiteral(",linkId: ") + textOf(linkId) + QLatin1Char('}');
}
