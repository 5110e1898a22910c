/* A plugin (as Qt's lie in subfolders) that imports the planted DLL. */
__declspec(dllimport) int planted_value(void);
__declspec(dllexport) int plugin_value(void) { return planted_value() + 1; }
