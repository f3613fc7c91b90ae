#pragma once
// The progress bar shows its control text in place of a percentage. Values are a percentage
// (0..100); a value above 100 shows as full.

#include <QString>

class QProgressBar;

namespace progress {

QString Text(const QProgressBar* bar);
void SetText(QProgressBar* bar, const QString& text);

// The value rounded to a whole number, ties to even.
qint32 Value(const QProgressBar* bar);
void SetValue(QProgressBar* bar, double percent);

// Rounds to the nearest whole number, ties to even (2.5 gives 2, 3.5 gives 4).
qint64 RoundHalfEven(double value);

}  // namespace progress
