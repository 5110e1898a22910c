/* A program that imports the planted DLL. */
__declspec(dllimport) int planted_value(void);
int main(void) { return planted_value() == 36 ? 0 : 1; }
