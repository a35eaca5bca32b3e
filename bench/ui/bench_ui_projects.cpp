// Two measures of the projects area, offscreen:
//
// projects_load_200_points: the marks of a project with 200 monitoring points, each
// needing its several platform requests (its attributes, its asset, its "Measures"
// relations, its device's name), from the simulated platform on loopback with 20 ms
// added to every request. Ours reads up to 8 points side by side; the reference makes
// the same requests strictly one after another. Three interleaved runs; the median
// ratio is reported with its spread. Goal: at most 0.25, with at most 8 requests in
// flight (the platform counts them).
//
// ui_floor_plan_drag: a mark dragged over a 4000 x 3000 floor plan with 500 marks, the
// view 1200 x 320. The UI thread's time per mouse-move event (the event and the paint it
// causes) of the project's floor-plan view, against a reference view that rescales the
// plan and redraws it with every mark and label on each event. Three interleaved runs of
// 200 moves; median ratio. Goal: at most 0.25.
#include "support/bench_report.h"

#include "app/l10n/app_localizer.h"
#include "core/json.h"
#include "core/outside_addresses.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "platform/secret_store.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "support/event_loop.h"
#include "ui/projects/floor_plan_view.h"
#include "ui/projects/logic/plan_marks.h"
#include "ui/projects/projects_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace brenmor_client;

// An odd count gives reportRatios a true middle: with 3 ratios it takes index 3 / 2 = 1 of the
// sorted list, so the reported median belongs to a run that took place.
constexpr int kRuns = 3;
constexpr int kPoints = 200;
constexpr int kDelayMs = 20;
// Used twice: as the limit given to MarkLoader, and as the bound that the platform's own count of
// simultaneous requests is checked against after the runs.
constexpr int kMaxInFlight = 8;
constexpr int kMarks = 500;
constexpr int kMoves = 200;
const QString kProject = QStringLiteral("b1000000-0000-4000-8000-000000000001");

Json idObject(const char* type, const QString& id)
{
    Json o = Json::object();
    o["id"] = id.toStdString();
    o["entityType"] = type;
    return o;
}

Json record(const char* type, const QString& id, const QString& name, const char* kind, const QString& tenant)
{
    Json r = Json::object();
    r["id"] = idObject(type, id);
    r["createdTime"] = 1735689600000;
    r["tenantId"] = idObject("TENANT", tenant);
    r["name"] = name.toStdString();
    r["type"] = kind;
    r["label"] = name.toStdString();
    // QLatin1String makes this a comparison of the text; two const char* compared with == would
    // compare addresses.
    if (QLatin1String(type) == QLatin1String("DEVICE")) {
        r["deviceProfileId"] = idObject("DEVICE_PROFILE", QStringLiteral("7b000000-0000-4000-8000-000000000001"));
        r["deviceData"]
            = Json::parse(R"({"configuration": {"type": "DEFAULT"}, "transportConfiguration": {"type": "DEFAULT"}})");
    }
    return r;
}

// Both ends are idObject values, and the direction matters: seed stores project to point for
// "Contains", but device to point for "Measures".
Json relation(const Json& from, const Json& to, const char* type)
{
    Json r = Json::object();
    r["from"] = from;
    r["to"] = to;
    r["type"] = type;
    r["typeGroup"] = "COMMON";
    return r;
}

