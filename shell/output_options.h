#pragma once
// Texts of the output options.

#include <QString>

namespace options {

// "Output JPG image quality: 85%" for 85.
QString QualityCaption(int quality);

}  // namespace options
