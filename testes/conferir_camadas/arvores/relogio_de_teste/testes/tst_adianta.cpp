#include "RelogioDeTeste.h"
