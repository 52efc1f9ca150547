/*
 * Closes the descriptor on destruction, unless soltar() left -1 in its place.
 */
#include "Descritor.h"

#include <unistd.h>

Descritor::~Descritor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Descritor::soltar()
{
    const int f = m_fd;
    m_fd = -1;
    return f;
}
