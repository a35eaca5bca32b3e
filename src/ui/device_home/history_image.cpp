/*
 * Draws the selected camera's picture with its target boxes above a bar of buttons. The browsing
 * and switching buttons act on the model; when it reports a change, render() rebuilds icons,
 * labels and picture from the model, the device state and the targets, and passes a painter to the
 * picture area. Changes of targets, style, language and area size end in the same render(). Device
 * state changes pass through onDeviceState() first, which detects a camera switch. The state
 * holders in the scope may be missing; camera 0 and an empty target list are used then.
 */
#include "ui/device_home/history_image.h"

#include "app/device_page/device_views.h"
#include "app/device_page/home_icons.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "kit/kit_calendar.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/picture_decoder.h"
#include "kit/popup_wrap.h"
#include "model/device_spec.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/device_home/logic/history_image_model.h"
#include "ui/roi/logic/roi_painter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// The picture with its boxes and time stamp, scaled to fit the area with its aspect
// kept and centred; without a picture a grey area with a note.
class HistoryImage::PictureArea : public QWidget {
public:
    explicit PictureArea(HistoryImage* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setFixedHeight(kPictureHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Takes the painter for the next paint, or null for the empty view. When shouldRepaint() says
    // no, the present painter stays and no repaint is caused, which keeps frequent render() calls
    // cheap. Null skips that test and clears the picture.
    void setPainter(std::unique_ptr<ROIPainter> painter)
    {
        if (m_painter && painter && !painter->shouldRepaint(m_painter.get())) {
            return;
        }
        m_painter = std::move(painter);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_painter || m_painter->picture().isNull()) {
            p.fillRect(rect(), ROIPainter::backgroundColor());
            p.setPen(kitColor(KitColor::mutedText));
            p.drawText(rect(), Qt::AlignCenter, AppL10n::current().noHistoricalImages());
            return;
        }
        const QSizeF shown = m_painter->shownRect().size();
        p.fillRect(rect(), ROIPainter::backgroundColor());
        // Centres the picture: shown 370 wide in an area 800 wide, it moves 215 to the right.
        p.translate((width() - shown.width()) / 2, (height() - shown.height()) / 2);
        m_painter->paint(p, shown);
    }

    // The fitted size depends on the area, so a resize needs a new painter and not just a repaint.
    void resizeEvent(QResizeEvent*) override { m_owner->render(); }

private:
    HistoryImage* m_owner;
    std::unique_ptr<ROIPainter> m_painter;
};

namespace {

QToolButton* barButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* textButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont f = button->font();
    f.setPixelSize(15);
    f.setBold(true);
    button->setFont(f);
    return button;
}

QString clockText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

HistoryImage::HistoryImage(DeviceScope scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_model(nullptr)
    , m_area(nullptr)
    , m_previous(nullptr)
    , m_date(nullptr)
    , m_time(nullptr)
    , m_next(nullptr)
    , m_boxes(nullptr)
    , m_stamp(nullptr)
    , m_request(nullptr)
{
    // The model keeps a callback with this guarded pointer; once the attribute holder is deleted,
    // the callback yields camera 0.
    QPointer<WyDeviceBloc> attributes = m_scope.attributes;
    const DeviceHomeConfigPtr config = m_scope.config;
    const auto clock = [config] { return config ? config->nowMs() : QDateTime::currentMSecsSinceEpoch(); };
    PictureStore* pictures = m_scope.pictures;
    if (!pictures) {
        // Shown outside a device page: a store of its own.
        pictures = new PictureStore(m_scope.deviceId(), decodeJpegPicture, clock, this);
    }
    m_model = new HistoryImageModel(
        *pictures, [attributes] { return attributes ? attributes->state().selectedCameraId : std::int64_t {0}; }, clock,
        this);
    // Remembered so that onDeviceState() can tell a camera switch from other attribute changes.
    m_camera = selectedCamera();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_area = new PictureArea(this);
    column->addWidget(m_area);

    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    m_previous = barButton(bar, "previousPicture");
    m_date = textButton(bar, "pictureDate");
    m_time = textButton(bar, "pictureTime");
    m_next = barButton(bar, "nextPicture");
    m_boxes = barButton(bar, "targetBoxes");
    m_stamp = barButton(bar, "timeStamp");
    m_request = barButton(bar, "requestPicture");
    row->addStretch(1);
    row->addWidget(m_previous);
    row->addWidget(m_date);
    row->addSpacing(24);
    row->addWidget(m_time);
    row->addWidget(m_next);
    row->addSpacing(12);
    row->addWidget(m_boxes);
    row->addWidget(m_stamp);
    row->addWidget(m_request);
    row->addStretch(1);
    column->addWidget(bar);
    // The selector starts from the present choice and reports new ones through a callback that
    // first checks that the view still exists. openDeviceView() may give no widget; the column
    // then stays without one.
    if (rotatable()) {
        QPointer<HistoryImage> self(this);
        m_cruiseSelector = openDeviceView(deviceviews::cruisePointSelector,
            CruiseSelectorArg {m_scope, this, CruiseSelectorLink {m_cruise, [self](const CruiseChoice& choice) {
                                                                      if (self) {
                                                                          self->setCruiseChoice(choice);
                                                                      }
                                                                  }}});
        if (m_cruiseSelector) {
            column->addWidget(m_cruiseSelector, 0, Qt::AlignHCenter);
        }
    }

    connect(m_previous, &QToolButton::clicked, this, [this] { m_model->previous(); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_model->next(); });
    connect(m_date, &QPushButton::clicked, this, [this] { openDateDialog(); });
    connect(m_time, &QPushButton::clicked, this, [this] { openTimeDialog(); });
    connect(m_boxes, &QToolButton::clicked, this, [this] { m_model->toggleBoxes(); });
    connect(m_stamp, &QToolButton::clicked, this, [this] { m_model->toggleTimeStamp(); });
    connect(m_request, &QToolButton::clicked, this, [this] {
        m_calls.run([this] { getLatestPicture(selectedCamera(), &m_scope.settings().apiClient()); });
        debugLog(QStringLiteral("成功请求获取最新图片"));
    });

    connect(m_model, &HistoryImageModel::changed, this, [this] { render(); });
    if (m_scope.attributes) {
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, [this] { onDeviceState(); });
    }
    if (m_scope.targets) {
        connect(m_scope.targets, &TargetBloc::stateChanged, this, [this] { render(); });
    }
    // These two tooltips do not depend on state, so they are set here and not in render(). The
    // render() call renews the translated tooltip of the box button.
    AppLocalizer::bind(this, [this] {
        m_stamp->setToolTip(AppL10n::current().imageShowTimestamp());
        m_request->setToolTip(AppL10n::current().requestImage());
        render();
    });
    connect(&KitResources::instance(), &KitResources::styleChanged, this, [this] { render(); });
    // Started last, when the buttons exist and the signals are connected, so that render() can
    // handle what the model reports.
    m_model->start(QString::fromLatin1(kSamplePicture));
}

HistoryImage::~HistoryImage() = default;

// Defined here because the conversion to QWidget needs the full PictureArea type, which is
// complete only in this file.
QWidget* HistoryImage::pictureArea() const
{
    return m_area;
}

std::int64_t HistoryImage::selectedCamera() const
{
    return m_scope.attributes ? m_scope.attributes->state().selectedCameraId : 0;
}

// The device attribute may still be absent, so the holder and its attribute are both tested before
// the model name is read.
bool HistoryImage::rotatable() const
{
    const QString model = m_scope.attributes && m_scope.attributes->state().deviceAttribute
        ? m_scope.attributes->state().deviceAttribute->model
        : QString();
    return DeviceSpec::checkRotatable(model);
}

QList<Target> HistoryImage::cameraTargets() const
{
    QList<Target> found;
    if (m_scope.targets) {
        for (const Target& t : m_scope.targets->state().targets) {
            if (t.cameraId == selectedCamera()) {
                found.append(t);
            }
        }
    }
    return found;
}

void HistoryImage::setCruiseChoice(const CruiseChoice& choice)
{
    m_cruise = choice;
    render();
}

// Runs on each state change of the attribute holder, so the work for a camera switch is done only
// when the id differs from m_camera. render() follows in both cases because the boxes also depend
// on the device model.
void HistoryImage::onDeviceState()
{
    const std::int64_t camera = selectedCamera();
    if (camera != m_camera) {
        m_camera = camera;
        debugLog(QStringLiteral("监听到切换摄像头事件"));
        m_model->showForSelectedTime();
        // cameraTargets() already reads the new camera id, so the choice is checked against the
        // targets of the new camera.
        const CruiseChoice checked = checkedCruiseChoice(m_cruise, cameraTargets());
        if (!(checked == m_cruise)) {
            m_cruise = checked;
        }
    }
    render();
}

// Passes on the whole target list together with the camera, the motorised flag and the cruise
// choice by which targetBoxes() selects.
QList<RoiEntry> HistoryImage::boxes() const
{
    const QList<Target> targets = m_scope.targets ? m_scope.targets->state().targets : QList<Target>();
    return targetBoxes(targets, selectedCamera(), rotatable(), m_cruise);
}

// Works from the current state alone, so any signal may trigger it. The bar is refreshed before
// the picture test, because the early return for a missing picture would otherwise skip it.
void HistoryImage::render()
{
    const KitStyle& style = KitResources::style();
    const QColor icon = style.text;
    m_previous->setIcon(homeIcon(HomeIcon::chevronLeft, icon, 22));
    m_next->setIcon(homeIcon(HomeIcon::chevronRight, icon, 22));
    m_boxes->setIcon(homeIcon(m_model->showsBoxes() ? HomeIcon::eye : HomeIcon::eyeOff, icon, 22));
    m_boxes->setToolTip(m_model->showsBoxes() ? AppL10n::current().hideTarget() : AppL10n::current().showTarget());
    m_stamp->setIcon(
        homeIcon(HomeIcon::clock, kitColor(m_model->showsTimeStamp() ? KitColor::toggleOn : KitColor::toggleOff), 22));
    m_request->setIcon(homeIcon(HomeIcon::refresh, icon, 22));
    const QDateTime selected = QDateTime::fromMSecsSinceEpoch(m_model->selectedTime());
    m_date->setText(selected.toString(QStringLiteral("yyyy/MM/dd")));
    m_time->setText(selected.toString(QStringLiteral("HH:mm:ss")));

    const QImage& picture = m_model->picture();
    if (picture.isNull()) {
        m_area->setPainter(nullptr);
        return;
    }
    // The largest size with the picture's aspect ratio that fits the area: 1600x1200 in an area of
    // 800x280 gives about 373x280.
    QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(m_area->size()), Qt::KeepAspectRatio);
    // An area without width or height gives an empty size; a width of 640 is assumed until a
    // resize calls render() again.
    if (fitted.isEmpty()) {
        fitted = QSizeF(picture.size()).scaled(QSizeF(640, kPictureHeight), Qt::KeepAspectRatio);
    }
    m_area->setPainter(std::make_unique<ROIPainter>(picture, QRectF(QPointF(0, 0), fitted),
        std::make_shared<const QList<RoiEntry>>(boxes()), m_model->showsBoxes(), m_model->showsTimeStamp(), selected));
}

