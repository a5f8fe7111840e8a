#include "profile/globals.h"
