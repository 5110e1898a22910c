// Keeps the library non-empty before any helper is added.
namespace titlesmith_test_support { int anchor = 0; }
