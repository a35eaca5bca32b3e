/*
 * Builds the pieces that target cards are made of and runs the calibration test. The helpers put
 * their widgets under the column and card they are given and keep no state, so a card shows the
 * target and the kit's style as they were when it was built. The calibration test is a coroutine:
 * it sends the request, reports the outcome in a toast, waits, and then asks for a picture.
 */
#include "ui/targets/target_card.h"

#include "app/device_page/device_home_config.h"
#include "app/l10n/app_l10n.h"
#include "core/async/waits.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "kit/flow_layout.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "model/target.h"
#include "state/fill_lights.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/logic/target_list_rules.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <exception>

namespace {

QString number2(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

void TargetCard::mousePressEvent(QMouseEvent* event)
{
    // A button handles its own press, so that press does not get here, while a plain label lets it
    // through to the card. The base class is not called, so a press of another mouse button also
    // ends at the card.
    if (event->button() == Qt::LeftButton && onTap)
        onTap();
}

TargetCard* newTargetCard(const Target& target, bool selected)
{
    const KitStyle& style = KitResources::style();
    // The card has no parent yet: it is the caller's until it is placed in a layout or given one.
    auto* card = new TargetCard;
    card->setObjectName(QStringLiteral("targetCard_") + target.targetId);
    // TargetCard has no Q_OBJECT macro, so style sheets know it as a QFrame and the "QFrame#name"
    // selector is the one that matches. The object name must therefore be set before it is read
    // here.
    card->setStyleSheet(QStringLiteral("TargetCard,QFrame#%1{background:%2;border:%3px solid %4;border-radius:8px;}")
                            .arg(card->objectName(), style.surface.name(), selected ? "2" : "1",
                                selected ? style.brand.name() : style.divider.name()));
    return card;
}

QLabel* targetTag(const QString& text, const QColor& colour, QWidget* parent)
{
    QColor fill = colour;
    fill.setAlphaF(0.12);
    return targetTag(text, colour, fill, parent);
}

QLabel* targetTag(const QString& text, const QColor& colour, const QColor& fill, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The fill is written with its alpha part; the plain name() would drop it and turn the tint
    // into a solid colour.
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:4px;padding:1px 6px;}")
                             .arg(colour.name(), fill.name(QColor::HexArgb)));
    return label;
}

void addTargetTagLine(QVBoxLayout* column, const Target& target, QWidget* card)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    // The tags wrap onto a further line where the card is too narrow for all of them.
    auto* line = new QWidget(card);
    auto* second = new FlowLayout(line, 6, 4);
    second->setContentsMargins(0, 0, 0, 0);
    const QString colon = QStringLiteral("：");
    if (!target.targetModel.isEmpty())
        second->addWidget(targetTag(t.manageModel() + colon + target.targetModel, style.secondaryText, card));
    // Without a distance the tag shows a dash rather than a made-up number.
    second->addWidget(targetTag(t.manageDistance() + colon
            + (target.actualMeasureDistance ? number2(*target.actualMeasureDistance) + QStringLiteral("m")
                                            : QStringLiteral("-")),
        style.secondaryText, card));
    // Tests for a value being present, not for its size: a difference of 0 still gets its tag, as
    // "0.00m".
    if (target.heightDiff)
        second->addWidget(targetTag(
            t.manageAltitude() + colon + number2(*target.heightDiff) + QStringLiteral("m"), style.secondaryText, card));
    column->addWidget(line);
}

void shrinkableChoice(QComboBox* box)
{
    // With this policy the size hint comes from the minimum of six characters plus the icon, so
    // long items added later do not widen the row.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
}

QLayout* addCardButtonRow(QVBoxLayout* column, QWidget* card)
{
    auto* row = new QWidget(card);
    auto* buttons = new FlowLayout(row, 8, 6);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setAlignment(Qt::AlignRight);
    column->addWidget(row);
    // The layout is returned rather than the row, so the caller adds its buttons straight to it.
    return buttons;
}

void addLastInitBox(QVBoxLayout* column, const Target& target, QWidget* card)
{
    // Zero or a negative time counts as never initialised, and the card gets no box.
    if (target.initTs <= 0)
        return;
    const KitStyle& style = KitResources::style();
    const auto last = targetlist::lastInit(QDateTime::currentMSecsSinceEpoch(), target.initTs);
    auto* box = targetTag(QStringLiteral("✔ ") + targetlist::lastInitText(last), style.success, card);
    box->setObjectName(QStringLiteral("lastInit"));
    column->addWidget(box, 0, Qt::AlignLeft);
}

// The arguments are taken by value because the coroutine goes on after its caller has returned;
// references could dangle at the first wait.
QCoro::Task<> runCalibrationTest(QPointer<QWidget> anchor, DeviceScope scope, std::int64_t camera, QRectF rect,
    std::chrono::milliseconds pictureDelay)
{
    WyApiClient* api = &scope.settings().apiClient();
    Json roi = buildRoiFromReact(rect);
    Json target = Json {{"targetId", "calibration"}, {"roi", roi}};
    Json params
        = Json {{"cameraTargets", Json::array({Json {{"cameraId", camera}, {"targets", Json::array({target})}}})}};
    bool ok = true;
    // A refusal is thrown inside the try so that it takes the same way as a failed call: logged,
    // then the failure toast.
    try {
        QCoro::Task<DeviceHttpResponse> call = api->postRpc(WyApiClient::envelope(QStringLiteral("wyTest"), params));
        const DeviceHttpResponse reply = co_await std::move(call);
        // A refusing reply did not start the test.
        if (auto refusal = DeviceRefusalError::check(reply))
            throw *refusal;
    } catch (const std::exception& e) {
        ok = false;
        debugLog(QStringLiteral("调试标定框失败-err: ") + exceptionText(e));
    }
    // The anchor may have been destroyed during the call, which leaves the QPointer null; the rest
    // still runs.
    if (anchor) {
        if (ok)
            KitToast::show(anchor, AppL10n::current().manageEnteredTesting());
        else
            KitToast::showFailure(anchor, AppL10n::current().manageTestingFailed());
    }
    // The pause and the picture follow a failed test too. The page is checked after the pause
    // because it can close while this waits.
    QCoro::Task<> pause = sleepAtLeast(static_cast<int>(pictureDelay.count()));
    co_await std::move(pause);
    // The picture belongs to the device page: none once it has closed.
    if (scope.attributes && !scope.attributes->isClosed())
        getLatestPicture(camera, &scope.settings().apiClient());
}
