// Writes settings in a loop until killed: every value ends with a marker, so a reader can tell a
// whole file from a cut one.

#include "core/settings_store.h"

#include <QString>

#include <cstdio>

int main() {
    const QString filler(200, QLatin1Char('v'));
    std::puts("writing");
    std::fflush(stdout);
    for (long long i = 0;; ++i) {
        WriteSetting(QStringLiteral("key_%1").arg(i % 40),
                     QString::number(i) + filler + QStringLiteral("-end"));
    }
}
