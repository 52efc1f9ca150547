#include "RecebimentosVindara.h"

namespace RecebimentosVindara {

void configurar() { }

} // namespace RecebimentosVindara
