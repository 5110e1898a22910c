// Keeps the library non-empty before any Qt helper is added.
namespace titlesmith_test_support { int qt_anchor = 0; }
