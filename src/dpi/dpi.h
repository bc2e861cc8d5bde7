#pragma once

#include <QMargins>

class QWidget;

// Design pixels: every size in the program is written as pixels at 100 % scale.
//
// Qt 6 already maps device-independent pixels to the screen (with the PassThrough rounding
// policy, 125 % and 150 % are exact), so on every platform the measured scale normally stays 1.0
// and design pixels are Qt's own logical pixels. The arithmetic is kept so that a screen whose
// logical DPI Qt does not absorb still comes out at the right size, and nothing is scaled twice.
namespace dpi {

// Factor from design pixels to logical pixels; 1.0 unless `install` measured otherwise.
extern const double& SCALE;

// The scale for a screen of `dots_per_inch` logical dots per inch: the ratio to 96, or exactly
// 1.0 when it lies within 0.05 of 1.
double measure(double dots_per_inch);

// n design pixels at `scale`, rounded to a whole number with halves going to the even one.
int px_at(double n, double scale);

// n design pixels at `SCALE`.
int px(double n);

// Option scaling: paddings (layout margins, spacings) and wrap lengths written in design pixels.
// Identical to `px` while scaling is off; kept separate so page code states what a length is.
int pad(double n);
QMargins margins(double x, double y);
QMargins margins(double left, double top, double right, double bottom);

// Whether option scaling has been switched on.
bool scaling();

// Measures the screen of `window` (on Windows only; elsewhere the scale stays 1.0) and switches
// option scaling on when needed. Once per process: a later call changes nothing once scaling is on.
void install(QWidget* window);

// The measuring step of `install` for a given logical DPI, whatever the platform.
void install_at(double dots_per_inch);

// Before the application object exists: the scale Qt applies is the screen's own, not rounded.
// DPI awareness itself is Qt's: it declares a stronger awareness than the system-aware one, and
// an earlier call of the Win32 functions would make Qt's fail, so none is made here.
void aware();

// Of the logo's rendered scales (100, 125, ... 300 percent), the one nearest to `ratio` x 100,
// a tie going to the smaller.
int logo_percent(double ratio);

} // namespace dpi
