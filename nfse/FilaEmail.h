#pragma once

#include <QObject>

namespace Nfse {

// PROVISÓRIO: a fila de e-mails das notas chega com a emissão de NFS-e.
class FilaEmail : public QObject
{
    Q_OBJECT

public:
    static FilaEmail* instancia();
    // Agenda uma passada da fila.
    void iniciar();
    // Põe o PDF da nota na fila quando o tomador quer avisos por e-mail.
    void enfileirarSeAvisar(qint64 idNota);

private:
    using QObject::QObject;
};

} // namespace Nfse
