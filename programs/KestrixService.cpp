// The service program: the toolkit's console entry with the application object QelServApp.
#include "service/QelServApp.h"

wxIMPLEMENT_APP_CONSOLE(QelServApp);
