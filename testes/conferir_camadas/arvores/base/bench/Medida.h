#pragma once

// As ferramentas (testes, medidas) usam qualquer camada.
#include "Banco.h"
#include "Nota.h"