// Offers the days in the range of the known pictures and dims those without any. The times are
// copied on opening, so pictures stored while the dialog is open do not change it.
void HistoryImage::openDateDialog()
{
    QPointer<HistoryImage> self(this);
    const QList<qint64> times = m_model->knownTimes(selectedCamera());
    auto* calendar = new KitCalendar();
    const auto [first, last] = pictureDateRange(times);
    calendar->setRange(first, last);
    calendar->setSelectedDate(QDateTime::fromMSecsSinceEpoch(m_model->selectedTime()).date());
    calendar->setDayDimmed([times](const QDate& day) { return !dayHasPictures(times, day); });
    // The callback is needed to build the popup but must also close it, so it gets a shared holder
    // that is filled in after construction. The guarded pointer inside turns null when the popup
    // is deleted and does not keep it alive.
    auto guard = std::make_shared<QPointer<PopupWrap>>();
    auto* popup = new PopupWrap(
        AppL10n::current().selectDate(), calendar,
        [self, calendar, guard] {
            // Read before accept(), since the popup is set to delete itself on closing and the
            // calendar is its content.
            const QDate day = calendar->selectedDate();
            if (*guard) {
                (*guard)->accept();
            }
            if (self && day.isValid()) {
                self->m_model->chooseDay(day);
            }
        },
        420, window());
    *guard = popup;
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // 60 % of the window height plus 176, but never more than the window: a height of 800 gives
    // 656, while 400 would give 416 and is held at 400.
    popup->setMinimumHeight(qMin(window()->height(), static_cast<int>(window()->height() * 0.6) + 176));
    popup->open();
}

