/*
 * Defines the default scan ignore list as a constant pointer to a literal, so it is ready before
 * any Settings object copies it.
 */
#include "disk/Settings.h"

const wchar_t* const Settings::defaultIgnoreList =
    L"RECYCLER\nRecovery\nSystem Volume Information\n$*\n{*\nMSHist*\n";
