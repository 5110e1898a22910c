/* Stands for a damaged or foreign build of the MP3 library: it has the
   functions to start and end an encoder, but not those to encode. */
void* lame_init(void) { return 0; }
int lame_close(void* gf) { (void)gf; return 0; }
const char* get_lame_version(void) { return "partial"; }
