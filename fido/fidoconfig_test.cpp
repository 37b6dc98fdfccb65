#include "fido/fidoconfig.h"
