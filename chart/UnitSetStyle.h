// UnitSetStyle.h -- the popup menu's colour and line style commands for one data set,
// shared by the Cartesian chart and the polar plot. Both go through Dialogs(), so a
// chart's menu handler only picks the active set.
#pragma once

#include "common/UnitDataType.h"

#include <cstdint>

/// Colour dialog seeded with the set's colour; a chosen colour is stored without its top
/// byte (TColor is 0x00BBGGRR), a cancelled dialog changes nothing.
void ChooseSetColor(TData& set);

/// Line style dialog for the set and the chart's axis width. The dialog reports no
/// cancel: its values are always taken back, except a style beyond psFilledPolygon
/// (which would leave the set undrawable). The colour only feeds the preview.
void EditSetLineStyle(TData& set, std::int32_t& axisWidth);
