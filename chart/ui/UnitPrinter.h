// UnitPrinter.h -- the program's one printer object, shared by both chart controls so a
// printer chosen in one chart's setup dialog applies to every later printout.
#pragma once

class QPrinter;

/// Created on first use (needs the QApplication); lives until the process ends.
QPrinter& Printer();
