#pragma once
// Test helpers for picture code: the real-file corpus, artefacts, a generated test picture and
// picture comparisons.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

namespace testsupport {

// ../shared/corpus beside the project; empty when absent (tests then QSKIP).
QString CorpusDir();
// Where tests keep artefacts such as screenshots.
QString ArtefactsDir();

// A colourful test picture: smooth gradients with some sharp edges.
QImage MakeTestPicture(int width, int height);

// The picture with every pixel laid on white by its alpha (straight alpha, rounded), as RGB32;
// null for a null picture. A reference for what the program writes for transparent pixels.
QImage OnWhite(const QImage& image);

// Peak signal-to-noise ratio of b against a, over RGB; both must have the same size.
double Psnr(const QImage& a, const QImage& b);

// The smallest rectangle that holds every pixel whose colour differs between two images (alpha
// left out), over the area they share; empty when none differs.
QRect ChangedArea(const QImage& before, const QImage& after);

// A GIF of one colour (Qt writes no GIF): 3-bit LZW codes with a clear code before every two
// pixels, so the code width never grows.
QByteArray SolidGif(QSize size, QRgb colour);

}  // namespace testsupport