// A project with 200 points, each measured by a device of its own.
void seed(platformsim::PlatformSim& sim)
{
    platformsim::SimStore& store = sim.store();
    const QString tenant = store.tenantId();
    Json user = Json::parse(R"({"id": {"id": "6a000000-0000-4000-8000-000000000001", "entityType": "USER"},
        "email": "bench@example.com", "authority": "TENANT_ADMIN", "scope": "TENANT_ADMIN", "roles": []})");
    // The email must stay the one that benchLoad passes to signIn.
    store.users().push_back(user);
    store.assets().push_back(record("ASSET", kProject, QStringLiteral("Bench"), "MonitoringProject", tenant));
    for (int i = 0; i < kPoints; ++i) {
        // The index is padded with zeros to 12 digits, so i = 7 ends in 000000000007. The
        // differing first groups keep a point and its device apart although they share the index.
        const QString point = QStringLiteral("b2000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        const QString device = QStringLiteral("b3000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        store.assets().push_back(record("ASSET", point, QStringLiteral("P%1").arg(i), "MonitoringPoint", tenant));
        store.devices().push_back(record("DEVICE", device, QStringLiteral("D%1").arg(i), "M4R", tenant));
        store.relations().push_back(relation(idObject("ASSET", kProject), idObject("ASSET", point), "Contains"));
        Json measures = relation(idObject("DEVICE", device), idObject("ASSET", point), "Measures");
        // The channel is added to this relation alone; relation() builds only the fields that both
        // kinds share.
        measures["additionalInfo"] = Json::parse(R"({"channel": {"key": "T1"}})");
        store.relations().push_back(measures);
        Json place = Json::object();
        // Since 7 and 13 have no factor in common with 100, the first 100 points get 100 different
        // places, and point i + 100 lands on point i. For i = 15 the place is 105 % 100 = 5 and
        // 195 % 100 = 95.
        place["x"] = (i * 7) % 100;
        place["y"] = (i * 13) % 100;
        store.setAttribute(QStringLiteral("ASSET"), point, QStringLiteral("SERVER_SCOPE"), "floorPlanMarker", place, 1);
        // This name, "Camera 7" for i = 7, differs from the "D7" in the device's record, so it can
        // come only from the attribute.
        store.setAttribute(QStringLiteral("DEVICE"), device, QStringLiteral("CLIENT_SCOPE"), "deviceName",
            Json(QStringLiteral("Camera %1").arg(i).toStdString()), 1);
    }
}

// The figures of one load. benchLoad compares marks and requests between the two ways of loading
// before it accepts the times.
struct LoadRun {
    double seconds = 0;
    std::size_t marks = 0;
    int maxInFlight = 0;
    std::size_t requests = 0;
};

// Runs one complete load and blocks until it ends, turning the event loop so that the replies can
// arrive. The caller chooses the mode by maxInFlight: 8 for ours, 1 for the reference. The request
// list and the in-flight peak are reset first, so the result counts this load alone.
LoadRun loadOnce(platformsim::PlatformSim& sim, ThingsboardClient& client, int maxInFlight)
{
    sim.clearRequests();
    sim.http().resetMaxInFlight();
    auto loader = std::make_shared<MarkLoader>(client, maxInFlight);
    std::vector<PlanMark> marks;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters in its own frame but not the captures of its closure. The shared_ptr
    // parameter keeps the loader alive across suspensions; out and done point to locals of
    // loadOnce, which stay valid because the loop below does not leave before done is set.
    auto run = [](std::shared_ptr<MarkLoader> loader, std::vector<PlanMark>* out, bool* done) -> QCoro::Task<> {
        QCoro::Task<std::vector<PlanMark>> loading = loader->load(AssetId(kProject));
        *out = co_await std::move(loading);
        *done = true;
    };
    QCoro::Task<> task = run(loader, &marks, &done);
    while (!done) {
        spinEventLoop(1);
    }
    LoadRun result;
    result.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    result.marks = marks.size();
    result.maxInFlight = sim.http().maxInFlight();
    result.requests = sim.requests().size();
    return result;
}

