#pragma once

class PageRegistry;

// Registers the measurement views the device page opens: the start panel, the stop
// confirmation, the timed-measurement panel and the export and sync pages.
void registerMeasurementViews(PageRegistry& pages);
