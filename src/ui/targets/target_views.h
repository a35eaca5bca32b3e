#pragma once

// Supplies the target views to the device page (called once from main).
void registerTargetViews();
