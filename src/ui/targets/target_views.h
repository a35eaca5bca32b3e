#pragma once

class PageRegistry;

// Registers the target views the device page opens: the target managers of the model
// families, the cruise point selector and the target picker.
void registerTargetViews(PageRegistry& pages);
