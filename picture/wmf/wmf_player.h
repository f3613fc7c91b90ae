#pragma once
// Our own Windows metafile player: plays the records of a placeable or plain metafile onto a
// white picture with QPainter.

#include "picture/wmf/wmf_format.h"

#include <QByteArray>
#include <QImage>

namespace wmf {

struct PlayLimits {
    // Neither side of the picture exceeds this (larger pictures are scaled down).
    int maxSide = kMaxPictureSide;
    // The drawing may touch this many times the picture's pixels in all, and at least
    // minWorkPixels, so that a small hostile file cannot keep the player busy for long.
    double workPerPixel = 128;
    qint64 minWorkPixels = qint64(1) << 26;
};

// Plays data into an RGB32 picture. Raises 481 "Invalid picture" for data that is not a
// metafile, a record that claims more bytes than the file has, a picture without a size, or a
// drawing that exceeds its work limit. Records it does not know are skipped.
QImage Play(const QByteArray& data, const PlayLimits& limits = {});

}  // namespace wmf
