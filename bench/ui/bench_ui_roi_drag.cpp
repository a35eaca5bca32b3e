// ui_roi_drag: one ROI among 32 dragged over a 3840 x 2160 camera picture in the fixed
// models' ROI selector (its single view, 960 x 540), offscreen. The UI thread's time per
// mouse-move event (the event and the repaint it causes), against a reference view that
// scales and draws the full picture with every ROI on each event. Rounds interleaved;
// the median ratio is reported with its spread. Goal: at most 0.25.
#include "support/bench_report.h"
#include "support/event_loop.h"

#include "app/l10n/app_localizer.h"
#include "ui/roi/logic/roi_gesture.h"
#include "ui/roi/logic/roi_painter.h"
#include "ui/roi/multi_camera_roi_selector.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace {

constexpr int kMoves = 200;
constexpr int kRois = 32;
const QSize kView(960, 540);
const QSizeF kSpace(640, 480);

QImage bigPicture()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 2160);
    sky.setColorAt(0, QColor(150, 160, 170));
    sky.setColorAt(1, QColor(80, 85, 90));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(Qt::black, 6));
    for (int x = 0; x < 3840; x += 120)
        p.drawLine(x, 1200, x + 60, 2160);
    return image;
}

QList<RoiEntry> manyRois()
{
    QList<RoiEntry> entries;
    for (int i = 0; i < kRois; ++i) {
        const QRectF rect(20 + (i % 8) * 75, 40 + (i / 8) * 100, 40, 40);
        entries.append({rect, QStringLiteral("T%1").arg(i + 1, 2, 10, QLatin1Char('0')), QStringLiteral("T%1").arg(i)});
    }
    return entries;
}

// The reference: every move scales the whole picture into the view and draws every ROI.
class NaiveRoiView : public QWidget {
public:
    NaiveRoiView(QImage picture, QList<RoiEntry> entries)
        : m_picture(std::move(picture))
        , m_entries(std::move(entries))
    {
        setFixedSize(kView);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_last = event->position(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF delta = event->position() - m_last;
        m_last = event->position();
        m_entries[0].rect.translate(delta.x() * kSpace.width() / width(), delta.y() * kSpace.height() / height());
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF shown = RoiGesture::fitRect(QSizeF(m_picture.size()), QSizeF(size()), 1.0, {});
        ROIPainter(m_picture, shown, std::make_shared<const QList<RoiEntry>>(m_entries), true, true,
            QDateTime::currentDateTime(), m_entries[0].rect, kSpace)
            .paint(p, QSizeF(size()));
    }

private:
    QImage m_picture;
    QList<RoiEntry> m_entries;
    QPointF m_last;
};

void send(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Milliseconds per move: the event and the repaint it causes.
double dragTime(QWidget* view, QPointF from)
{
    send(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    view->repaint();
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kMoves; ++i) {
        const double dx = (i % 40 < 20 ? 1.0 : -1.0) * 1.5;
        send(view, QEvent::MouseMove, from + QPointF(dx * (i % 20), 0), Qt::LeftButton);
        view->repaint();
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6 / kMoves;
    send(view, QEvent::MouseButtonRelease, from, Qt::NoButton);
    return ms;
}

int benchDrag()
{
    const QImage picture = bigPicture();
    const QList<RoiEntry> entries = manyRois();

    RoiGesture gesture;
    gesture.setCoordinateSpace(kSpace);
    gesture.setEntries(entries);
    RoiCanvas ours(gesture);
    ours.resize(kView);
    gesture.setViewSize(QSizeF(kView));
    ours.setPicture(ImageData {picture, 0, QStringLiteral("websocket"), QDateTime::currentDateTime()}, true);
    ours.show();
    NaiveRoiView reference(picture, entries);
    reference.show();
    spinEventLoop(200);
    const QRectF first = entries.first().rect;
    const QPointF grab(
        first.center().x() * kView.width() / kSpace.width(), first.center().y() * kView.height() / kSpace.height());

    const RatioSamples samples = interleave(
        kMinRounds, [&] { return dragTime(&ours, grab); }, [&] { return dragTime(&reference, grab); });
    printBenchLine("ui_roi_drag", samples, "ms", "ms", "<=0.25");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizer::instance().setLanguage(Language::en_US);
    return runBenchmarkMain("ui_roi_drag", benchDrag);
}
