#include "shell/form1.h"

void Form1::WireFileListHandlers() {}

bool Form1::FilterFileListEvent(QObject*, QEvent*) { return false; }
