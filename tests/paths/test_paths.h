#pragma once

// Where the build put the files some tests start, read or write. They are compiled into one small source of
// their own: in the compile flags of the tests they would tie every test source's compiler-cache entry to the
// folder of one clone.
const char* TestPath_Program();         // the program of this build
const char* TestPath_ScreenGrab();      // the grabber that photographs the program's first window
const char* TestPath_HelpPages();       // the help pages the program ships
const char* TestPath_ShotDir();         // where the tests leave pictures for a person to look at
const char* TestPath_OpenpyxlPython();  // a Python that imports openpyxl
const char* TestPath_XlsxDump();        // the script that prints a workbook's cells
const char* TestPath_InformerDir();     // the reference files the program ships, with a closing slash
