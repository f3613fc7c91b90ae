#pragma once
// What the routes use of the window, read by the run driver when an item's turn comes.

#include "conversion/output_path.h"
#include "platform/dialogs.h"

class QProgressBar;

namespace routes {

struct RouteValues {
    int quality = 85;  // Slider1
    OutputRule output;
    dialogs::DialogHost dialogs;
    QProgressBar* progressBar = nullptr;  // the run's progress control
    int itemCount = 0;                    // items in the list, which the progress is shared by
};

}  // namespace routes
