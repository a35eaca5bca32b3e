#pragma once

#include "kit/kit_tag.h"

// The kit's status chip under the name the target manager's page uses.
using StatusChip = KitStatusChip;