// Lists the pictures of the selected day by clock time and gives the model the exact time of the
// chosen one. The popup is closed through the same kind of holder as in openDateDialog().
void HistoryImage::openTimeDialog()
{
    QPointer<HistoryImage> self(this);
    const QDate day = QDateTime::fromMSecsSinceEpoch(m_model->selectedTime()).date();
    const QList<qint64> times = picturesOfDay(m_model->knownTimes(selectedCamera()), day);
    auto* list = new QListWidget();
    list->setMinimumHeight(260);
    for (qint64 t : times) {
        auto* item = new QListWidgetItem(clockText(t), list);
        item->setTextAlignment(Qt::AlignCenter);
        // The text shows whole seconds only, so the item carries the time in milliseconds for the
        // model.
        item->setData(Qt::UserRole, t);
    }
    // The note has no flags and carries no time, so it cannot be selected and confirming just
    // closes the popup.
    if (times.isEmpty()) {
        auto* item = new QListWidgetItem(AppL10n::current().noDataAvailable(), list);
        item->setFlags(Qt::NoItemFlags);
        item->setTextAlignment(Qt::AlignCenter);
    } else {
        // Preselects the row at the lower bound of the selected time, which is that very picture
        // when its time is listed.
        list->setCurrentRow(static_cast<int>(lowerBoundIndex(times, m_model->selectedTime())));
    }
    auto guard = std::make_shared<QPointer<PopupWrap>>();
    auto* popup = new PopupWrap(
        AppL10n::current().selectPictureTime(), list,
        [self, list, guard] {
            const QListWidgetItem* item = list->currentItem();
            const QVariant chosen = item ? item->data(Qt::UserRole) : QVariant();
            if (*guard) {
                (*guard)->accept();
            }
            if (self && chosen.isValid()) {
                self->m_model->chooseTime(chosen.toLongLong());
            }
        },
        320, window());
    *guard = popup;
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->open();
}
