/*
 * Hands out one constant set of maker data, built from the member defaults on first use.
 */
#include "app/pages/maker_info.h"

const MakerInfo& MakerInfo::current()
{
    static const MakerInfo info;
    return info;
}
