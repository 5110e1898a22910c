/* A DLL of our own that no Windows has: the import check's planted
   dependency. */
__declspec(dllexport) int planted_value(void) { return 36; }
