#include "ui/projects/projects_env.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "core/async/waits.h"
#include "kit/dialog_finished.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using brenmor_client::MonitoringPoint;
using brenmor_client::ProjectInfo;

ProjectNeighbourPages& projectNeighbourPages()
{
    static ProjectNeighbourPages pages;
    return pages;
}

QWidget* makeStandInPage(std::function<QString()> name)
{
    auto* page = new QWidget();
    const pageparts::Scaffold s = pageparts::makeScaffold(page, true);
    auto* note = new QLabel(page);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("standInNote"));
    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, kitColor(KitColor::mutedText));
    note->setPalette(pal);
    s.body->addWidget(note, 1);
    AppLocalizer::bind(page, [bar = s.bar, note, name] {
        bar->setTitle(name());
        note->setText(AppL10n::current().notAvailableYet(name()));
    });
    return page;
}

QWidget* makeAlarmCenterPage(const ProjectInfo& project)
{
    if (projectNeighbourPages().alarmCenter) {
        return projectNeighbourPages().alarmCenter(project);
    }
    return makeStandInPage([] { return AppL10n::current().alarmsCard(); });
}

QWidget* makeAlarmConfigPage(const ProjectInfo& project)
{
    if (projectNeighbourPages().alarmConfig) {
        return projectNeighbourPages().alarmConfig(project);
    }
    return makeStandInPage([] { return AppL10n::current().alarmConfiguration(); });
}

QWidget* makeCreateWorkorderPage(const ProjectWorkorderDraft& draft)
{
    if (projectNeighbourPages().createWorkorder) {
        return projectNeighbourPages().createWorkorder(draft);
    }
    return makeStandInPage([] { return AppL10n::current().createWorkOrder(); });
}

namespace projects {

QCoro::Task<bool> pushForResult(ProjectsEnvPtr env, QWidget* page, std::shared_ptr<bool> saved)
{
    QPointer<QWidget> guard(page);
    env->push(page);
    if (guard) {
        QCoro::Task<> closed = untilDestroyed(page);
        co_await std::move(closed);
    }
    co_return *saved;
}

} // namespace projects
