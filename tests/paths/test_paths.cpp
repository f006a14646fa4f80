/*
 * Returns the path strings the build defines as ZR_TEST_ macros; each is a string literal, so the
 * pointers stay valid for the whole run.
 */
#include "test_paths.h"

const char* TestPath_Program() { return ZR_TEST_PROGRAM; }
const char* TestPath_ScreenGrab() { return ZR_TEST_SCREEN_GRAB; }
const char* TestPath_HelpPages() { return ZR_TEST_HELP_PAGES; }
const char* TestPath_ShotDir() { return ZR_TEST_SHOT_DIR; }
const char* TestPath_OpenpyxlPython() { return ZR_TEST_OPENPYXL_PYTHON; }
const char* TestPath_XlsxDump() { return ZR_TEST_XLSX_DUMP; }
const char* TestPath_InformerDir() { return ZR_TEST_INFORMER_DIR; }
