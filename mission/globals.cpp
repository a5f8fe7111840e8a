#include "mission/globals.h"
