#include "assetgen.h"
bool write_music(const AssetContext&) { return true; }
