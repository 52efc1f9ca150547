#pragma once

#include <unistd.h>

// Um descritor de arquivo que se fecha sozinho (e com ele uma trava flock que
// tenha: a trava também some quando o processo morre).
class Descritor
{
public:
    explicit Descritor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descritor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};
