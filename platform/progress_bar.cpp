/*
 * Keeps a progress bar's text and exact value in dynamic properties beside what the bar shows, so
 * Text and Value read back what was set rather than the rounded, clamped display.
 */
#include "platform/progress_bar.h"

#include <QProgressBar>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace progress {

namespace {
constexpr char kTextProperty[] = "pictavorText";
constexpr char kValueProperty[] = "pictavorValue";
}  // namespace

QString Text(const QProgressBar* bar) { return bar->property(kTextProperty).toString(); }

void SetText(QProgressBar* bar, const QString& text) {
    bar->setProperty(kTextProperty, text);
    QString format = text;
    format.replace(QLatin1Char('%'), QStringLiteral("%%"));  // a file name may hold "%"
    bar->setFormat(format);
    bar->setTextVisible(true);
}

qint64 RoundHalfEven(double value) { return static_cast<qint64>(std::nearbyint(value)); }

qint32 Value(const QProgressBar* bar) {
    const QVariant exact = bar->property(kValueProperty);
    return exact.isValid() ? static_cast<qint32>(RoundHalfEven(exact.toDouble())) : bar->value();
}

void SetValue(QProgressBar* bar, double percent) {
    bar->setProperty(kValueProperty, percent);
    const qint64 shown = RoundHalfEven(percent);
    // Only the shown value is clamped to the bar's range: 150.0 shows as the maximum, yet Value
    // still reads back 150.
    bar->setValue(static_cast<int>(std::clamp<qint64>(shown, bar->minimum(), bar->maximum())));
}

}  // namespace progress
