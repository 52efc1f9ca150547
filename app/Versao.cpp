#include "Versao.h"
