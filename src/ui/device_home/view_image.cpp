/*
 * Shows the selected camera's pictures above a scrolling list of camera choices and infrared light
 * sliders. Device state changes run renderCameras(), which keeps its rows while the camera count
 * stays the same. Light values are read once by loadLights(), live in m_lights while the sliders
 * edit them, and go out through sendLight() when a row's button is clicked. The read runs in
 * m_calls and ends with the view; sending a light runs in the device page's scope, because it may
 * outlast the view.
 */
#include "ui/device_home/view_image.h"

#include "app/device_page/device_views.h"
#include "app/device_page/home_app_bar.h"
#include "app/device_page/home_icons.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "core/uncaught_error.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "model/device_spec.h"
#include "state/fill_lights.h"
#include "state/wy_device_bloc.h"
#include "storage/device_call_error_text.h"
#include "ui/device_home/history_image.h"

#include <nlohmann/json.hpp>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

ViewImage::ViewImage(DeviceScope scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_history(nullptr)
    , m_options(nullptr)
    , m_cameraControls(nullptr)
    , m_cameraColumn(nullptr)
    , m_lightRows(nullptr)
    , m_lightColumn(nullptr)
{
    setObjectName(QStringLiteral("ViewImage"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new HomeAppBar(m_scope, AppL10n::current().imageTitle(), true, this);
    column->addWidget(bar);
    m_history = new HistoryImage(m_scope, this);
    column->addWidget(m_history);

    auto* scroll = kitScrollArea(nullptr, this);
    auto* options = new QWidget();
    scroll->setWidget(options);
    m_options = new QVBoxLayout(options);
    m_options->setContentsMargins(12, 16, 12, 12);
    m_options->setSpacing(8);
    column->addWidget(scroll, 1);

    auto* cameraLabel = new QLabel(options);
    m_cameraControls = new QWidget(options);
    m_cameraColumn = new QVBoxLayout(m_cameraControls);
    m_cameraColumn->setContentsMargins(0, 0, 0, 0);
    m_options->addWidget(optionRow(cameraLabel, m_cameraControls));
    m_lightRows = new QWidget(options);
    m_lightColumn = new QVBoxLayout(m_lightRows);
    m_lightColumn->setContentsMargins(0, 0, 0, 0);
    m_lightColumn->setSpacing(8);
    m_options->addWidget(m_lightRows);
    m_options->addStretch(1);

    if (m_scope.attributes) {
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, [this] { renderCameras(); });
    }
    AppLocalizer::bind(this, [this, bar, cameraLabel] {
        bar->setTitle(AppL10n::current().imageTitle());
        cameraLabel->setText(AppL10n::current().currentVisionSensor());
        // With an unchanged count, say 2, renderCameras() would keep the old rows and their old
        // text. After the reset, 2 differs from -1 and the rows are built anew.
        m_cameraCount = -1; // relabel
        renderCameras();
        renderLights();
    });
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().background);
        setPalette(pal);
    });
    // m_lights is empty until this read finishes, so renderLights() has no rows to build before
    // then.
    m_calls.run([this] { loadLights(); });
}

