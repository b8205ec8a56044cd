// NestedPaintProbe.h -- counts paints that start while another widget is inside its paint
// event. Window systems that lock their buffer while a paint runs never return from such a
// nested paint; the others show a half-painted window. Header-only.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

class TNestedPaintProbe : public QObject
{
public:
    int Paints = 0;
    int Nested = 0;

    TNestedPaintProbe() { qApp->installEventFilter(this); }
    ~TNestedPaintProbe() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        ++Paints;
        // A widget is marked as painting only while its own paint event runs; its children
        // are painted after that, so any mark now belongs to a paint still running.
        for (QWidget* widget : QApplication::allWidgets())
            if (widget != watched && widget->testAttribute(Qt::WA_WState_InPaintEvent))
                ++Nested;
        return false;
    }
};
