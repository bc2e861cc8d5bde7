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
    // The board reads fields by position; the order is not the tables' order.
    const QStringList fields = {
        TAG,
        ign,           // 1
        gear,          // 2
        gearmode,      // 3
        v("fuel"),     // 4
        v("rpm"),      // 5
        v("speed"),    // 6
        v("coolant"),  // 7
        v("oil"),      // 8
        v("oilp"),     // 9
        v("boost"),    // 10
        theme,         // 11
        v("preprpm"),  // 12
        v("shiftrpm"), // 13
        hex(lights),   // 14
        hex(status),   // 15
        dec(clbtn),    // 16
        v("cruise"),   // 17
        v("limit"),    // 18
        dec(units),    // 19
        v("bright"),   // 20
    };
    return fields.join(QLatin1Char(';')) + QLatin1String(";\r\n");
}

} // namespace telem
