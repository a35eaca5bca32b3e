#include "ui/workorders/workorder_sections_env.h"

WorkorderNeighbourPages& workorderNeighbourPages()
{
    static WorkorderNeighbourPages pages;
    return pages;
}

WorkorderSectionsEnvPtr productWorkorderSectionsEnv()
{
    static const WorkorderSectionsEnvPtr env = std::make_shared<WorkorderSectionsEnv>();
    return env;
}
