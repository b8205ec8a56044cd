// UnitSetStyle.cpp -- colour and line style commands for one data set.
#include "chart/UnitSetStyle.h"

#include "common/UnitDialogs.h"

// Runs a dialog on copies of one data set's drawing attributes and writes the results back into
// the set, leaving the redraw to the caller.
void ChooseSetColor(TData& set)
{
    TColor color = set.Color;
    if (Dialogs().ChooseColor(color))
        set.Color = color & 0x00FFFFFF;
}

void EditSetLineStyle(TData& set, std::int32_t& axisWidth)
{
    TLineStyleValues values;
    values.Style = set.Style;
    values.LineWidth = set.LineWidth;
    values.PointSize = set.PointSize;
    values.AxisWidth = axisWidth;
    values.Color = set.Color;
    Dialogs().LineStyle(values);
    // Tested before the cast, so a number above psFilledPolygon is never stored as a TPointStyle.
    if (values.Style <= psFilledPolygon)
        set.Style = static_cast<TPointStyle>(values.Style);
    set.LineWidth = values.LineWidth;
    set.PointSize = values.PointSize;
    axisWidth = values.AxisWidth;
}
