// The guide source window tests' program: the fixture is in
// guide_source_window_test.h, the tests of each part in window_*_test.cpp.
#include "guide_source_window_test.h"

QTEST_MAIN(GuideSourceWindowTest)
