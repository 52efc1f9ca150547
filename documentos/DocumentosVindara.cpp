#include "DocumentosVindara.h"

namespace DocumentosVindara {

void configurar() { }

} // namespace DocumentosVindara
