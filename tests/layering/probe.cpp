// Compiled as if it were a file of one folder (with that folder's include
// paths), including a header of another: the build decides whether it may.
#include KESTREL_PROBE_HEADER
