#include "dpi.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace dpi {

namespace {
double _scale = 1.0;
bool _scaling = false;
constexpr double BASE_DPI = 96.0;
constexpr double THRESHOLD = 0.05;
constexpr std::array<int, 8> LOGO_PERCENTS = {100, 125, 150, 175, 200, 225, 250, 300};
} // namespace

const double& SCALE = _scale;

double measure(double dots_per_inch) {
    if (!(dots_per_inch > 0.0)) {
        return 1.0;
    }
    const double s = dots_per_inch / BASE_DPI;
    return std::abs(s - 1.0) < THRESHOLD ? 1.0 : s;
}

int px_at(double n, double scale) {
    // nearbyint follows the current rounding mode; the default is to nearest, ties to even.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(n * scale);
    std::fesetround(old);
    return static_cast<int>(r);
}

int px(double n) {
    return px_at(n, _scale);
}

// With scaling off SCALE is 1.0, so this is the written value.
int pad(double n) {
    return px(n);
}

QMargins margins(double x, double y) {
    return margins(x, y, x, y);
}

QMargins margins(double left, double top, double right, double bottom) {
    return {pad(left), pad(top), pad(right), pad(bottom)};
}

bool scaling() {
    return _scaling;
}

void install_at(double dots_per_inch) {
    if (_scaling) {
        return;
    }
    const double s = measure(dots_per_inch);
    if (s == 1.0) {
        return;
    }
    _scale = s;
    _scaling = true;
}

void install(QWidget* window) {
#ifdef Q_OS_WIN
    if (_scaling) {
        return;
    }
    QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen != nullptr) {
        // Logical DPI is what remains after Qt's own device pixel ratio, so a screen that Qt
        // already scales measures as 96 here.
        install_at(screen->logicalDotsPerInch());
    }
#else
    (void)window;
#endif
}

void aware() {
    // 125 % and 150 % stay exact instead of rounding to the nearest whole factor.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

int logo_percent(double ratio) {
    const double want = ratio * 100.0;
    int best = LOGO_PERCENTS.front();
    for (int p : LOGO_PERCENTS) {
        // Strictly nearer only, so a tie keeps the smaller, earlier one.
        if (std::abs(p - want) < std::abs(best - want)) {
            best = p;
        }
    }
    return best;
}

} // namespace dpi