// Splits the width of camera and light rows alike, by stretch factors 2 and 7: of 900 free pixels,
// 200 go to the label and 700 to the controls. The row takes both widgets as children but has no
// parent itself, so the caller has to place it.
QWidget* ViewImage::optionRow(QWidget* label, QWidget* controls)
{
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    if (auto* text = qobject_cast<QLabel*>(label)) {
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    line->addWidget(label, 2);
    line->addWidget(controls, 7);
    return row;
}

QCoro::Task<> ViewImage::loadLights()
{
    // The view can be destroyed while the reply is awaited, so self is tested after the await and
    // before a member is touched.
    QPointer<ViewImage> self(this);
    const std::optional<WyDeviceAttribute> attributes
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
    WyApiClient& api = m_scope.settings().apiClient();
    try {
        QCoro::Task<LightList> read = api.getInfraRedPWM();
        const LightList reply = co_await std::move(read);
        debugLog(QStringLiteral("getInfraRedPWM-response: ") + reply.toString());
        if (!self) {
            co_return;
        }
        m_lights = lightsFromReply(reply.lights, attributes);
    } catch (...) {
        debugLog(QStringLiteral("ViewImage.getInfraRedPWM-error: ") + deviceCallErrorText(std::current_exception()));
        if (!self) {
            co_return;
        }
        m_lights = fallbackLights(m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt);
    }
    renderLights();
}

// Rebuilds the rows only when the count differs from m_cameraCount, but sets the check marks on
// each call. Without attributes the count is asked for an empty model name and camera 0 counts as
// selected.
void ViewImage::renderCameras()
{
    const std::optional<WyDeviceAttribute> attributes
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
    const int count = DeviceSpec::getCameraCount(attributes ? attributes->model : QString());
    if (count != m_cameraCount) {
        m_cameraCount = count;
        // Deleting a row's widget deletes its two buttons too, so both lists have to be emptied
        // before they are read again.
        qDeleteAll(m_cameraControls->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        m_cameras.clear();
        m_cameraSettings.clear();
        for (int i = 0; i < count; ++i) {
            auto* line = new QWidget(m_cameraControls);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            auto* choice = new QRadioButton(AppL10n::current().visionSensorNumber(i), line);
            // Auto-exclusion works only among buttons with the same parent, and each button here
            // sits in its own line widget. The selection in the state decides instead.
            choice->setAutoExclusive(false);
            choice->setCursor(Qt::PointingHandCursor);
            connect(choice, &QRadioButton::clicked, this, [this, i] {
                if (m_scope.attributes) {
                    m_scope.attributes->selectedCameraId(i);
                }
                // The click has already toggled the button, so clicking the selected camera would
                // leave it unchecked. This brings the marks back in line with the state;
                // setChecked() does not emit clicked, so there is no loop.
                renderCameras();
            });
            auto* settings = new QToolButton(line);
            settings->setAutoRaise(true);
            settings->setIconSize(QSize(20, 20));
            settings->setIcon(homeIcon(HomeIcon::settings, KitResources::style().secondaryText, 20));
            connect(settings, &QToolButton::clicked, this, [this, i] {
                WyApiClient* api = &m_scope.settings().apiClient();
                // The callback holds the page's call scope, not this view's, so a picture it asks
                // for is a call of the device page.
                openDeviceView(deviceviews::cameraSettings,
                    CameraSettingsArg {this, m_scope, i, [api, i, pageCalls = m_scope.pageCalls()] {
                                           pageCalls.run([&] { getLatestPicture(i, api); });
                                       }});
            });
            row->addWidget(choice);
            row->addWidget(settings);
            row->addStretch(1);
            m_cameraColumn->addWidget(line);
            m_cameras.append(choice);
            m_cameraSettings.append(settings);
        }
    }
    const std::int64_t selected = m_scope.attributes ? m_scope.attributes->state().selectedCameraId : 0;
    for (int i = 0; i < m_cameras.size(); ++i) {
        m_cameras.at(i)->setChecked(i == selected);
    }
}

void ViewImage::renderLights()
{
    // Slider positions survive the rebuild because the rows start from m_lights, which the sliders
    // keep up to date: a light dragged to 40 shows 40 again after a language change.
    qDeleteAll(m_lightRows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_sliders.clear();
    m_sends.clear();
    for (int k = 0; k < m_lights.size(); ++k) {
        auto* label = new QLabel(AppL10n::current().lightNumber(k));
        auto* controls = new QWidget();
        auto* row = new QHBoxLayout(controls);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* slider = new QSlider(Qt::Horizontal, controls);
        // The range has to come before the value: a new QSlider ends at 99 and would cut a larger
        // value down to that.
        slider->setRange(0, static_cast<int>(kMaxDutyCycle));
        slider->setValue(static_cast<int>(m_lights.at(k).dutyCycle));
        auto* value = new QLabel(QString::number(slider->value()), controls);
        value->setMinimumWidth(36);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* end = new QLabel(QString::number(kMaxDutyCycle), controls);
        QPalette pal = end->palette();
        pal.setColor(QPalette::WindowText, KitResources::style().secondaryText);
        end->setPalette(pal);
        auto* send = new KitButton(KitButton::Kind::light, AppL10n::current().sendLight(), controls);
        row->addWidget(value);
        row->addWidget(slider, 1);
        row->addWidget(end);
        row->addWidget(send);
        // Connected after setValue(), so the initial value is not written back into m_lights.
        connect(slider, &QSlider::valueChanged, this, [this, k, value](int v) {
            value->setText(QString::number(v));
            if (k < m_lights.size()) {
                m_lights[k] = m_lights.at(k).copyWith(v);
            }
        });
        // With the picture under the new light, the send belongs to the device page.
        connect(send, &QPushButton::clicked, this, [this, k] { m_scope.pageCalls().run([&] { sendLight(k); }); });
        QWidget* line = optionRow(label, controls);
        line->setParent(m_lightRows);
        m_lightColumn->addWidget(line);
        m_sliders.append(slider);
        m_sends.append(send);
    }
}

QCoro::Task<> ViewImage::sendLight(int index)
{
    if (index < 0 || index >= m_lights.size()) {
        co_return;
    }
    QPointer<ViewImage> self(this);
    QPointer<WyApiClient> api = &m_scope.settings().apiClient();
    // What is needed after the await is copied out first, since the view may be gone by then. This
    // fixes the camera too: with camera 0 selected at the click and camera 1 during the wait, the
    // picture still comes from camera 0.
    const LightItem light = m_lights.at(index);
    const std::int64_t camera = m_scope.attributes ? m_scope.attributes->state().selectedCameraId : 0;
    const std::chrono::milliseconds delay = m_scope.settings().timings.pictureAfterLight;
    const CallScope::Ref pageCalls = m_scope.pageCalls();
    try {
        const Json envelope = WyApiClient::envelope(QStringLiteral("setInfraRedPWM"), lightParams(light));
        QCoro::Task<DeviceHttpResponse> request = api->postRpc(envelope);
        co_await std::move(request);
    } catch (...) {
        // (Not when the device page closed meanwhile.)
        if (!isCallCancelled(std::current_exception())) {
            reportUncaughtError(QStringLiteral("setInfraRedPWM: ") + deviceCallErrorText(std::current_exception()));
        }
        co_return;
    }
    // The picture under the new light is asked for even when the view has closed
    // meanwhile, but not once the device page has.
    if (api) {
        // With the client as context object, the timer is dropped if the client is destroyed. The
        // page's scope can end during the delay as well, so it is tested when the timer fires.
        QTimer::singleShot(delay, api.data(), [api, camera, pageCalls] {
            if (api && !pageCalls.ended()) {
                pageCalls.run([&] { getLatestPicture(camera, api.data()); });
            }
        });
    }
}
