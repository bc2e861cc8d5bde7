#include "telem.h"

namespace telem {

QMap<QString, int> default_values() {
    QMap<QString, int> out;
    for (const Gauge& g : GAUGES)
        out.insert(g.key, g.def);
    return out;
}

QString Telemetry::line() const {
    const auto dec = [](int n) { return QString::number(n); };
    const auto hex = [](int n) { return QString::number(n, 16).toUpper(); };
    const auto v = [this, &dec](const char* key) { return dec(values.value(QLatin1String(key))); };
    // Every field is written: an empty one would tell the board to keep its
    // old value, and each line should state exactly what the board was told.
    const QStringList fields = {
        TAG,          ign,         gear,       gearmode,    v("fuel"),  v("rpm"),     v("speed"),
        v("coolant"), v("oil"),    v("oilp"),  v("boost"),  theme,      v("preprpm"), v("shiftrpm"),
        hex(lights),  hex(status), dec(clbtn), v("cruise"), v("limit"), dec(units),   v("bright"),
    };
    return fields.join(QLatin1Char(';')) + QLatin1String(";\r\n");
}

} // namespace telem
