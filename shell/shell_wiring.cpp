#include "shell/form1.h"

void Form1::WireShellHandlers() {}

bool Form1::FilterShellEvent(QObject*, QEvent*) { return false; }
