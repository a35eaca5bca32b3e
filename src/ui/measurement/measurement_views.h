#pragma once

// Supplies the device page with the measurement views: the start panel, the stop
// confirmation, the timed-measurement panel and the export and sync pages. Called once
// when the client is put together, before the first device page opens.
void registerMeasurementViews();
