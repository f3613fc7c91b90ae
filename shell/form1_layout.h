#pragma once
// The main window's designed layout: every control's name, parent, position and size in
// twips (15 twips are one pixel) and its tab index, in the order of the window's design.

#include <array>

namespace layout {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kClientWidthTwips = 8040;
inline constexpr int kClientHeightTwips = 8160;

struct ControlLayout {
    const char* name;
    const char* parent;  // "Form1" for the window itself
    int left, top, width, height;
    int tabIndex;
};

inline constexpr std::array<ControlLayout, 17> kControls{{
    {"Frame3", "Form1", 120, 4220, 7800, 885, 9},
    {"Slider1", "Frame3", 120, 240, 7560, 540, 10},
    {"Creator", "Form1", 240, 8310, 615, 525, 8},
    {"PushButton7", "Form1", 120, 120, 7800, 405, 5},
    {"ListView1", "Form1", 120, 630, 7800, 2535, 0},
    {"ProgressBar1", "Form1", 120, 7630, 7800, 405, 1},
    {"PushButton1", "Form1", 120, 3250, 3840, 405, 2},
    {"PushButton3", "Form1", 4080, 3250, 3840, 405, 3},
    {"PushButton2", "Form1", 120, 7110, 7800, 405, 4},
    {"PushButton4", "Form1", 120, 3760, 3840, 405, 6},
    {"PushButton5", "Form1", 4080, 3760, 3840, 405, 7},
    {"Frame1", "Form1", 120, 5170, 7800, 1815, 11},
    {"Option2", "Frame1", 240, 1410, 3615, 255, 16},
    {"Option1", "Frame1", 240, 300, 3615, 255, 15},
    {"Frame2", "Frame1", 480, 510, 6840, 810, 12},
    {"Text1", "Frame2", 240, 300, 5670, 345, 13},
    {"PushButton6", "Frame2", 6000, 300, 600, 345, 14},
}};

inline constexpr int Pixels(int twips) { return twips / kTwipsPerPixel; }

}  // namespace layout