// Divides run by run, then reports the run with the median ratio. The two times printed are that
// run's own, not separate medians. Ratios 0.20, 0.14 and 0.16 sort to 0.14, 0.16, 0.20; the middle
// is 0.16, found at index 2, so ours[2] and reference[2] are printed. Both vectors must have the
// same length and hold at least one value. The goal is only printed: missing it does not change
// the exit code.
void reportRatios(const char* name, const std::vector<double>& ours, const std::vector<double>& reference,
    const char* unit, const char* goal)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ratios.push_back(ours[i] / reference[i]);
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    // Exact comparison of doubles works here because sorted holds copies of the same values. With
    // equal ratios the first such run is reported.
    const auto at = std::find(ratios.begin(), ratios.end(), sorted[middle]) - ratios.begin();
    std::printf("bench %s ours=%.6g %s reference=%.6g %s ratio=%.3f spread=%.3f..%.3f goal=%s\n", name,
        ours[static_cast<std::size_t>(at)], unit, reference[static_cast<std::size_t>(at)], unit, sorted[middle],
        sorted.front(), sorted.back(), goal);
    std::fflush(stdout);
}

int benchLoad()
{
    platformsim::PlatformSim sim;
    seed(sim);
    if (!sim.listen()) {
        std::fprintf(stderr, "projects_load_200_points: the simulated platform did not start\n");
        return 1;
    }
    OutsideAddresses::setCurrent(sim.loopbackAddresses());
    auto storage = std::make_shared<TokenStorage>(std::make_shared<MemorySecretStore>());
    TbClientService login(storage, TbClientServiceOptions {sim.baseUrl(), {}});
    const auto pair = sim.signIn(QStringLiteral("bench@example.com"));
    bool signedIn = false;
    // Parameters instead of captures for the same reason as in loadOnce; login and done outlive
    // the coroutine because the loop below waits for the flag.
    auto signIn = [](TbClientService* login, QString token, QString refresh, bool* done) -> QCoro::Task<> {
        QCoro::Task<std::optional<AuthUser>> installing = login->loginFromToken(token, refresh);
        co_await std::move(installing);
        *done = true;
    };
    QCoro::Task<> signing = signIn(&login, pair.token, pair.refreshToken, &signedIn);
    while (!signedIn) {
        spinEventLoop(1);
    }
    // Set only after the sign-in has finished, so the delay slows the measured loads and not the
    // preparation.
    sim.setRequestDelay(kDelayMs);

    std::vector<double> ours;
    std::vector<double> reference;
    int worstInFlight = 0;
    // The two ways alternate within each run, so a slow phase of the machine tends to touch both
    // sides of a ratio.
    for (int run = 1; run <= kRuns; ++run) {
        const LoadRun side = loadOnce(sim, login.client(), kMaxInFlight);
        const LoadRun serial = loadOnce(sim, login.client(), 1);
        std::printf("projects_load_200_points: run %d: ours %.2f s (%zu marks, %zu requests, at most %d in flight), "
                    "one after another %.2f s (%zu marks, %zu requests, at most %d in flight)\n",
            run, side.seconds, side.marks, side.requests, side.maxInFlight, serial.seconds, serial.marks,
            serial.requests, serial.maxInFlight);
        // A load that lost points or skipped requests would look fast, so a mismatch ends the
        // benchmark before a ratio is printed.
        if (side.marks != kPoints || serial.marks != kPoints || side.requests != serial.requests) {
            std::fprintf(stderr, "projects_load_200_points: the two loads did not read the same\n");
            return 1;
        }
        worstInFlight = std::max(worstInFlight, side.maxInFlight);
        ours.push_back(side.seconds);
        reference.push_back(serial.seconds);
    }
    std::printf("projects_load_200_points: at most %d requests in flight (limit %d)\n", worstInFlight, kMaxInFlight);
    if (worstInFlight > kMaxInFlight) {
        std::fprintf(stderr, "projects_load_200_points: more requests in flight than allowed\n");
        return 1;
    }
    // Where the added delay dominates, 8 requests at a time against 1 can approach a ratio of 1/8
    // = 0.125, so the goal leaves about twice that.
    reportRatios("projects_load_200_points", ours, reference, "s", "<=0.25");
    return 0;
}

