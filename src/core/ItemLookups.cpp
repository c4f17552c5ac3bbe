#include "core/ItemLookups.h"

PhamItemInfo gPhamItem;
