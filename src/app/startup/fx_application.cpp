/*
 * Turns the states published by the start driver into effects. Loaded settings go to the bloc;
 * success starts the media engine and the engine starter, then picks the first route; failure
 * leads to the error page with its text. An exception from either engine is printed to the console
 * and does not hold up the route.
 */
#include "app/startup/fx_application.h"

#include "app/engine/engine_starter.h"
#include "app/l10n/app_l10n.h"
#include "app/router/router.h"
#include "app/settings/app_config_bloc.h"
#include "app/settings/app_config_cao.h"
#include "app/settings/preference_store.h"
#include "app/startup/console.h"
#include "core/async/detached.h"
#include "core/error_text.h"

QString firstRouteAfterStart(const std::optional<QString>& storedTos, const std::optional<QString>& storedPp,
    const QString& tosText, const QString& ppText)
{
    // An empty optional never equals a string, so a start with no stored digests leads to the
    // agreement page. A changed text has a new digest and leads there again.
    const bool accepted = storedTos == sha256Hex(tosText) && storedPp == sha256Hex(ppText);
    return accepted ? paths::wyHome : paths::userAgreement;
}

FxApplication::FxApplication(Deps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
}

void FxApplication::listen(StartDriver& driver, QObject* context)
{
    // The connection ends with `context`, not with this object, which the lambda captures: this
    // object must outlive `context` or the driver.
    connect(&driver, &StartDriver::stateChanged, context, [this](const StartState& state) {
        switch (state.kind) {
        case StartState::Kind::starting:
            break;
        case StartState::Kind::loaded:
            onLoaded(state.costMs, state.config);
            break;
        case StartState::Kind::success:
            onStartSuccess(state.config);
            break;
        case StartState::Kind::failed:
            onFailed(state);
            break;
        }
    });
}

void FxApplication::onLoaded(qint64 costMs, const AppConfig& config)
{
    printToConsole(QStringLiteral("App启动耗时:") + QString::number(costMs) + QStringLiteral(" ms"));
    m_deps.bloc->replaceState(config);
}

void FxApplication::onStartSuccess(const AppConfig&)
{
    if (m_deps.initMediaEngine) {
        try {
            m_deps.initMediaEngine();
        } catch (const std::exception& e) {
            printToConsole(QString::fromUtf8(e.what()));
        }
    }
    if (m_deps.engine) {
        // Not awaited, so the route below may be chosen while the engine is still starting.
        runDetached(m_deps.engine->start(), [this](std::exception_ptr error) { onGlobalError(error); });
    }

    PreferenceStore& store = m_deps.storage->store();
    const std::optional<QString> storedTos = store.getString(QStringLiteral("tos"));
    const std::optional<QString> storedPp = store.getString(QStringLiteral("pp"));
    QString tos;
    QString pp;
    try {
        tos = m_deps.readAsset(QStringLiteral("tos.md"));
        pp = m_deps.readAsset(QStringLiteral("pp.md"));
    } catch (const std::exception&) {
        // Both texts are replaced even if only the second read failed. Digests stored for the real
        // documents do not match these messages, so the agreement page opens.
        tos = AppL10n::current().failedToLoadTos();
        pp = AppL10n::current().failedToLoadPp();
    }
    m_deps.router->go(firstRouteAfterStart(storedTos, storedPp, tos, pp));
}

void FxApplication::onFailed(const StartState& state)
{
    m_deps.router->go(paths::startError, state.errorText);
}

void FxApplication::onGlobalError(std::exception_ptr error)
{
    printToConsole(exceptionText(error));
}