// A 4000 x 3000 floor plan drawing.
QImage bigPlan()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF1, 0xEA));
    QPainter p(&image);
    p.setPen(QPen(QColor(0x4A, 0x55, 0x68), 6));
    // Draws 13 vertical lines, from x = 100 to x = 3700; the loop below draws 10 horizontal ones,
    // from y = 100 to y = 2800.
    for (int x = 100; x < 4000; x += 300) {
        p.drawLine(x, 100, x, 2900);
    }
    for (int y = 100; y < 3000; y += 300) {
        p.drawLine(100, y, 3900, y);
    }
    return image;
}

// Makes the same marks on every call. Indexes divisible by 3 become devices, which gives 167
// devices and 333 points. The places repeat after 100 marks, so five marks share each place: marks
// 3, 103, 203, 303 and 403 all lie at (11, 59).
std::vector<PlanMark> manyMarks()
{
    std::vector<PlanMark> marks;
    for (int i = 0; i < kMarks; ++i) {
        PlanMark m;
        const bool device = i % 3 == 0;
        m.entity = EntityId(device ? EntityType::DEVICE : EntityType::ASSET, QStringLiteral("m%1").arg(i));
        m.at = {static_cast<double>((i * 37) % 100), static_cast<double>((i * 53) % 100)};
        if (device) {
            DeviceMarkInfo info;
            info.deviceName = QStringLiteral("Camera %1").arg(i);
            m.info = info;
        } else {
            m.info = PointMarkInfo {QStringLiteral("Point %1").arg(i), std::nullopt, std::nullopt};
        }
        marks.push_back(m);
    }
    return marks;
}

// The reference: every move rescales the whole plan and redraws it with every mark.
class NaivePlanView : public QWidget {
public:
    NaivePlanView(const QImage& plan, std::vector<PlanMark> marks)
        : m_plan(plan)
        , m_marks(std::move(marks))
    {
        // Must match the size benchDrag gives the measured view, or the two would paint different
        // areas and the ratio would mean little.
        setFixedSize(1200, 320);
    }

