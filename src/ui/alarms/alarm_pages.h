#pragma once

#include "app/pages/page_context.h"

class PageRegistry;

// Registers the pages other areas open by route: a project's alarm center and alarm
// configuration, and an alarm's card without actions. The alarm pages take the platform
// client, the push and back and the work-order editor for an alarm ("Create Work
// Order", by its route) from the context.
void registerAlarmPages(PageRegistry& pages, const PageContextPtr& context);
