#pragma once

// Um descritor de arquivo que se fecha sozinho (e com ele uma trava flock que
// tenha: a trava também some quando o processo morre).
class Descritor
{
public:
    explicit Descritor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descritor();
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int fd() const { return m_fd; }
    // Entrega o descritor a quem chama, que passa a fechá-lo.
    int soltar();

private:
    int m_fd;
};
