#include "editwindow/EditWindow.h"

void OpenEditWindow() {}
