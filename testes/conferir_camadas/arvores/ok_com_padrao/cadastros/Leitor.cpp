#include "Leitor.h"

namespace {
// bool* ok = nullptr num comentário não conta.
int contar(bool* ok = nullptr)
{
    const char* texto = "bool* ok = nullptr";
    (void)texto;
    return ok ? 1 : 0;
}
} // namespace
