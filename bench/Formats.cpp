#include "formats/Formats.h"

// The benchmark library's own main is the entry: the formats register before
// it runs.
static const bool kFormatsRegistered = (RegisterPictureFormats(), true);