    void moveMark(int index, QPointF delta)
    {
        const FloorPlanGeometry g = FloorPlanGeometry::fit(QSizeF(size()), m_plan.width(), m_plan.height());
        // When moved() gives no position the mark stays where it is, yet the repaint below is
        // still requested, so such a move costs a full redraw too.
        if (const std::optional<MarkPosition> at = g.moved(m_marks[static_cast<std::size_t>(index)].at, delta)) {
            m_marks[static_cast<std::size_t>(index)].at = *at;
        }
        update();
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The delta runs from the previous event, not from the press, so m_last has to advance
        // after each move. There is no hit test: m_dragged stays 0, and mark 0 moves wherever the
        // press landed.
        moveMark(m_dragged, event->position() - m_last);
        m_last = event->position();
    }
    void mousePressEvent(QMouseEvent* event) override { m_last = event->position(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const FloorPlanGeometry g = FloorPlanGeometry::fit(QSizeF(size()), m_plan.width(), m_plan.height());
        // Scaling the full image anew at each paint is the cost this reference stands for; keeping
        // the scaled copy would change what the goal is measured against.
        const QImage scaled
            = m_plan.scaled(g.planRect().size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawImage(g.planRect().topLeft(), scaled);
        for (const PlanMark& m : m_marks) {
            p.setPen(Qt::NoPen);
            p.setBrush(kitColor(m.isDevice() ? KitColor::markDevice : KitColor::markPoint));
            p.drawEllipse(g.markRect(m.at));
        }
        QFont f = font();
        f.setPointSize(11);
        p.setFont(f);
        // A second pass, so that no mark covers a label. The 8 added to the text width leaves 4 on
        // each side, and the pen is switched off again after each text so that the next label's
        // box gets no outline.
        for (const PlanMark& m : m_marks) {
            const QPointF anchor = g.labelAnchor(m.at);
            const double w = p.fontMetrics().horizontalAdvance(m.name()) + 8;
            const QRectF label(anchor.x() - w / 2, anchor.y(), w, p.fontMetrics().height() + 2);
            p.setBrush(kitColor(KitColor::markLabelFill));
            p.drawRoundedRect(label, 3, 3);
            p.setPen(kitColor(KitColor::onAccent));
            p.drawText(label, Qt::AlignCenter, m.name());
            p.setPen(Qt::NoPen);
        }
    }

private:
    QImage m_plan;
    std::vector<PlanMark> m_marks;
    int m_dragged = 0;
    QPointF m_last;
};

// Delivers the event directly and returns once the widget has handled it, so a caller can time it.
// The buttons argument is the state held after the event: left for press and move, none for
// release.
void send(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Milliseconds per move: the event and the paint it causes.
double dragTime(QWidget* view, QPointF from)
{
    // The press and the repaint it may cause are dealt with before the clock starts, leaving only
    // moves in the measured time.
    send(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kMoves; ++i) {
        // The offset climbs in steps of 1.5 to 28.5 at i = 19, returns to 0 at i = 20, falls to
        // -28.5 at i = 39 and is 0 again at i = 40. Each move thus differs from the one before,
        // and the 200 moves make five such cycles, ending at the starting position.
        const double dx = (i % 40 < 20 ? 1.0 : -1.0) * 1.5;
        send(view, QEvent::MouseMove, from + QPointF(dx * (i % 20), 0), Qt::LeftButton);
        // Dispatches the pending repaint at once. Without this, update() calls would merge and
        // many moves would share one paint.
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6 / kMoves;
    send(view, QEvent::MouseButtonRelease, from, Qt::NoButton);
    return ms;
}

int benchDrag()
{
    const QImage plan = bigPlan();
    const std::vector<PlanMark> marks = manyMarks();
    auto images = std::make_shared<PlanImages>();
    const QString url = QStringLiteral("http://127.0.0.1:9/api/images/public/bench");
    // The image is stored under the same url that setPlan receives below, together with the same
    // PlanImages object.
    images->remember(url, plan);
    // Declared before the view, which holds a pointer to it, so it is destroyed after the view.
    PlanMarkSet set;
    // A third of the marks are devices, and the reference draws them all, so they must be shown
    // here as well.
    set.setDevicesShown(true);
    set.beginLoad();
    set.finishLoad(marks);
    FloorPlanView ours;
    ours.resize(1200, FloorPlanView::kHeight);
    ours.setPlan(images, url, plan.width(), plan.height());
    ours.setMarkSet(&set);
    // The view reports a drag, the handler changes the set, and markMoved then tells the view. The
    // old position has to be copied before moveMark overwrites it, since markMoved needs it.
    QObject::connect(&ours, &FloorPlanView::markDragged, &ours, [&set, &ours](int index, MarkPosition at) {
        const MarkPosition before = set.marks()[static_cast<std::size_t>(index)].at;
        set.moveMark(index, at);
        ours.markMoved(index, before);
    });
    ours.show();
    // The reference takes its own copy of the marks, so its drags do not move those in the set.
    NaivePlanView reference(plan, marks);
    reference.show();
    // Lets both windows finish showing and painting before the first timed move.
    spinEventLoop(200);
    const QPointF grab = ours.markCentre(0);

    std::vector<double> oursMs;
    std::vector<double> referenceMs;
    for (int run = 1; run <= kRuns; ++run) {
        const double a = dragTime(&ours, grab);
        const double b = dragTime(&reference, grab);
        std::printf("ui_floor_plan_drag: run %d: %.3f ms per move, reference %.3f ms\n", run, a, b);
        oursMs.push_back(a);
        referenceMs.push_back(b);
    }
    reportRatios("ui_floor_plan_drag", oursMs, referenceMs, "ms", "<=0.25");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A platform chosen in the environment is kept. The default has to be in place before
    // QApplication is constructed, because that is when Qt loads its platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    AppLocalizer::instance().setLanguage(Language::en_US);
    const int drag = benchDrag();
    const int load = benchLoad();
    // Both measures run whatever the first returns; a non-zero result of the drag takes
    // precedence, otherwise the load's result becomes the exit code.
    return drag != 0 ? drag : load;
}
